/*
 * Hosts one web page in a custom window and connects it to the client through a web channel. Calls
 * from the page arrive at the channel object; some are handled here, such as title, close button
 * and head pictures, while others are re-emitted as signals for the window's owner. Answers return
 * as scripts through RunJavaScript. Each address change sets the screen capture permission again
 * and may move a meeting to the outside browser, which closes this window. The close button has
 * its click handlers replaced as the mode changes, and Escape follows the same route.
 */
#include "web_view_containter.h"

#include "data/json_read.h"
#include "web_app_support.h"

#include "browser.h"
#include "page_calls.h"
#include "ui/web/notify_web_page.h"
#include "ui/shared/tip_wnd.h"
#include "win_titlebar.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineHttpRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

const QString CWebViewContainter::kMeetingMarker = QStringLiteral("/velmo_meeting/meeting?meetingId=");

CWebViewContainter::CWebViewContainter(QWidget* parent) : CCustomWindow(parent)
{
    setIconVisible(false);
    titleBar()->setStyleSheet(
        QStringLiteral("QWidget {background:white;}QLabel {color:black;font-size:12px;font-weight:400;}"));

    m_webView = new QWebEngineView(this);
    m_webPage = new NotifyWebPage(m_webView);
    m_webView->setPage(m_webPage);
    auto* layout = new QHBoxLayout(clientWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_webView);

    m_webChannel = new QWebChannel(this);
    m_channelObj = new EntAppChannelObj(this);
    // Every call is judged by the address the window's page shows at that moment.
    WebAppSupport::InstallBrowserRules();
    m_channelObj->setPage(m_webPage);
    // One object is registered under two names, so a page script using either name reaches the
    // same handlers.
    m_webChannel->registerObject(QStringLiteral("EntChannelObj"), m_channelObj);
    m_webChannel->registerObject(QStringLiteral("JsChannelObj"), m_channelObj);
    m_webPage->setWebChannel(m_webChannel);

    connect(m_channelObj, &EntAppChannelObj::onJsEvent, this, &CWebViewContainter::_onJsEvent);
    connect(m_webView, &QWebEngineView::loadFinished, this, &CWebViewContainter::loadFinished);
    connect(m_channelObj, &EntAppChannelObj::onPostCustomMenuRetry, this,
            &CWebViewContainter::onJSUICustomMenuOptRetry);
    connect(m_channelObj, &EntAppChannelObj::onPostCustomCloseBrowser, this,
            &CWebViewContainter::_onJSUIPostCustomCloseBrowser);
    connect(m_channelObj, &EntAppChannelObj::onJSGetIdentifyToken, this, &CWebViewContainter::_onJSGetIdentifyToken);
    connect(m_channelObj, &EntAppChannelObj::onUIJSStartUploadFileToUrlReq, this,
            &CWebViewContainter::_onUIJSStartUploadFileToUrlReq, Qt::UniqueConnection);
    connect(m_channelObj, &EntAppChannelObj::onUIJSCancelUploadFileToUrlReq, this,
            &CWebViewContainter::_onUIJSCancelUploadFileToUrlReq, Qt::UniqueConnection);
    connect(m_channelObj, &EntAppChannelObj::onUIJSReadyForAddTodo, this, &CWebViewContainter::onUIJSReadyForAddTodo,
            Qt::UniqueConnection);
    connect(m_channelObj, &EntAppChannelObj::onUIJSAddTodoSucc, this, &CWebViewContainter::onUIJSAddTodoSucc,
            Qt::UniqueConnection);
    connect(m_webView, &QWebEngineView::urlChanged, this, &CWebViewContainter::_openMeetingInPelkin);

    // A view's settings belong to its current page, so they are read only after setPage; set
    // earlier, they would apply to the page that was replaced.
    QWebEngineSettings* settings = m_webView->settings();
    // Windows open only on an action of the user in the frame that asks (WebPage::TrackDocuments).
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    // Screen capture only for the enterprise's meeting pages (switched per address).
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, true);

    // Mode 0 gives the button its plain close action, after removing whatever was connected to its
    // click before.
    _setCloseButtonMode(0, QString());
    resize(640, 480);
    setMouseTracking(true);
}

CWebViewContainter::~CWebViewContainter() = default;

void CWebViewContainter::LoadUrl(const QUrl& url)
{
    // A page that declines the address in PrepareLoad leaves the view as it was, since load is
    // then not called.
    if (m_webPage->PrepareLoad(url)) {
        m_webView->load(url);
    }
}

void CWebViewContainter::LoadRequest(const QWebEngineHttpRequest& request)
{
    if (m_webPage->PrepareLoad(request.url())) {
        m_webView->load(request);
    }
}

void CWebViewContainter::SetHtml(const QString& html)
{
    // Content handed over as text has no address of its own, so about:blank stands for it. Unlike
    // in LoadUrl, the result does not decide whether the content is set.
    static_cast<void>(m_webPage->PrepareLoad(QUrl(QStringLiteral("about:blank"))));
    WebPage::AllowOwnContent(m_webPage);
    m_webView->setContent(html.toUtf8(), QString(), QUrl());
}

void CWebViewContainter::Reload()
{
    m_webView->reload();
}

// Mode 1 makes the close button emit onUICloseNeedConfirm instead of closing, so the window stays
// open until the receiver acts. Any other value is only stored and leaves the button's present
// handler alone. A later setBrowserCloseBtnMode call from the page replaces the handler set here.
void CWebViewContainter::SetCloseMode(int mode)
{
    m_closeMode = mode;
    if (mode != 1) {
        return;
    }
    QPushButton* button = titleBar()->closeButton();
    disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    connect(button, &QPushButton::clicked, this, &CWebViewContainter::onUICloseNeedConfirm);
}

void CWebViewContainter::SetContextMenuPolicy(Qt::ContextMenuPolicy policy)
{
    if (m_webView) {
        m_webView->setContextMenuPolicy(policy);
    }
}

void CWebViewContainter::SendUploadFileResult(const QString& json)
{
    if (m_webPage) {
        // The JSON goes over as one string literal, so the page's function receives text and has
        // to parse it itself.
        RunJavaScript(WebAppSupport::JsCall(QStringLiteral("onUploadFileResult"), json));
    }
}

void CWebViewContainter::ReportCustomMenuFailed(int code, const QString& message)
{
    // The answer is JSON inside a string argument. Code 5 with message "x" gives the text
    // {"message":"x","status":{"code":5}}, which JsCall then quotes and escapes.
    const QJsonObject answer{{QStringLiteral("message"), message},
                             {QStringLiteral("status"), QJsonObject{{QStringLiteral("code"), code}}}};
    RunJavaScript(WebAppSupport::JsCall(QStringLiteral("redirectChatMsgMenuUrl"),
                                        QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))));
}

void CWebViewContainter::ShowCenterTip(const QString& text, const QString& icon, int durationMs, int height)
{
    auto* tip = new CTipWnd();
    tip->setFixedHeight(height);
    tip->SetIcon(icon);
    tip->SetText(text, 0);
    // Changing the parent hides a widget, so show() has to come after this. The position is also
    // set afterwards, because it is relative to the new parent: a 200x40 tip in a 640x480 window
    // lands at (220, 220).
    tip->setParent(this);
    tip->move((width() - tip->width()) / 2, (this->height() - tip->height()) / 2);
    tip->show();
    // The tip can be deleted before the time is up, so the timer holds a guarded pointer. If this
    // window goes first, it deletes the tip as its child and the timer is cancelled with its
    // context object.
    QPointer<CTipWnd> guard(tip);
    QTimer::singleShot(durationMs, this, [guard] {
        if (guard) {
            guard->hide();
            guard->deleteLater();
        }
    });
}

void CWebViewContainter::RunJavaScript(const QString& script)
{
    if (!m_webPage) {
        return;
    }
    PageCalls::Run(m_webPage, script);
    // The signal follows the hand-over to the page and carries the script text, not its result.
    // Nothing is emitted when there is no page.
    emit scriptRun(script);
}

bool CWebViewContainter::IsMeetingUrl(const QUrl& url)
{
    // Both halves matter: the marker alone could appear in an address on any host, and such a page
    // must not count as a meeting.
    return url.toString().contains(kMeetingMarker) && WebAppSupport::IsEnterpriseUrl(url);
}

QString CWebViewContainter::HeadImgJson(const QList<qint64>& gids, const QString& avatarDir)
{
    QJsonArray images;
    for (const qint64 gid : gids) {
        // The file name is made from a number, so a page's request cannot put path separators into
        // it.
        const QString path = avatarDir + QLatin1Char('/') + QString::number(gid);
        if (!QFileInfo::exists(path)) {
            continue;
        }
        // A file that exists but cannot be read as an image still gets an entry, with an empty
        // avatar; an id without a file gets none.
        QString picture;
        const QImage image(path);
        if (!image.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // The picture is fitted into 50x50 with its proportions kept, so 100x200 becomes
            // 25x50. Smaller pictures are enlarged the same way.
            image.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
            picture = QString::fromLatin1(png.toBase64());
        }
        // The id is sent as text because JavaScript numbers are exact only up to 2^53, less than a
        // 64-bit id can hold.
        images.append(QJsonObject{{QStringLiteral("gid"), QString::number(gid)}, {QStringLiteral("avatar"), picture}});
    }
    // With no entries the result is an empty string, which _getHeadImg takes as a sign to send the
    // page nothing.
    if (images.isEmpty()) {
        return QString();
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("headImg"), images}}).toJson(QJsonDocument::Compact));
}

bool CWebViewContainter::eventFilter(QObject* obj, QEvent* event)
{
    // Escape is the close button's: the window is forgotten only when it really closes, so that a
    // window left open keeps a close button that works.
    if (obj == this && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // A simulated click runs whichever handler the current mode has connected: close, the
        // confirm signal or the page's callback.
        if (QPushButton* button = titleBar()->closeButton()) {
            button->click();
            return true;
        }
    }
    return CCustomWindow::eventFilter(obj, event);
}

void CWebViewContainter::closeEvent(QCloseEvent* event)
{
    // The signal goes out before the base class handles the event, while the window and its
    // request id are still valid.
    emit onUiWebWndCloseOptAbort(m_reqId);
    CCustomWindow::closeEvent(event);
}

void CWebViewContainter::_onJSUIPostCustomCloseBrowser()
{
    // deleteLater sends no close event, so closeEvent will not report this ending and the signal
    // is emitted here.
    emit onUiWebWndCloseOptAbort(m_reqId);
    deleteLater();
}

void CWebViewContainter::_onJSGetIdentifyToken()
{
    emit onUiWebWndGetIdentifyToken(m_reqId);
}

void CWebViewContainter::_onUIJSStartUploadFileToUrlReq(QString json)
{
    emit onUIJSStartUploadFileToUrlReq(json);
}

void CWebViewContainter::_onUIJSCancelUploadFileToUrlReq(QString json)
{
    emit onUIJSCancelUploadFileToUrlReq(json);
}

void CWebViewContainter::_onJsEvent(QString eventId, QString json)
{
    // Text that is not a JSON object yields an empty request, so the branches below work with
    // default values.
    const QJsonObject request = QJsonDocument::fromJson(json.toUtf8()).object();
    if (eventId == QLatin1String("setBrowserClose")) {
        close();
    } else if (eventId == QLatin1String("setPageTitle")) {
        setWindowTitle(JsonText(request.value(QStringLiteral("title"))));
    } else if (eventId == QLatin1String("getHeadImg")) {
        _getHeadImg(request);
    } else if (eventId == QLatin1String("setBrowserCloseBtnMode")) {
        // A missing or non-integer mode counts as 0, which restores plain closing. The callback
        // name is read only for mode 1.
        const int mode = request.value(QStringLiteral("mode")).toInt(0);
        _setCloseButtonMode(mode, mode == 1 ? request.value(QStringLiteral("callBackFuncName")).toString() : QString());
    }
}

void CWebViewContainter::_getHeadImg(const QJsonObject& request)
{
    QList<qint64> gids;
    for (const QJsonValue& value : JsonArray(request.value(QStringLiteral("gids")))) {
        // Going through QVariant accepts both 42 and "42", so pages may send large ids as text.
        gids << value.toVariant().toLongLong();
    }
    if (gids.isEmpty()) {
        return;
    }
    const QString answer = HeadImgJson(gids, WebAppSupport::AvatarDir());
    if (!answer.isEmpty()) {
        // The answer is inserted without quotes, so the page receives an object. That works
        // because HeadImgJson wrote it with Qt's JSON writer.
        RunJavaScript(QStringLiteral("onGetHeadImg(%1)").arg(answer));
    }
}

void CWebViewContainter::_setCloseButtonMode(int mode, const QString& callback)
{
    QPushButton* button = titleBar()->closeButton();
    // The null receiver removes every click handler, including the one from SetCloseMode. Without
    // this, handlers would pile up and one click could both close the window and call the page.
    disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    if (mode == 0) {
        connect(button, &QPushButton::clicked, this, &QWidget::close);
    } else if (mode == 1) {
        // Only a plain function name: the page's own callback, never a script from the text.
        static const QRegularExpression name(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$.]*$"));
        // Dots are allowed so that a method of an object can be named: "app.onClose" matches and a
        // click runs app.onClose(), while "alert(1)" does not match because of its parentheses.
        if (name.match(callback).hasMatch()) {
            connect(button, &QPushButton::clicked, this, [this, callback] { RunJavaScript(callback + QStringLiteral("()")); });
        }
    }
}

void CWebViewContainter::_openMeetingInPelkin(const QUrl& url)
{
    const bool meeting = IsMeetingUrl(url);
    // This runs before the early returns so that each new address sets the permission afresh, and
    // leaving the meeting pages turns it off. An enterprise page at /velmo_meeting/lobby may
    // capture the screen although it is not handed to the outside browser.
    m_webView->settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled,
                                        meeting || (WebAppSupport::IsEnterpriseUrl(url)
                                                    && url.path().contains(QLatin1String("/velmo_meeting/"))));
    if (!url.toString().contains(kMeetingMarker)) {
        return;
    }
    if (!meeting) {
        ZLOG_WARNING << "a meeting page outside the enterprise stays in the window: " << WebAppSupport::LogForm(url);
        return;
    }
    WebAppSupport::StartPelkin(url.toString(), WebAppSupport::AvatarDir());
    // Loading is stopped first so that the page does not go on opening the meeting here. close()
    // then passes through closeEvent, so the owner is told as with any other closing.
    m_webView->stop();
    close();
}
