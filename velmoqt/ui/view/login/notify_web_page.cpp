#include "notify_web_page.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

namespace {

const char kResourceScheme[] = "qrc";

// The folder of a resource path, with its closing slash.
QString FolderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

NotifyWebPage::NotifyWebPage(QObject* parent) : QWebEnginePage(parent) {}

void NotifyWebPage::SetAllowedOrigin(const QUrl& url)
{
    m_origin = url;
}

bool NotifyWebPage::SameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool NotifyWebPage::Allows(const QUrl& url) const
{
    if (m_origin.isEmpty()) {
        return true;
    }
    if (m_origin.scheme() == QLatin1String(kResourceScheme)) {
        // "qrc:" URLs have no host: the folder stands for the origin. A path that climbs out of
        // it is not in it.
        const QString path = url.path(QUrl::FullyDecoded);
        return url.scheme() == QLatin1String(kResourceScheme) && url.host().isEmpty() &&
               !path.contains(QLatin1String("/../")) && path.startsWith(FolderOf(m_origin.path()));
    }
    return SameOrigin(url, m_origin);
}

bool NotifyWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    if (Allows(url)) {
        return true;
    }
    ZLOG_WARNING << "navigation refused (" << (isMainFrame ? "page" : "frame") << "): "
                 << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return false;
}

QWebEnginePage* NotifyWebPage::createWindow(WebWindowType)
{
    // A limited page opens no pop-ups that would escape the limit.
    return nullptr;
}
