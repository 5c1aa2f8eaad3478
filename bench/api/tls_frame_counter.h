#pragma once

#include <openssl/ssl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// The cheapest possible client of the packet socket: a blocking TLS connection whose thread only
// counts the 6-byte-framed packets that arrive, without parsing them. The benchmark's floor for
// the server's send rate. onFrames runs on the reading thread after each read with the number of
// frames that read completed.
class TlsFrameCounter final {
public:
    ~TlsFrameCounter();

    // Connects to 127.0.0.1:port, checking the server against caFile, and starts counting.
    bool Connect(uint16_t port, const std::string& caFile, std::function<void(int64_t)> onFrames);
    void Close();

private:
    void _Read();

    SSL_CTX* m_context = nullptr;
    SSL* m_ssl = nullptr;
    int m_fd = -1;
    std::thread m_reader;
    std::function<void(int64_t)> m_onFrames;
};
