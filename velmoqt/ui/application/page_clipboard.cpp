/*
 * Derives a page's two clipboard attributes from its address, at hook-up and after each
 * urlChanged; with no model context, pages outside qrc are refused.
 */
#include "page_clipboard.h"

#include "model/model_hub.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>

bool MayPageUseClipboard(const QUrl& url)
{
    if (url.scheme() == QLatin1String("qrc")) {
        return true;
    }
    const auto context = GetModelContext();
    return context && context->IsEnterpriseUrl(url);
}

void FollowPageClipboardRule(QWebEnginePage* page)
{
    const auto apply = [page](const QUrl& url) {
        const bool allowed = MayPageUseClipboard(url);
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, allowed);
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, allowed);
    };
    // urlChanged reports later changes, so the address already shown is applied here.
    apply(page->url());
    QObject::connect(page, &QWebEnginePage::urlChanged, page, apply);
}
