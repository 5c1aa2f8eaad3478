#pragma once

#include <asio/ssl/context.hpp>
#include <asio/ssl/verify_context.hpp>

#include <functional>
#include <memory>
#include <string>
#include <system_error>

typedef struct ssl_st SSL;

namespace zr {

// The TLS client set-up shared by the packet socket and the WebSocket: TLS 1.2, and the
// server's certificate chain and host name are always checked. Any thread.
class TlsClientConfig final {
public:
    using VerifyCallback = std::function<bool(bool, asio::ssl::verify_context&)>;

    // TLS 1.2 with peer verification against the CA file; an empty path means the system's CAs.
    // A CA file that cannot be loaded is logged and leaves no CA trusted, so every handshake fails.
    static void Configure(asio::ssl::context& context, const std::string& caBundlePath);
    // Checks the chain (as OpenSSL pre-verified it) and, on the server's own certificate, the
    // host name or IP address. Logs each refusal and keeps the first reason in *failure.
    static VerifyCallback MakeVerifier(const std::string& host, std::shared_ptr<std::string> failure);
    // Sends the host name as SNI, unless host is an IP address literal.
    static void SetServerName(SSL* ssl, const std::string& host);
    // Whether a handshake's error is the server's certificate refused.
    [[nodiscard]] static bool IsCertificateRefusal(const std::error_code& error);
};

} // namespace zr
