/*
 * Reduces web addresses to scheme, host and port so that they can be compared by origin. OriginOf
 * does the reduction and the refusing; the comparisons and the reading of list entries all go
 * through it, and an address it refuses matches nothing.
 */
#include "web_origin.h"

namespace ClientUtils {
namespace {

int DefaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) {
        return 443;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws")) {
        return 80;
    }
    // Marks a scheme without a web origin; OriginOf refuses it.
    return -1;
}

QString NormalHost(const QUrl& url)
{
    // QUrl already folds the case, turns names into punycode and writes IP addresses in one form.
    QString host = url.host(QUrl::EncodeUnicode).toLower();
    // "example.com." names the same host as "example.com".
    if (host.endsWith(QLatin1Char('.'))) {
        host.chop(1);
    }
    return host;
}

} // namespace

QString WebOrigin::ToString() const
{
    if (!IsValid()) {
        return QString();
    }
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (port == DefaultPort(scheme)) {
        return scheme + QStringLiteral("://") + shownHost;
    }
    return QStringLiteral("%1://%2:%3").arg(scheme, shownHost).arg(port);
}

WebOrigin OriginOf(const QUrl& url)
{
    WebOrigin origin;
    if (!url.isValid() || !url.userInfo().isEmpty()) {
        return origin;
    }
    const QString scheme = url.scheme().toLower();
    const int defaultPort = DefaultPort(scheme);
    const QString host = NormalHost(url);
    if (defaultPort < 0 || host.isEmpty()) {
        return origin;
    }
    origin.scheme = scheme;
    origin.host = host;
    origin.port = url.port(defaultPort);
    return origin;
}

WebOrigin OriginOfEntry(const QString& entry)
{
    const QString text = entry.trimmed();
    if (text.contains(QStringLiteral("://"))) {
        return OriginOf(QUrl(text, QUrl::StrictMode));
    }
    // A bare "intra:8443" needs the scheme in front, or QUrl would read "intra" as the scheme.
    return OriginOf(QUrl(QStringLiteral("https://") + text, QUrl::StrictMode));
}

bool SameOrigin(const QUrl& a, const QUrl& b)
{
    const WebOrigin origin = OriginOf(a);
    // Without the validity check two refused addresses would compare as equal.
    return origin.IsValid() && origin == OriginOf(b);
}

bool IsOriginIn(const QUrl& url, const QList<WebOrigin>& origins)
{
    const WebOrigin origin = OriginOf(url);
    return origin.IsValid() && origins.contains(origin);
}

} // namespace ClientUtils
