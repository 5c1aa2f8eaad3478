/*
 * Opens a verified TLS connection to a loopback port and counts length-prefixed frames on a thread
 * of its own. Connect starts that thread last, after the handshake; when it fails earlier, what it
 * has created stays in the members until Close releases it. The reader keeps its position in the
 * stream between reads, because a read can end anywhere inside a frame.
 */
#include "tls_frame_counter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = 6;

} // namespace

TlsFrameCounter::~TlsFrameCounter()
{
    Close();
}

bool TlsFrameCounter::Connect(uint16_t port, const std::string& caFile, std::function<void(int64_t)> onFrames)
{
    m_onFrames = std::move(onFrames);
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context || SSL_CTX_load_verify_locations(m_context, caFile.c_str(), nullptr) != 1) {
        return false;
    }
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        return false;
    }
    m_ssl = SSL_new(m_context);
    SSL_set_fd(m_ssl, m_fd);
    // Ties the certificate to this address; the CA check alone would accept whatever that CA
    // signed.
    SSL_set1_host(m_ssl, "127.0.0.1");
    if (SSL_connect(m_ssl) != 1) {
        return false;
    }
    m_reader = std::thread([this] { _Read(); });
    return true;
}

void TlsFrameCounter::_Read()
{
    std::vector<char> buffer(64 * 1024);
    // Bytes still to skip of the current body, and the header bytes gathered so far.
    std::size_t skip = 0;
    unsigned char header[kHeaderSize];
    std::size_t headerBytes = 0;
    for (;;) {
        const int got = SSL_read(m_ssl, buffer.data(), static_cast<int>(buffer.size()));
        if (got <= 0) {
            return;
        }
        int64_t frames = 0;
        std::size_t at = 0;
        const auto size = static_cast<std::size_t>(got);
        while (at < size) {
            // Inside a body: with 100 bytes to skip and 40 left in the buffer, 40 go now and 60
            // wait for the next read.
            if (skip > 0) {
                const std::size_t n = std::min(skip, size - at);
                skip -= n;
                at += n;
                continue;
            }
            header[headerBytes++] = static_cast<unsigned char>(buffer[at++]);
            if (headerBytes == kHeaderSize) {
                // Bytes 1 to 4 are the body length, high byte first: 00 00 01 2C gives 300. The
                // frame is counted here, when its header is complete, though its body may still be
                // on the way.
                skip = (std::size_t(header[1]) << 24) | (std::size_t(header[2]) << 16) | (std::size_t(header[3]) << 8) |
                       header[4];
                headerBytes = 0;
                ++frames;
            }
        }
        if (frames > 0) {
            m_onFrames(frames);
        }
    }
}

void TlsFrameCounter::Close()
{
    // The shutdown wakes a reader blocked in SSL_read. The join comes before SSL_free because the
    // reader uses m_ssl.
    if (m_fd >= 0) {
        shutdown(m_fd, SHUT_RDWR);
    }
    if (m_reader.joinable()) {
        m_reader.join();
    }
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_context) {
        SSL_CTX_free(m_context);
        m_context = nullptr;
    }
}
