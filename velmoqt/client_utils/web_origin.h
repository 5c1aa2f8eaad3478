#pragma once

// The origin of a web address as browsers judge it: scheme, host and port. Every judgement of
// which page or address may have what (web channels, the identity token, the user's files,
// answers to pages) compares origins through this one rule. Stateless: any thread.

#include <QList>
#include <QString>
#include <QUrl>

namespace ClientUtils {

struct WebOrigin {
    QString scheme; // lower case
    QString host;   // lower case, ASCII (punycode), no trailing dot; IP addresses in their plain form
    int port = -1;  // the scheme's default port where the address names none

    // Only http, https, ws and wss addresses with a host and without user info have an origin.
    [[nodiscard]] bool IsValid() const { return !scheme.isEmpty() && !host.isEmpty() && port > 0; }
    // "https://host" or "https://host:port" (the port shown where it is not the default), as a
    // question to the user names the page; empty for an address without an origin.
    [[nodiscard]] QString ToString() const;
    bool operator==(const WebOrigin& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
    bool operator!=(const WebOrigin& other) const { return !(*this == other); }
};

// The normalised origin: letter case, a trailing dot, IDN and IP forms and default ports
// normalised; an address with user info, without a host or of another scheme has none (invalid).
[[nodiscard]] WebOrigin OriginOf(const QUrl& url);
// An origin as a configuration names it: an address, or a bare "host" or "host:port" (https).
[[nodiscard]] WebOrigin OriginOfEntry(const QString& entry);
// True only when both addresses have an origin and it is the same.
[[nodiscard]] bool SameOrigin(const QUrl& a, const QUrl& b);
// True when the address has an origin that is one of these.
[[nodiscard]] bool IsOriginIn(const QUrl& url, const QList<WebOrigin>& origins);

} // namespace ClientUtils
