#include "notify_web_page.h"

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

bool NotifyWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool)
{
    return m_origin.isEmpty() || SameOrigin(url, m_origin);
}

QWebEnginePage* NotifyWebPage::createWindow(WebWindowType)
{
    // A limited page opens no pop-ups that would escape the limit.
    return nullptr;
}
