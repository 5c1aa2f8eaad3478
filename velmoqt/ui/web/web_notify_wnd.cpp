/*
 * Shows a page in a small fixed-size pop-up and rings from a successful load until the window
 * closes or is destroyed. Calls from the page reach CallRingChannelObj, which turns known event
 * names into signals; the window passes these on and also closes itself on closePelkin.
 * m_ringPlayer is set just while a ring exists, and _stopRing is the one place that ends it.
 */
#include "web_notify_wnd.h"

#include "ui/shared/audio_player.h"
#include "core/log_message.h"
#include "notify_web_page.h"
#include "notify_web_view.h"
#include "platform/log_stream_qt.h"
#include "win_titlebar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineSettings>

namespace {

const char kRing[] = "qrc:/voice/voipvm~3.wav";
const int kRingVolume = 50;

// A local static is built on first use, so the setting is ready whenever it is first asked for.
// The reference lets SetRingFactory replace it.
WebNofityWnd::RingFactory& RingFactorySetting()
{
    static WebNofityWnd::RingFactory factory;
    return factory;
}

} // namespace

// Called from the page through the web channel. The json goes on unparsed, and an unknown event
// name is ignored.
void CallRingChannelObj::HandleJsEvent(const QString& eventId, const QString& json)
{
    if (eventId == QLatin1String("webReady")) {
        ZLOG_DEBUG << "CallRingChannelObj webReady";
    } else if (eventId == QLatin1String("openUrlWithPelkin")) {
        emit openUrlWithPelkin(json);
    } else if (eventId == QLatin1String("closePelkin")) {
        emit closePelkin(json);
    }
}

WebNofityWnd::WebNofityWnd(QWidget* parent) : CCustomWindow(parent)
{
    m_webView = new CNotifyWebView(this);
    // Added to the flags the base class has already set. With the two attributes below, the pop-up
    // stays above other windows without taking the keyboard from whatever the user is typing in.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    auto* layout = new QVBoxLayout(clientWidget());
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(m_webView);
    setFixedSize(302, 232);
    setContentsMargins(0, 0, 0, 0);
    setIconVisible(false);
    setMaximizeButtonVisible(false);

    // The view does not take ownership in setPage; it deletes the page because it is the page's
    // parent.
    auto* page = new NotifyWebPage(m_webView);
    m_webView->setPage(page);

    m_channel = new CallRingChannelObj(this);
    connect(m_channel, &CallRingChannelObj::openUrlWithPelkin, this, &WebNofityWnd::openUrlWithPelkin);
    // The signal goes out before close(), so listeners get the json while the window is still up.
    connect(m_channel, &CallRingChannelObj::closePelkin, this, [this](const QString& json) {
        emit closePelkin(json);
        close();
    });
    auto* channel = new QWebChannel(this);
    // Registered before any page loads, since a page's script sees just the objects the channel
    // held when it connected. The name must match the one the page looks up.
    channel->registerObject(QStringLiteral("core"), m_channel);
    page->setWebChannel(channel);
    page->setBackgroundColor(QColor(33, 33, 33));
    connect(m_webView, &QWebEngineView::loadFinished, this, &WebNofityWnd::_loadFinished, Qt::UniqueConnection);
}

// Covers a window deleted without being closed; after a close there is no ring left and this does
// nothing.
WebNofityWnd::~WebNofityWnd()
{
    _stopRing();
}

// Takes effect at the next successful load; a ring already playing is not replaced.
void WebNofityWnd::SetRingFactory(RingFactory factory)
{
    RingFactorySetting() = std::move(factory);
}

void WebNofityWnd::LoadUrl(const QUrl& url)
{
    m_webView->page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    m_webView->setUrl(url);
}

void WebNofityWnd::_loadFinished(bool ok)
{
    // A failed load starts no ring, and one from an earlier load plays on.
    if (!ok) {
        return;
    }
    // A reload replaces the ring rather than adding a second one.
    _stopRing();
    // A factory must return a real backend, as it is used at once. The pointer is released because
    // _stopRing deletes it through the event loop.
    std::unique_ptr<AudioBackend> ring = RingFactorySetting() ? RingFactorySetting()() : MakeMediaPlayerBackend();
    m_ringPlayer = ring.release();
    m_ringPlayer->Play(QUrl(QString::fromLatin1(kRing)), true, kRingVolume);
}

// Clearing the pointer makes a second call harmless, as when the destructor follows closeEvent.
// deleteLater lets a backend that is still handling an event finish first.
void WebNofityWnd::_stopRing()
{
    if (m_ringPlayer) {
        m_ringPlayer->Stop();
        m_ringPlayer->deleteLater();
        m_ringPlayer = nullptr;
    }
}

void WebNofityWnd::showEvent(QShowEvent* event)
{
    CCustomWindow::showEvent(event);
    // The bar's own sheet wins only once the window is polished for showing.
    titleBar()->setStyleSheet(QStringLiteral(
        "QWidget {background:#232323;}"
        "QPushButton#minimizeButton {image:url(:/images/minimizeBtnWhite_16.png);}"
        "QPushButton#closeButton {image:url(:/images/closeBtnWhite_16.png);}"));
}

void WebNofityWnd::closeEvent(QCloseEvent* event)
{
    // The shared player is separate from the ring's own backend, so both have to be stopped.
    AudioPlayer::GetInstance()->Stop();
    // The call is no longer offered: the ring ends with the window, not when its owner deletes it.
    _stopRing();
    CCustomWindow::closeEvent(event);
}
