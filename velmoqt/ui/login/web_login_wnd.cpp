/*
 * Shows the login page in a fixed-size dialog and carries messages between it and the program.
 * JSON from the page arrives through the channel object, is parsed into one kept LoginInfo and
 * leaves as onUI... signals; answers go back through the same channel object, whose scripts are
 * run in the page. The LoginInfo lives across messages, so a signal may carry fields that an
 * earlier message set. The close button has two modes, quitting or leaving the server settings,
 * and the page's title requests switch between them. A second web view is laid over the first
 * while a password is changed.
 */
#include "web_login_wnd.h"

#include "change_pwd_channel_obj.h"
#include "ui/web/notify_web_page.h"
#include "qr_side_tip.h"

#include "client_utils/gui/image_helpers.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/time_text.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "model/app_model.h"
#include "platform/app_paths.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"
#include "screen_placement.h"
#include "title_bar.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebChannel>

namespace {

// Size of the page area alone; the constructor adds the shadow on both sides of each dimension.
constexpr int kWidth = 400;
constexpr int kHeight = 512;
// A page request for a QR code within this many milliseconds of the last forwarded one is answered
// from the cached reply, unless the server settings changed.
constexpr qint64 kQrRefreshMs = 10000;
// Serves both as the address to load and as the origin the page is held to, so the two must stay
// the same resource tree.
const char kLoginPage[] = "qrc:/login/index.html";
// The titles the page asks for, which it sends as fixed keys whatever the interface language:
// the server settings panel, and the login screens (older pages send "Velmo").
const char kSettingsTitleKey[] = "服务器设置";
const char* const kLoginTitleKeys[] = {"维墨即时通", "Velmo"};
const char kVerifyCodeHelp[] = "https://help.velmo.example/verification-code";

// Succeeds only for a JSON object: empty text, a syntax error or a top-level array gives false. On
// failure *out is left as it was, so callers must not read it then.
bool ParseObject(const QString& json, QJsonObject* out)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return false;
    }
    *out = doc.object();
    return true;
}

// Goes through QVariant so that true, 1 and "1" all count as set. A missing key converts to 0 and
// reads as false, and so does the text "true", which is not a number.
bool Flag(const QJsonObject& obj, const char* key)
{
    return obj.value(QLatin1String(key)).toVariant().toInt() > 0;
}

// Accepts a number where text is expected, since the page may send either: 5 and "5" both give
// "5". A missing key or null gives an empty string, which a caller cannot tell from an empty
// value; those who must keep an old value test contains() first.
QString Text(const QJsonObject& obj, const char* key)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    return v.isString() ? v.toString() : v.toVariant().toString();
}

// A title-bar sprite sheet for this screen. On a scaled screen Qt draws the "@2x" picture, whose
// bands lie twice as far apart; the border-image cuts are counted in the picture's own pixels.
QString SpriteSheet(QString sheet)
{
    if (qGuiApp->devicePixelRatio() <= 1.0) {
        return sheet;
    }
    // Matches the closing bracket of a url(...) and the four cuts after it. The bracket keeps
    // other numbers in the sheet, such as those in the picture's name, out of the doubling.
    static const QRegularExpression kCuts(QStringLiteral("\\) (\\d+) (\\d+) (\\d+) (\\d+)"));
    QString out;
    int last = 0;
    QRegularExpressionMatchIterator it = kCuts.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one unchanged; the part after the
        // final match is added at the return. For example ") 40 0 40 0 ;" comes out as ") 80 0 80
        // 0 ;".
        out += sheet.midRef(last, m.capturedStart() - last);
        out += QStringLiteral(")");
        for (int i = 1; i <= 4; ++i) {
            // The factor is 2 for any ratio above 1, also for 1.25, because it follows the "@2x"
            // picture and not the screen's exact scale.
            out += QLatin1Char(' ') + QString::number(m.captured(i).toInt() * 2);
        }
        last = m.capturedEnd();
    }
    return out + sheet.midRef(last);
}

// Turns a locale name such as "zh_CN" into "zh-cn", the one form given to both the QR side tip and
// the page.
QString LangCode()
{
    return CLocalization::GetLangLocaleName().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace

LoginWebView::LoginWebView(QWidget* parent) : QWebEngineView(parent) {}

// Both title-bar buttons must be fetched before the first _setCloseButtonMode call, which touches
// both, and the page is loaded last, when its channel and every connection are in place. The side
// tip is held by the unique_ptr, so it goes with this window.
WebLoginWnd::WebLoginWnd(QWidget* parent)
    : CCustomDialog(parent),
      m_webView(new LoginWebView(parent)),
      m_sideTip(std::make_unique<CQrSideTip>(nullptr, LangCode()))
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(m_webView);

    // The fixed size includes the shadow, so the page keeps its full area: a shadow of 10 would
    // give a window of 420 by 532.
    setFixedSize(kWidth + 2 * GetShadowSize(), kHeight + 2 * GetShadowSize());
    setContentsMargins(0, 0, 0, 0);
    // The layout had no widget when the view was added to it, so it is here that Qt makes the view
    // a child of the client widget.
    clientWidget()->setLayout(layout);
    clientWidget()->setStyleSheet(QStringLiteral("background: white;"));

    setWindowTitle(_loginTitle());
    setIconVisible(false);

    m_settingButton = titleBar()->settingButton();
    m_settingButton->setToolTip(tr("Setting"));
    m_settingButton->setFixedSize(40, 40);
    m_settingButton->setVisible(true);
    // The cuts are top, right, bottom, left, and leave one 40-pixel band of the sheet for the
    // 40-pixel button: 0 and 80 keep the top band, 40 and 40 the middle one, 80 and 0 the bottom
    // one. A change of button size or picture must change these numbers too.
    m_settingButton->setStyleSheet(SpriteSheet(QStringLiteral(
        "QPushButton#settingButton {border: none;border-image: url(:/login_wnd/11000_011.png) 0 0 80 0 ;}"
        "QPushButton#settingButton:hover {border-image: url(:/login_wnd/11000_011.png) 40 0 40 0 ;}"
        "QPushButton#settingButton:pressed {border-image: url(:/login_wnd/11000_011.png) 80 0 0 0 ;}")));
    setTitleBarHeight(40);
    // The title set through setWindowTitle still names the window, but the label takes no height
    // in the bar.
    titleBar()->titleLabel()->setFixedHeight(0);
    connect(m_settingButton, &QPushButton::clicked, this, [this] {
        // The mode changes before the panel is asked for, so that the close button already leaves
        // the panel instead of quitting.
        _setCloseButtonMode(1);
        m_channel.ShowServerInfo();
    });

    m_closeButton = titleBar()->closeButton();
    m_closeButton->setFixedSize(40, 40);
    m_closeButton->setStyleSheet(SpriteSheet(QStringLiteral(
        "QPushButton#closeButton { border-image: url(:/login_wnd/11000_012.png) 0 0 80 0;background: transparent;}"
        "QPushButton#closeButton:hover {border-image: url(:/login_wnd/11000_012.png) 40 0 40 0;background: transparent;}"
        "QPushButton#closeButton:pressed {border-image: url(:/login_wnd/11000_012.png) 80 0 0 0;background: transparent;}"
        "QPushButton#closeButton:disabled {background-color: #EDEDED;"
        "border-image: url(:/login_wnd/11000_012.png) 0 0 0 0 repeat repeat;}")));
    _setCloseButtonMode(0);

    // The page holds the channel: it stays on the login page's own resources, opens no windows
    // and takes no drops (a dropped file would be shown in its place).
    auto* page = new NotifyWebPage(m_webView);
    // Set before the page is put into the view and before anything is loaded, so the first
    // navigation is already checked against it.
    page->SetAllowedOrigin(QUrl(QString::fromLatin1(kLoginPage)));
    m_webView->setPage(page);
    m_webView->setAcceptDrops(false);
    auto* channel = new QWebChannel(this);
    // The page finds the object by this name, so the string is part of the contract with the
    // page's script. The password view registers a different object under the same name.
    channel->registerObject(QStringLiteral("JsChannelObj"), &m_channel);
    using L = LoginChannelObj;
    // The one way from the channel object into the page: it emits a script, which runs
    // asynchronously and whose result is not read.
    connect(&m_channel, &L::onRunScript, this, [this](const QString& script) {
        m_webView->page()->runJavaScript(script);
    });
    connect(&m_channel, &L::onWebReady, this, &WebLoginWnd::_onJsWebReady);
    connect(&m_channel, &L::onReadyPage, this, &WebLoginWnd::_onJsReadyPage);
    connect(&m_channel, &L::onJsSetWindowTitle, this, &WebLoginWnd::_onJsSetWindowTitle);
    connect(&m_channel, &L::onLogin, this, &WebLoginWnd::_onJsLogin, Qt::UniqueConnection);
    connect(&m_channel, &L::onCancelLogin, this, &WebLoginWnd::_onJsCancelLogin);
    connect(&m_channel, &L::onRemoveAccountLoginInfo, this, &WebLoginWnd::_onJsRemoveAccountLoginInfo);
    connect(&m_channel, &L::onGetEntList, this, &WebLoginWnd::_onJsGetEntList);
    connect(&m_channel, &L::onSendSmsCode, this, &WebLoginWnd::_onJsSendSmsCode);
    connect(&m_channel, &L::onSendLoginCode, this, &WebLoginWnd::_onJsSendLoginCode);
    connect(&m_channel, &L::onVerifiSmsCode, this, &WebLoginWnd::_onJsVerifiSmsCode);
    connect(&m_channel, &L::onVerifiSmsCode_MutiIncorrectPassword, this,
            &WebLoginWnd::_onJsVerifiSmsCode_MutiIncorrectPassword);
    connect(&m_channel, &L::onVerifiEmailCode_MutiIncorrectPassword, this,
            &WebLoginWnd::_onJsVerifiEmailCode_MutiIncorrectPassword);
    connect(&m_channel, &L::onSetServerInfo, this, &WebLoginWnd::_onJsSetServerInfo);
    connect(&m_channel, &L::onGetQRCode, this, &WebLoginWnd::_onJsGetQRCode);
    connect(&m_channel, &L::onQrcodeMouseEnter, this, &WebLoginWnd::_onJsQrcodeMouseEnter);
    connect(&m_channel, &L::onQrcodeMouseLeave, this, &WebLoginWnd::_onJsQrcodeMouseLeave);
    connect(&m_channel, &L::onGoBackToLoginTab, this, &WebLoginWnd::_onGoBackToLoginTab, Qt::UniqueConnection);
    connect(&m_channel, &L::onCancelSet, this, &WebLoginWnd::_onCancelSet, Qt::UniqueConnection);
    connect(&m_channel, &L::onCannotReciveVerifyCode, this, &WebLoginWnd::_onCannotReciveVerifyCode);
    // This and the next four connect signal to signal: the forgotten-password messages pass
    // through as they came, without being parsed here or touching m_loginInfo.
    connect(&m_channel, &L::onOpenForgotPwd, this, &WebLoginWnd::onOpenForgotPwd);
    connect(&m_channel, &L::onAccountVerify, this, &WebLoginWnd::onAccountVerify);
    connect(&m_channel, &L::onGetVerifycode, this, &WebLoginWnd::onGetVerifycode);
    connect(&m_channel, &L::onVerifycodeCheck, this, &WebLoginWnd::onVerifycodeCheck);
    connect(&m_channel, &L::onPwdUpdate, this, &WebLoginWnd::onPwdUpdate);
    // The channel is attached only after the object is registered and its signals are connected,
    // so no early call from the page goes unheard.
    page->setWebChannel(channel);
    // Should anything else still come to show, the channel is not handed to it.
    connect(page, &QWebEnginePage::urlChanged, this, [page](const QUrl& url) {
        if (!page->Allows(url) && page->webChannel()) {
            ZLOG_ERROR << "the login page left its resources; its channel is withdrawn";
            page->setWebChannel(nullptr);
        }
    });
    m_webView->load(QUrl(QString::fromLatin1(kLoginPage)));
}

WebLoginWnd::~WebLoginWnd()
{
    // Qt deletes child widgets in the base class destructor, after this body, so the views still
    // exist here and can be closed first.
    m_webView->close();
    if (m_changePwdView) {
        m_changePwdView->close();
    }
}

// Replaces the whole record that later page messages build on; fields a message does not carry are
// then taken from this one.
void WebLoginWnd::SetLoginInfo(const LoginInfo& info)
{
    m_loginInfo = info;
}

// An address with a port decides for "custom" even when a buin is present. Without both, the buin
// decides: "8001" gives "cloud", while empty, non-numeric, "0" and "1" give "custom". A host with
// port 0 counts as no address, so with buin "8001" it is "cloud".
QString WebLoginWnd::ServerTypeOf(const LoginInfo& info)
{
    if ((!info.outerHost.isEmpty() || !info.innerHost.isEmpty()) && info.port > 0) {
        return QStringLiteral("custom");
    }
    return info.buin.toInt() <= 1 ? QStringLiteral("custom") : QStringLiteral("cloud");
}

// Anything that is not a positive int becomes "1": empty text, "abc", "-3" or a number too large
// for int. Valid input is rewritten in plain form, so "007" gives "7".
QString WebLoginWnd::NormalisedBuin(const QString& buin)
{
    const int value = buin.toInt();
    return value > 0 ? QString::number(value) : QStringLiteral("1");
}

// Builds what the page needs for its first screen: one entry per remembered account, in the list's
// order, plus a marker when the program was started for a forgotten password. It is given the
// arguments instead of reading them, so its result does not depend on the running application's
// command line.
QJsonObject WebLoginWnd::StartData(const LoginInfoList& list, const QStringList& arguments)
{
    QJsonArray entries;
    for (const LoginInfo& info : list) {
        // The avatar is a file named after the gid, without an extension, in the account's own
        // directory.
        const QString avatar = GetUserAvatarDir(info.buin, info.gid, info.account) + QLatin1Char('/') +
                               QString::number(info.gid);
        // The picture travels inside the JSON as base64 text, so the page needs no access to local
        // files. An account without a file gets an empty headImg.
        const QString headImg = QFileInfo::exists(avatar) ? ClientUtils::ImageToBase64Png(avatar) : QString();
        // JSON numbers are doubles, hence the cast of the gid; it stays exact up to 2 to the power
        // of 53. The stored password is not among the fields sent.
        entries.append(QJsonObject{
            {QStringLiteral("gid"), static_cast<double>(info.gid)},
            {QStringLiteral("gender"), info.gender},
            {QStringLiteral("account"), info.account},
            {QStringLiteral("chsName"), info.chsName},
            {QStringLiteral("headImg"), headImg},
            {QStringLiteral("entName"), info.entName},
            {QStringLiteral("buin"), info.buin},
            {QStringLiteral("mobile"), info.mobile},
            {QStringLiteral("serverType"), ServerTypeOf(info)},
            {QStringLiteral("outerHost"), info.outerHost},
            {QStringLiteral("innerHost"), info.innerHost},
            {QStringLiteral("port"), info.port},
            {QStringLiteral("rememberPassword"), info.rememberPassword ? 1 : 0},
            {QStringLiteral("autoLogin"), info.autoLogin ? 1 : 0},
        });
    }
    QJsonObject data{{QStringLiteral("loginInfoList"), entries}};
    for (const QString& arg : arguments) {
        // A prefix is enough, and only the fixed word is passed on, so whatever follows it in the
        // argument does not reach the page. One match suffices, hence the break.
        if (arg.startsWith(QLatin1String("OpenForgotPwd"))) {
            data.insert(QStringLiteral("parama"), QStringLiteral("OpenForgotPwd"));
            break;
        }
    }
    return data;
}

void WebLoginWnd::LoginInit(const LoginInfoList& list)
{
    m_channel.LoginInit(StartData(list, QCoreApplication::arguments()));
}

void WebLoginWnd::LoginRsp(int code, const QString& msg) { m_channel.LoginRsp(code, msg); }
void WebLoginWnd::LoginRsp_MutiIncorrectPassword(const QString& relateData)
{
    m_channel.LoginRspMutiIncorrectPassword(relateData);
}
void WebLoginWnd::SendSmsCodeRsp(int code, const QString& msg) { m_channel.SendSmsCodeRsp(code, msg); }
void WebLoginWnd::SendLoginCodeRsp(int code, const QString& msg) { m_channel.SendLoginCodeRsp(code, msg); }
void WebLoginWnd::VerifiSmsCodeRsp(int code, const QString& msg) { m_channel.VerifiSmsCodeRsp(code, msg); }
void WebLoginWnd::GetEntListRsp(int code, const QString& msg, const QJsonArray& entList)
{
    m_channel.GetEntListRsp(code, msg, entList);
}
// The code is ignored: the page is told only that the settings step is over, whether they were
// saved or the panel was closed.
void WebLoginWnd::SetServerInfoRsp(int) { m_channel.SetServerInfoRsp(); }

void WebLoginWnd::SetQrCodeImage(int code, const QString& base64Png)
{
    // Kept whatever the code is, so a repeated request within the refresh time gets the same
    // answer again, a failure included.
    m_cachedQrReply = QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("qrcode"), base64Png}};
    GetQRCodeRsp(m_cachedQrReply);
}

void WebLoginWnd::GetQRCodeRsp(const QJsonObject& reply)
{
    // An empty cache, before the first reply has come, gives code -1 and no picture, so the page
    // does not take it for a success.
    m_channel.GetQRCodeRsp(reply.value(QStringLiteral("code")).toInt(-1), reply.value(QStringLiteral("qrcode")).toString());
}

void WebLoginWnd::QrcodeScanCallback(qint64 gid, const QString& chsName, int gender, const QString& account,
                                     const QString& entName, const QString& headImg)
{
    m_channel.QrcodeScanCallback(QJsonObject{{QStringLiteral("gid"), static_cast<double>(gid)},
                                             {QStringLiteral("gender"), gender},
                                             {QStringLiteral("account"), account},
                                             {QStringLiteral("chsName"), chsName},
                                             {QStringLiteral("headImg"), headImg},
                                             {QStringLiteral("entName"), entName}});
}
void WebLoginWnd::QrcodeScanAcceptCallback() { m_channel.QrcodeScanAcceptCallback(); }
void WebLoginWnd::QrcodeScanRejectCallback() { m_channel.QrcodeScanRejectCallback(); }
void WebLoginWnd::RemoveAccountLoginInfoCallback(const QString& buin, qint64 gid, const QString& account)
{
    m_channel.RemoveAccountLoginInfoCallback(buin, gid, account);
}
void WebLoginWnd::OpenForgotPwdRsp_ForgotPwd() { m_channel.OpenForgotPwdRsp(); }
void WebLoginWnd::AccountVerifyRsp_ForgotPwd(const QString& json) { m_channel.AccountVerifyRsp(json); }
void WebLoginWnd::GetVerifycodeRsp_ForgotPwd(const QString& json) { m_channel.GetVerifycodeRsp(json); }
void WebLoginWnd::VerifycodeCheckRsp_ForgotPwd(const QString& json) { m_channel.VerifycodeCheckRsp(json); }
void WebLoginWnd::PwdUpdateRsp_ForgotPwd(const QString& json) { m_channel.PwdUpdateRsp(json); }

// Creates the view and its channel on first use and keeps them for further calls until
// GoBackToLoginTab drops them; a later call only loads the new address.
void WebLoginWnd::ShowChangePwdWnd(const QUrl& url)
{
    if (!m_changePwdView) {
        // Being a child of the login view, it lies over the login page and hides it, while that
        // page stays loaded beneath.
        m_changePwdView = new LoginWebView(m_webView);
        auto* page = new NotifyWebPage(m_changePwdView);
        m_changePwdView->setPage(page);
        m_changePwdView->setAcceptDrops(false);
        m_changePwdChannel = new ChangePwdChannelObj(m_changePwdView);
        // Ends in the same slot as the login page's own request to go back, so listeners handle
        // both alike.
        connect(m_changePwdChannel, &ChangePwdChannelObj::onGoBackToLoginTab, this,
                &WebLoginWnd::_onGoBackToLoginTab);
        auto* channel = new QWebChannel(m_changePwdView);
        channel->registerObject(QStringLiteral("JsChannelObj"), m_changePwdChannel);
        page->setWebChannel(channel);
    }
    // Done on each call and before load, since the address may differ from the last one and the
    // page would otherwise be held to the old origin. The cast holds because the view gets its
    // page only in the block above.
    static_cast<NotifyWebPage*>(m_changePwdView->page())->SetAllowedOrigin(url);
    m_settingButton->hide();
    setWindowTitle(tr("Change password"));
    m_changePwdView->load(url);
    // No layout manages this view, so it takes its size by hand; the window's size is fixed, so
    // once per showing is enough.
    m_changePwdView->resize(m_webView->size());
    m_changePwdView->show();
}

void WebLoginWnd::GoBackToLoginTab()
{
    if (m_changePwdView) {
        // The request to go back can come from this view's own channel, so the view must outlive
        // the current call; deleteLater waits for the event loop. The pointers are cleared at
        // once, so the next ShowChangePwdWnd builds a new view.
        m_changePwdView->deleteLater();
        m_changePwdView = nullptr;
        m_changePwdChannel = nullptr;
    }
    m_settingButton->show();
    setWindowTitle(_loginTitle());
}

QString WebLoginWnd::_loginTitle()
{
    QString title = tr("Velmo");
    // A translation may or may not have a place for the brand name; calling arg() on a text
    // without one would log a Qt warning.
    if (title.contains(QLatin1String("%1"))) {
        title = title.arg(ClientUtils::GetBrandImName(0));
    }
    return title;
}

// --- page events

void WebLoginWnd::_onJsWebReady()
{
    emit onUIWndInitDone();
}

void WebLoginWnd::_onJsReadyPage()
{
    // The language goes to the page before the signal, so it is ahead of anything the listeners
    // send in answer.
    m_channel.SetLanguage(LangCode());
    emit onUIPageReady();
}

// The title also tells which screen is up: a login title makes the close button quit, the settings
// title makes it leave the panel. Any other title is shown as sent and leaves the button's mode
// alone.
void WebLoginWnd::_onJsSetWindowTitle(const QString& title)
{
    // Compared with the keys the page sends, never with a shown (translated) text.
    for (const char* key : kLoginTitleKeys) {
        if (title == QString::fromUtf8(key)) {
            _setCloseButtonMode(0);
            setWindowTitle(_loginTitle());
            return;
        }
    }
    if (title == QString::fromUtf8(kSettingsTitleKey)) {
        _setCloseButtonMode(1);
        setWindowTitle(tr("Setting"));
        return;
    }
    setWindowTitle(title);
}

// Writes straight into m_loginInfo, and loginType decides which fields. Type 2 sets credentials
// and server, type 1 leaves the server address from earlier messages, type 0 changes autoLogin
// alone. Within a type a missing key does not keep the old value: Text and Flag overwrite it with
// empty or false.
bool WebLoginWnd::_parseLoginJson(const QString& json, int* loginType)
{
    QJsonObject obj;
    if (!ParseObject(json, &obj)) {
        ZLOG_ERROR << "parser login json error";
        return false;
    }
    *loginType = -1;
    // A well-formed message without a type still returns true, with type -1, and changes nothing;
    // _onJsLogin then emits no signal.
    if (!obj.contains(QStringLiteral("loginType"))) {
        return true;
    }
    *loginType = obj.value(QStringLiteral("loginType")).toVariant().toInt();
    LoginInfo& r = m_loginInfo;
    if (*loginType == 2) {
        r.account = Text(obj, "account");
        r.password = Text(obj, "password");
        r.serverType = Text(obj, "serverType");
        r.buin = Text(obj, "buin");
        r.outerHost = Text(obj, "outerHost");
        r.innerHost = Text(obj, "innerHost");
        r.port = obj.value(QStringLiteral("port")).toVariant().toInt();
        r.autoLogin = Flag(obj, "autoLogin");
        r.rememberPassword = Flag(obj, "rememberPassword");
    } else if (*loginType == 1) {
        r.account = Text(obj, "account");
        r.buin = Text(obj, "buin");
        r.password = Text(obj, "password");
        r.autoLogin = Flag(obj, "autoLogin");
    } else if (*loginType == 0) {
        r.autoLogin = Flag(obj, "autoLogin");
    }
    // Types 1 and 2 pass the buin on, so it must be a usable number: an empty one becomes "1".
    // Type 0 has not read it and leaves it alone.
    if (*loginType == 1 || *loginType == 2) {
        r.buin = NormalisedBuin(r.buin);
    }
    return true;
}

void WebLoginWnd::_onJsLogin(const QString& json)
{
    int loginType = -1;
    if (!_parseLoginJson(json, &loginType)) {
        return;
    }
    switch (loginType) {
    case 0:
        emit onUILoginWithQrCode(m_loginInfo.autoLogin);
        break;
    case 1:
        emit onUILoginWithSmsCode(m_loginInfo);
        break;
    case 2:
        emit onUILoginWithAccountPwd(m_loginInfo);
        break;
    // Reached by -1 and by types not known here; the request is dropped without an answer to the
    // page.
    default:
        break;
    }
}

void WebLoginWnd::_onJsCancelLogin()
{
    emit onUICancelLogin();
}

// The three outputs are written only on success. The gid may come as a number or as text, and is 0
// when missing.
bool WebLoginWnd::_parseRemoveAccountLoginInfo(const QString& json, QString* buin, qint64* gid, QString* account)
{
    QJsonObject obj;
    if (!ParseObject(json, &obj)) {
        ZLOG_ERROR << "parser remove json error";
        return false;
    }
    *buin = Text(obj, "buin");
    *gid = obj.value(QStringLiteral("gid")).toVariant().toLongLong();
    *account = Text(obj, "account");
    return true;
}

void WebLoginWnd::_onJsRemoveAccountLoginInfo(const QString& json)
{
    QString buin;
    QString account;
    qint64 gid = 0;
    if (_parseRemoveAccountLoginInfo(json, &buin, &gid, &account)) {
        emit onUIRemoveAccountLoginInfo(buin, gid, account);
    }
}

// Serves both the SMS code request and the enterprise list request. Without a "mobile" key the
// number of an earlier message stays, and the caller sends that one.
bool WebLoginWnd::_parseSendSmsCodeJson(const QString& json)
{
    QJsonObject obj;
    if (!ParseObject(json, &obj)) {
        ZLOG_ERROR << "parser login json error";
        return false;
    }
    if (obj.contains(QStringLiteral("mobile"))) {
        m_loginInfo.mobile = Text(obj, "mobile");
    }
    return true;
}

void WebLoginWnd::_onJsGetEntList(const QString& json)
{
    if (_parseSendSmsCodeJson(json)) {
        emit onUIGetEntList(m_loginInfo.mobile);
    }
}

void WebLoginWnd::_onJsSendSmsCode(const QString& json)
{
    if (_parseSendSmsCodeJson(json)) {
        emit onUIGetSmsCode(m_loginInfo.mobile);
    }
}

// Each field is replaced only if its key is there, so the signal can combine a new email with a
// mobile or account given before.
bool WebLoginWnd::_parseSendLoginCodeJson(const QString& json)
{
    QJsonObject obj;
    if (!ParseObject(json, &obj)) {
        ZLOG_ERROR << "parser login json error";
        return false;
    }
    if (obj.contains(QStringLiteral("email"))) {
        m_loginInfo.email = Text(obj, "email");
    }
    if (obj.contains(QStringLiteral("mobile"))) {
        m_loginInfo.mobile = Text(obj, "mobile");
    }
    if (obj.contains(QStringLiteral("account"))) {
        m_loginInfo.account = Text(obj, "account");
    }
    return true;
}

void WebLoginWnd::_onJsSendLoginCode(const QString& json)
{
    if (_parseSendLoginCodeJson(json)) {
        emit onUIGetLoginCode(m_loginInfo.email, m_loginInfo.mobile, m_loginInfo.account);
    }
}

// All three verify slots use this, so m_smsCode holds whichever code came last, and a message
// without the key sends the earlier code again.
bool WebLoginWnd::_parseVerifySmsCodeJson(const QString& json)
{
    QJsonObject obj;
    if (!ParseObject(json, &obj)) {
        ZLOG_ERROR << "parser sms json error";
        return false;
    }
    if (obj.contains(QStringLiteral("smsCode"))) {
        m_smsCode = Text(obj, "smsCode");
    }
    if (obj.contains(QStringLiteral("autoLogin"))) {
        m_loginInfo.autoLogin = Flag(obj, "autoLogin");
    }
    return true;
}

void WebLoginWnd::_onJsVerifiSmsCode(const QString& json)
{
    if (_parseVerifySmsCodeJson(json)) {
        emit onUIVerifySmsCode(m_smsCode, m_loginInfo.autoLogin);
    }
}

void WebLoginWnd::_onJsVerifiSmsCode_MutiIncorrectPassword(const QString& json)
{
    if (_parseVerifySmsCodeJson(json)) {
        emit onUIVerifySmsCode_MutiIncorrectPassword(m_smsCode);
    }
}

void WebLoginWnd::_onJsVerifiEmailCode_MutiIncorrectPassword(const QString& json)
{
    // The email code also arrives under the key "smsCode", so the same parser fits.
    if (_parseVerifySmsCodeJson(json)) {
        emit onUIVerifyEmailCode_MutiIncorrectPassword(m_smsCode);
    }
}

bool WebLoginWnd::_parseServerSettingJson(const QString& json)
{
    QJsonObject obj;
    if (!ParseObject(json, &obj)) {
        ZLOG_ERROR << "parser server json error";
        return false;
    }
    const QString type = Text(obj, "serverType");
    const QString buin = Text(obj, "buin");
    const QString outer = Text(obj, "outerHost");
    const QString inner = Text(obj, "innerHost");
    const int port = obj.value(QStringLiteral("port")).toVariant().toInt();
    LoginInfo& r = m_loginInfo;
    // Assumes a change and takes it back if the settings match. The comparison must come before
    // the record is overwritten below, or it would always find them equal. For instance, the same
    // hosts with port 443 sent twice keep the shown code, while a change to 8443 asks for a new
    // one.
    m_freshQrNeeded = true;
    if ((type == QLatin1String("cloud") && buin == r.buin) ||
        (type == QLatin1String("custom") && outer == r.outerHost && inner == r.innerHost && port == r.port)) {
        m_freshQrNeeded = false;  // the QR code already shown is still good
    }
    r.serverType = type;
    // The two kinds exclude each other, so choosing one clears the other's fields. A host and port
    // left behind would make ServerTypeOf call a cloud account "custom".
    if (type == QLatin1String("cloud")) {
        r.buin = buin;
        r.outerHost.clear();
        r.innerHost.clear();
        r.port = 0;
    } else if (type == QLatin1String("custom")) {
        r.outerHost = outer;
        r.innerHost = inner;
        r.port = port;
        r.buin.clear();
    }
    return true;
}

void WebLoginWnd::_onJsSetServerInfo(const QString& json)
{
    if (!_parseServerSettingJson(json)) {
        return;
    }
    ZLOG_INFO << "_onJsSetServerInfo: " << json;
    // While the outer host equals the translated hint text of the input field, the settings are
    // not announced. The panel is closed and the page answered in either case.
    if (m_loginInfo.outerHost != tr("Domain or IP address")) {
        emit onUIEntSettingDone(m_loginInfo);
    }
    _setCloseButtonMode(0);
    SetServerInfoRsp(0);
}

// Limits how often a new code is asked for. With requests at 0, 4000 and 10001 milliseconds and
// unchanged settings, the second gets the cached reply and the third is forwarded. A malformed
// argument is logged but still served, as its content is not used here.
void WebLoginWnd::_onJsGetQRCode(const QString& json)
{
    // The page asks with an empty argument unless the server settings just changed: no error.
    QJsonObject ignored;
    if (!json.isEmpty() && !ParseObject(json, &ignored)) {
        ZLOG_ERROR << "parser server json error";
    }
    const qint64 now = ClientUtils::GetCurrentMSecsSinceEpoch();
    if (m_freshQrNeeded || now - m_lastQrRequestMs > kQrRefreshMs) {
        // The time of the request counts, not that of the reply, so asking again while a code is
        // still on its way does not start another request.
        m_lastQrRequestMs = now;
        emit onUIGetQrCode();
    } else {
        GetQRCodeRsp(m_cachedQrReply);
    }
}

void WebLoginWnd::_onJsQrcodeMouseEnter()
{
    // Where the window really is, which Qt may not know yet for a window just placed by the
    // window manager.
    const QRect window = framix::ScreenGeometry(this);
    const QScreen* screen = QGuiApplication::screenAt(window.center());
    // screenAt gives null when the window's centre lies outside all screens; the widget's own
    // screen, then the primary one, stands in.
    if (!screen) {
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    }
    const QRect area = screen->geometry();
    const int tipWidth = m_sideTip->width();
    // Computed from x and width because QRect::right() gives one pixel less.
    const int right = window.x() + window.width();
    const int x = area.width() < right + tipWidth + 25 ? window.x() - tipWidth - 25 : right + 25;
    // Puts the tip's lower edge 10 pixels above the window's lower edge, whatever the tip's
    // height.
    const int y = window.y() + window.height() - m_sideTip->height() - 10;
    m_sideTip->move(x, y);
    m_sideTip->show();
}

void WebLoginWnd::_onJsQrcodeMouseLeave()
{
    m_sideTip->hide();
}

void WebLoginWnd::_onGoBackToLoginTab()
{
    ZLOG_INFO << "go back to login tab";
    emit onUIGoBackToLoginTab();
}

void WebLoginWnd::_onCancelSet()
{
    _setCloseButtonMode(0);
}

void WebLoginWnd::_onAppQuit()
{
    // Only schedules the deletion, which waits for the event loop, so the members can still be
    // used and the signal sent below.
    deleteLater();
    int state = 0;
    if (AppModel* app = AppModel::GetInstance()) {
        if (auto api = app->Api()) {
            state = api->GetConnectState();
        }
    }
    // The flag says whether the connection was in any state but 0 at closing. Without an
    // application model or its Api the state stays 0 and the flag is false.
    emit onUIAppQuit(state != 0);
}

void WebLoginWnd::_onCannotReciveVerifyCode()
{
    ClientUtils::OpenOutside(QUrl(QString::fromLatin1(kVerifyCodeHelp)), this);
}

void WebLoginWnd::_setCloseButtonMode(int mode)
{
    // Drops the handler of the previous mode; otherwise each switch would add one more, and a
    // single click could both leave the panel and quit. It removes all connections of the button's
    // signals, so a handler attached elsewhere does not survive a mode change.
    m_closeButton->disconnect();
    m_closeMode = mode;
    if (mode == 1) {
        m_settingButton->hide();
        connect(m_closeButton, &QPushButton::clicked, this, [this] {
            SetServerInfoRsp(0);
            // This disconnects the very handler that is running; Qt keeps the lambda alive until
            // it returns. The page is told first, then the button quits again and the settings
            // button comes back.
            _setCloseButtonMode(0);
        });
    } else {
        m_settingButton->show();
        connect(m_closeButton, &QPushButton::clicked, this, &WebLoginWnd::_onAppQuit);
    }
}
