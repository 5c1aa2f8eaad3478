#pragma once

// The web folder (ui/web/): the server's notification pages and their window, the web base of
// the login, app and history features.

// The always-on-top pop-up that shows an enterprise page about an incoming call and rings while
// it is up. The page speaks to the client through "core" (CallRingChannelObj). Its owner loads the
// page, places and shows the window, answers openUrlWithPelkin and deletes the window. Main thread.
#include "custom_window.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class AudioBackend;
class CNotifyWebView;
class QCloseEvent;

// The page's side of the window, registered as "core".
class CallRingChannelObj : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void HandleJsEvent(const QString& eventId, const QString& json);

signals:
    void openUrlWithPelkin(QString json);
    void closePelkin(QString json);
};

class WebNofityWnd : public CCustomWindow {
    Q_OBJECT

public:
    using RingFactory = std::function<std::unique_ptr<AudioBackend>()>;

    explicit WebNofityWnd(QWidget* parent = nullptr);
    ~WebNofityWnd() override;

    void LoadUrl(const QUrl& url);

    [[nodiscard]] CNotifyWebView* WebView() const { return m_webView; }
    [[nodiscard]] CallRingChannelObj* Channel() const { return m_channel; }
    // The ring that plays now; null before a page loaded and after the window closed.
    [[nodiscard]] AudioBackend* RingPlayer() const { return m_ringPlayer; }
    // Tests: the rings are made by factory from now on (the media framework's when empty).
    // own: the media player when empty; tests record the ring
    static void SetRingFactory(RingFactory factory);

signals:
    void openUrlWithPelkin(QString json);
    void closePelkin(QString json);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void _loadFinished(bool ok);

private:
    void _stopRing();

    CNotifyWebView* m_webView = nullptr;
    AudioBackend* m_ringPlayer = nullptr;
    CallRingChannelObj* m_channel = nullptr;
};
