/*
 * Answers what lies under the mouse by running a script in the page and waiting for its value in a
 * nested event loop. HitTest turns the widget point into page coordinates, runs the script and
 * copies the returned map into m_hit. A press keeps the link it found in m_pressedUrl, and the
 * release tests again and compares the two. The link needs its own field because the release's
 * test overwrites m_hit.
 */
#include "notify_web_view.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace {

const int kHitTestTimeoutMs = 500;

// The element at (%1, %2) in page coordinates and what the view may want to know about it.
const char kHitTestScript[] = R"((function (x, y) {
  var e = document.elementFromPoint(x, y);
  if (!e) { return {}; }
  function nearest(node, names) {
    for (var n = node; n && n.tagName; n = n.parentElement) {
      if (names.indexOf(n.tagName.toLowerCase()) >= 0) { return n; }
    }
    return null;
  }
  var r = e.getBoundingClientRect();
  var sel = window.getSelection();
  var a = nearest(e, ['a']);
  var media = nearest(e, ['audio', 'video']);
  var tag = e.tagName.toLowerCase();
  var editable = e.isContentEditable ||
      ((tag === 'input' || tag === 'textarea') && !e.hasAttribute('readonly'));
  return {
    baseUrl: document.baseURI,
    alternateText: e.getAttribute('alt') || '',
    boundingRect: [r.top, r.left, r.width, r.height],
    imageUrl: tag === 'img' ? (e.getAttribute('src') || '') : '',
    contentEditable: editable,
    contentSelected: !!(sel && sel.rangeCount > 0 && sel.type === 'Range' && sel.containsNode(e, true)),
    linkTitle: a ? a.textContent : '',
    linkUrl: a ? (a.getAttribute('href') || '') : '',
    mediaUrl: media ? (media.currentSrc || '') : '',
    mediaPaused: media ? media.paused : false,
    mediaMuted: media ? media.muted : false,
    tagName: tag
  };
})(%1, %2))";

} // namespace

CNotifyWebView::CNotifyWebView(QWidget* parent) : QWebEngineView(parent) {}

// Blocks its caller but not the application: timers, network and page events are still dispatched
// during the wait, so objects the caller uses, this view included, may be gone on return. After
// the loop it touches locals alone.
QVariant CNotifyWebView::RunJavaScriptSync(const QString& script, quint32 worldId, int timeoutMs)
{
    auto loop = std::make_shared<QEventLoop>();
    auto result = std::make_shared<QVariant>();
    // With the loop as context, the timer goes away together with the loop when the answer came
    // early.
    QTimer::singleShot(timeoutMs, loop.get(), &QEventLoop::quit);
    // The answer may come after the wait ended: the shared loop and result outlive it.
    page()->runJavaScript(script, worldId, [loop, result](const QVariant& value) {
        // A late answer finds the loop stopped and is dropped.
        if (loop->isRunning()) {
            *result = value;
            loop->quit();
        }
    });
    // User input is held back, not lost. Otherwise a second click could re-enter the press handler
    // and change m_hit and m_pressedUrl in the middle of the first.
    loop->exec(QEventLoop::ExcludeUserInputEvents);
    return *result;
}

// A point with no element yields an empty map, which like a time-out leaves m_hit as it was.
void CNotifyWebView::HitTest(const QPoint& pos)
{
    // The script expects CSS pixels: at zoom 1.5 the widget point (300, 150) becomes (200, 100).
    const double zoom = page()->zoomFactor() > 0 ? page()->zoomFactor() : 1.0;
    const double x = pos.x() / zoom;
    const double y = pos.y() / zoom;
    QPointer<CNotifyWebView> self(this);
    const QVariantMap map =
        RunJavaScriptSync(QString::fromLatin1(kHitTestScript).arg(x).arg(y), QWebEngineScript::ApplicationWorld,
                          kHitTestTimeoutMs)
            .toMap();
    // The view may have been deleted during the wait, so this comes before any member is touched.
    if (!self || map.isEmpty()) {
        return;
    }
    const QUrl pageUrl = url();
    m_hit.baseUrl = map.value(QStringLiteral("baseUrl")).toUrl();
    m_hit.alternateText = map.value(QStringLiteral("alternateText")).toString();
    const QVariantList rect = map.value(QStringLiteral("boundingRect")).toList();
    if (rect.size() == 4) {
        // The script sends top before left, QRect takes x before y: [40, 10, 200, 20] becomes
        // QRect(10, 40, 200, 20), in page coordinates.
        m_hit.boundingRect = QRect(rect.at(1).toInt(), rect.at(0).toInt(), rect.at(2).toInt(), rect.at(3).toInt());
    }
    const QString image = map.value(QStringLiteral("imageUrl")).toString();
    m_hit.imageUrl = image.isEmpty() ? QUrl() : pageUrl.resolved(QUrl(image));
    m_hit.contentEditable = map.value(QStringLiteral("contentEditable")).toBool();
    m_hit.contentSelected = map.value(QStringLiteral("contentSelected")).toBool();
    m_hit.linkTitle = map.value(QStringLiteral("linkTitle")).toString();
    const QString link = map.value(QStringLiteral("linkUrl")).toString();
    // The href is taken as written, so it may be relative: with base path /a/, "b.html" gives
    // /a/b.html. An empty one must skip resolving, which would return the base itself and make
    // plain text look like a link.
    m_hit.linkUrl = link.isEmpty() ? QUrl() : m_hit.baseUrl.resolved(QUrl(link));
    const QString media = map.value(QStringLiteral("mediaUrl")).toString();
    m_hit.mediaUrl = media.isEmpty() ? QUrl() : pageUrl.resolved(QUrl(media));
    m_hit.mediaPaused = map.value(QStringLiteral("mediaPaused")).toBool();
    m_hit.mediaMuted = map.value(QStringLiteral("mediaMuted")).toBool();
    m_hit.x = x;
    m_hit.y = y;
    m_hit.tagName = map.value(QStringLiteral("tagName")).toString();
}

void CNotifyWebView::HandleMousePress(QMouseEvent* event)
{
    // Cleared first, so that a press off any link cannot leave an older link for the release to
    // match.
    m_pressedUrl.clear();
    switch (event->button()) {
    case Qt::LeftButton:
        HitTest(event->pos());
        m_pressedUrl = m_hit.linkUrl;
        break;
    case Qt::MiddleButton:
        HitTest(event->pos());
        m_pressedUrl = m_hit.linkUrl;
        if (!m_pressedUrl.isEmpty()) {
            event->accept();
        }
        break;
    case Qt::BackButton:
        back();
        event->accept();
        break;
    case Qt::ForwardButton:
        forward();
        event->accept();
        break;
    default:
        break;
    }
}

// Accepts the event when press and release hit the same link; a drag from one link to another is
// left alone. The left button also needs Ctrl, the middle button does not.
void CNotifyWebView::HandleMouseRelease(QMouseEvent* event)
{
    if (m_pressedUrl.isEmpty()) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        HitTest(event->pos());
        if (m_hit.linkUrl == m_pressedUrl && (event->modifiers() & Qt::ControlModifier)) {
            event->accept();
        }
    } else if (event->button() == Qt::MiddleButton) {
        HitTest(event->pos());
        if (m_hit.linkUrl == m_pressedUrl) {
            event->accept();
        }
    }
}
