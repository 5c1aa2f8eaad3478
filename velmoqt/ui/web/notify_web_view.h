#pragma once
// The web view of the notification window: a QWebEngineView that can ask its page what lies
// under a point (a script run in the page's own world, waited for briefly). Main thread.
#include <QRect>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

class QMouseEvent;

class CNotifyWebView : public QWebEngineView {
    Q_OBJECT

public:
    // What lies under a point of the page.
    struct HitTestResult {
        QUrl baseUrl;
        QString alternateText;
        QRect boundingRect;
        QUrl imageUrl;
        bool contentEditable = false;
        bool contentSelected = false;
        QString linkTitle;
        QUrl linkUrl;
        QUrl mediaUrl;
        bool mediaPaused = false;
        bool mediaMuted = false;
        double x = 0;
        double y = 0;
        QString tagName;
    };

    explicit CNotifyWebView(QWidget* parent = nullptr);

    // Asks the page about the widget point pos; an unanswered question (500 ms) keeps the last
    // result.
    void HitTest(const QPoint& pos);
    [[nodiscard]] const HitTestResult& LastHitTest() const { return m_hit; }
    [[nodiscard]] QUrl PressedUrl() const { return m_pressedUrl; }

    // Runs script in world worldId and waits at most timeoutMs for its value (invalid after a
    // time-out). Events other than user input go on meanwhile.
    QVariant RunJavaScriptSync(const QString& script, quint32 worldId, int timeoutMs);

    virtual void HandleMouseEvent() {}
    virtual void HandleMousePress(QMouseEvent* event);
    virtual void HandleMouseRelease(QMouseEvent* event);

private:
    QUrl m_pressedUrl;
    HitTestResult m_hit;
};
