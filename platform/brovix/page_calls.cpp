#include "page_calls.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>

#include <deque>
#include <utility>

namespace {

// A call a page never defined is the page's affair: said only when asked for
// (QT_LOGGING_RULES="brovix.pagecalls.info=true").
Q_LOGGING_CATEGORY(lcPageCalls, "brovix.pagecalls", QtWarningMsg)

// The calls waiting for one page, kept as a child of the page: they end with it.
class PageCallQueue final : public QObject {
public:
    explicit PageCallQueue(QWebEnginePage* page) : QObject(page), m_page(page)
    {
        setObjectName(QStringLiteral("PageCallQueue"));
        connect(page, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
        connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
            m_loading = false;
            ++m_loadsFinished;
            if (m_waiting) {
                m_waiting = false;
                _next();
            }
        });
    }

    static PageCallQueue* Of(QWebEnginePage* page)
    {
        auto* queue = page->findChild<PageCallQueue*>(QStringLiteral("PageCallQueue"), Qt::FindDirectChildrenOnly);
        return queue ? queue : new PageCallQueue(page);
    }

    void Add(const QString& function, const QString& script)
    {
        m_calls.push_back({function, script, OriginOf(m_page->url())});
        _next();
    }

private:
    struct Call {
        QString function;
        QString script;
        QUrl origin; // of the document the call was made for
    };

    static QUrl OriginOf(const QUrl& url)
    {
        if (url.isEmpty() || url.scheme() == QLatin1String("about")) {
            return QUrl();
        }
        return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    }

    void _next()
    {
        if (m_asking || m_waiting || m_calls.empty()) {
            return;
        }
        // A call made for one origin's document never runs in another's that came in meanwhile.
        // A call made before any document is for the first one to come.
        while (!m_loading && !m_calls.empty() && !m_calls.front().origin.isEmpty() &&
               m_calls.front().origin != OriginOf(m_page->url())) {
            qCInfo(lcPageCalls, "page call dropped: %s was made for %s",
                   qPrintable(m_calls.front().function), qPrintable(m_calls.front().origin.toString()));
            m_calls.pop_front();
        }
        if (m_calls.empty()) {
            return;
        }
        // A document on its way in: the one going out may still answer, and would take the call.
        if (m_loading) {
            m_waiting = true;
            return;
        }
        m_asking = true;
        const int loadsBefore = m_loadsFinished;
        const QPointer<PageCallQueue> self(this);
        const Call& call = m_calls.front();
        m_page->runJavaScript(PageCalls::Guarded(call.function, call.script), [self, loadsBefore](const QVariant& answer) {
            if (self) {
                self->_answered(answer.toString(), loadsBefore);
            }
        });
    }

    void _answered(const QString& answer, int loadsBefore)
    {
        m_asking = false;
        if (answer == QLatin1String("wait") || (answer == QLatin1String("missing") && m_loading)) {
            // A load that finished while the page was asked is the one waited for: ask again now.
            m_waiting = m_loadsFinished == loadsBefore;
        } else if (answer == QLatin1String("missing")) {
            qCInfo(lcPageCalls, "page call dropped: %s defines no %s",
                   qPrintable(m_page->url().toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)),
                   qPrintable(m_calls.front().function));
            m_calls.pop_front();
        } else {
            // "ran", or the call itself threw (the page reports its own error).
            m_calls.pop_front();
        }
        _next();
    }

    QWebEnginePage* m_page;
    std::deque<Call> m_calls;
    bool m_asking = false;
    bool m_waiting = false;
    bool m_loading = false;
    int m_loadsFinished = 0;
};

} // namespace

namespace PageCalls {

QString CalledFunction(const QString& script)
{
    static const QRegularExpression call(
        QStringLiteral(R"(^\s*([A-Za-z_$][\w$]*(?:\.[A-Za-z_$][\w$]*)*)\s*\()"));
    const QRegularExpressionMatch match = call.match(script);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString Guarded(const QString& function, const QString& script)
{
    // The document counts as ready once complete and not the blank one a view starts with.
    return QStringLiteral("(function(){var ready=document.readyState==='complete'&&location.href!=='about:blank';"
                          "try{if(typeof %1!=='function'){return ready?'missing':'wait';}}"
                          "catch(e){return ready?'missing':'wait';}\n%2\n;return 'ran';})()")
        .arg(function, script);
}

void Run(QWebEnginePage* page, const QString& script)
{
    if (!page) {
        return;
    }
    const QString function = CalledFunction(script);
    if (function.isEmpty()) {
        page->runJavaScript(script);
        return;
    }
    PageCallQueue::Of(page)->Add(function, script);
}

} // namespace PageCalls
