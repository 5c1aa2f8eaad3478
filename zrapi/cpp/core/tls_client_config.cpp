/*
 * Sets up a client TLS context, builds the callback that judges each certificate of the chain, and
 * afterwards tells a refused certificate from other handshake errors. Configure belongs before the
 * handshake, as do SetServerName and the verifier.
 */
#include "core/tls_client_config.h"

#include "core/log_message.h"

#include <asio/ip/address.hpp>
#include <asio/ssl/error.hpp>
#include <asio/ssl/host_name_verification.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace zr {

void TlsClientConfig::Configure(asio::ssl::context& context, const std::string& caBundlePath)
{
    SSL_CTX* ctx = context.native_handle();
    // Equal minimum and maximum pin the protocol to exactly TLS 1.2.
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    context.set_options(asio::ssl::context::no_compression);
    context.set_verify_mode(asio::ssl::verify_peer);

    std::error_code error;
    if (caBundlePath.empty()) {
        context.set_default_verify_paths(error);
        if (error) {
            ZLOG_ERROR << "failed to load the system CA certificates:" << error.message();
        }
        return;
    }
    context.load_verify_file(caBundlePath, error);
    if (error) {
        ZLOG_ERROR << "failed to load CA file:" << caBundlePath << ", " << error.message()
                   << "; no server certificate will be accepted";
    }
}

TlsClientConfig::VerifyCallback TlsClientConfig::MakeVerifier(const std::string& host,
                                                              std::shared_ptr<std::string> failure)
{
    return [host, failure, hostCheck = asio::ssl::host_name_verification(host)](
               bool preverified, asio::ssl::verify_context& context) mutable {
        X509_STORE_CTX* store = context.native_handle();
        // Depth 0 is the server's own certificate; higher depths are its issuers, whose names are
        // not expected to match the host.
        const int depth = X509_STORE_CTX_get_error_depth(store);
        std::string reason;
        if (!preverified) {
            reason = X509_verify_cert_error_string(X509_STORE_CTX_get_error(store));
        } else if (depth == 0 && !hostCheck(preverified, context)) {
            reason = "certificate does not match host name " + host;
        }
        if (reason.empty()) {
            return true;
        }
        ZLOG_ERROR << "server certificate refused, host:" << host << ", depth:" << depth << ", reason:" << reason;
        // Later refusals in the same handshake must not overwrite the first reason; a null failure
        // pointer just skips the record.
        if (failure && failure->empty()) {
            *failure = reason;
        }
        return false;
    };
}

void TlsClientConfig::SetServerName(SSL* ssl, const std::string& host)
{
    std::error_code error;
    asio::ip::make_address(host, error);
    // A parse error means that host is no IP literal, but an empty host fails to parse too and is
    // excluded separately.
    if (error && !host.empty()) {
        SSL_set_tlsext_host_name(ssl, host.c_str());
    }
}

bool TlsClientConfig::IsCertificateRefusal(const std::error_code& error)
{
    // The category is checked first because the same number can mean something else in another
    // category; ERR_GET_REASON then drops the library part of the packed OpenSSL code.
    return error.category() == asio::error::get_ssl_category() &&
           ERR_GET_REASON(static_cast<unsigned long>(error.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED;
}

} // namespace zr
