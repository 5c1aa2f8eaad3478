/*
 * Drives signing in by standing between the login page's window and the two models: signals from
 * the window become model calls, and the models' answers go back to the page. Init loads the
 * remembered accounts first; their arrival either starts a reverse login from the command line or
 * opens the window, which then asks for its first data. m_loginInfo holds the server and account
 * in use, m_loginInfoList the remembered ones, and both must be set before the model is told its
 * server. The window may be gone when an answer comes, so the slots test m_loginWnd before they
 * use it. A successful login deletes the window, while a failure without one builds it again or
 * quits.
 */
#include "web_login_controller.h"

#include "web_engine_setup.h"
#include "web_login_wnd.h"

#include "client_utils/gui/image_helpers.h"
#include "core/crypto_util.h"
#include "core/log_message.h"
#include "custom_message_box.h"
#include "model/login_model.h"
#include "model/qrcode_model.h"
#include "platform/app_paths.h"
#include "platform/device_identity.h"
#include "platform/log_stream_qt.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

namespace {

const char kReverseScheme[] = "zurizov://";

int IntOf(const QString& text)
{
    return text.toInt();  // empty or not a number: 0
}

// One of the two hosts is enough; the port is judged by the callers.
bool HasHost(const LoginInfo& info)
{
    return !info.outerHost.isEmpty() || !info.innerHost.isEmpty();
}

// A host with a port makes a record custom whatever its number is, and so does a number below 2.
// With no host, buin "7" is cloud, while "1" or an empty text (read as 0) is custom; buin "7" with
// a host and port 8080 is custom too.
bool IsCustom(const LoginInfo& info)
{
    return (HasHost(info) && info.port > 0) || IntOf(info.buin) < 2;
}

QJsonArray EntListJson(const CEntAccountList& list)
{
    QJsonArray out;
    for (const CEntAccount& e : list) {
        // buin goes out as text, the form LoginInfo keeps it in and the page's requests are
        // compared in. gid becomes a double because that is JSON's number type here; whole numbers
        // are exact up to 2^53.
        out.append(QJsonObject{{QStringLiteral("buin"), QString::number(e.buin)},
                               {QStringLiteral("entName"), e.entName},
                               {QStringLiteral("account"), e.account},
                               {QStringLiteral("name"), e.name},
                               {QStringLiteral("gid"), static_cast<double>(e.gid)}});
    }
    return out;
}

// A host name or address as a server setting may hold it: letters, digits, dots, minus signs
// and the colons of an IPv6 address.
bool IsHostName(const QString& host)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9.:-]{1,253}$"));
    return re.match(host).hasMatch();
}

} // namespace

CWebLoginController::CWebLoginController()
    : m_arguments(QCoreApplication::arguments())
{
}

void CWebLoginController::_quit()
{
    // A handler set in m_quit takes the place of ending the application.
    if (m_quit) {
        m_quit();
    } else {
        QCoreApplication::quit();
    }
}

CWebLoginController::~CWebLoginController()
{
    // The window is created without a parent, so this class has to delete it. After a successful
    // login the pointer is already null and the delete does nothing.
    delete m_loginWnd.data();
}

void CWebLoginController::Init(const std::shared_ptr<AppModel>& app)
{
    Init(app->GetLoginModel(), app->GetQrcodeModel());
}

void CWebLoginController::Init(std::shared_ptr<CLoginModel> loginModel, std::shared_ptr<QrcodeModel> qrcodeModel)
{
    // The shared pointers are kept as members because the raw pointers below, and every later
    // slot, rely on the models staying alive.
    m_loginModel = std::move(loginModel);
    m_qrcodeModel = std::move(qrcodeModel);
    CLoginModel* lm = m_loginModel.get();
    QrcodeModel* qm = m_qrcodeModel.get();
    using C = CWebLoginController;
    connect(lm, &CLoginModel::onLoadAllUserPreLoginInfoListSucc, this, &C::_onLoadAllUserPreLoginInfoListSucc);
    connect(lm, &CLoginModel::onLoginSucc, this, &C::_onLoginSucc);
    connect(lm, &CLoginModel::onLoginFailed, this, &C::_onLoginFailed);
    connect(lm, &CLoginModel::onFetchEnterpriseInfoSucc, this, &C::_onFetchEnterpriseInfoSucceed);
    connect(lm, &CLoginModel::onFetchEnterpriseInfoFailed, this, &C::_onFetchEnterpriseInfoFailed);
    connect(lm, &CLoginModel::onSendSmsCodeSucc, this, &C::_onSendSmsCodeSucc);
    connect(lm, &CLoginModel::onSendSmsCodeFail, this, &C::_onSendSmsCodeFailed);
    connect(lm, &CLoginModel::onSendLoginCodeSucc, this, &C::_onSendLoginCodeSucc);
    connect(lm, &CLoginModel::onSendLoginCodeFail, this, &C::_onSendLoginCodeFailed);
    connect(lm, &CLoginModel::onVerifySmsCodeSucc, this, &C::_onVerifySmsCodeSucc);
    connect(lm, &CLoginModel::onVerifySmsCodeFailed, this, &C::_onVerifySmsCodeFailed);
    connect(lm, &CLoginModel::onGetTmpCloudDnsAddressFromFileSucc, this, &C::_onGetTmpCloudDnsAddressFromFileSucc);
    connect(qm, &QrcodeModel::onGetQrCodeUuidSucc, this, &C::_onGetQrCodeUuidSucc);
    connect(qm, &QrcodeModel::onGetQrCodeFilePathSucc, this, &C::_onGetQrCodeFilePathSucc);
    connect(qm, &QrcodeModel::onQrConfirm, this, &C::_onQrConfirm);
    connect(qm, &QrcodeModel::onQrScan, this, &C::_onQrScan);
    // A failed fetch would otherwise leave the page's QR code loading for good.
    connect(qm, &QrcodeModel::onGetQrCodeFailed, this, [this] {
        if (m_loginWnd) {
            m_loginWnd->SetQrCodeImage(1, QString());
        }
    });
    // Comes last, so that the answer finds its slot connected even if the model emits it during
    // this call.
    m_loginModel->LoadAllUserPreLoginInfoList();
}

bool CWebLoginController::ActivateLoginWnd()
{
    if (!m_loginWnd) {
        return false;
    }
    // Turning stay-on-top on and off again brings the window forward without leaving it pinned. Qt
    // hides a window when its flags change, hence a show after each change.
    m_loginWnd->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_loginWnd->show();
    m_loginWnd->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    m_loginWnd->show();
    // Removes just the minimized bit, so a maximized window stays maximized.
    m_loginWnd->setWindowState(m_loginWnd->windowState() & ~Qt::WindowMinimized);
    m_loginWnd->raise();
    m_loginWnd->activateWindow();
    return true;
}

// --- start

QString CWebLoginController::ReverseTokenOf(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        if (arg.startsWith(QLatin1String(kReverseScheme))) {
            return QUrlQuery(QUrl(arg)).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        }
    }
    return QString();
}

QString CWebLoginController::Redacted(const QString& argument)
{
    if (!argument.startsWith(QLatin1String(kReverseScheme))) {
        return argument;
    }
    // The token holds a sign-in key: only its length is logged.
    QUrl url(argument);
    QUrlQuery query(url);
    const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    // An argument without a token is not given one, so the log still shows that it was missing. A
    // token of "6162" is replaced by a note of 4 characters.
    if (query.hasQueryItem(QStringLiteral("token"))) {
        query.removeAllQueryItems(QStringLiteral("token"));
        query.addQueryItem(QStringLiteral("token"), QStringLiteral("<%1 characters>").arg(token.size()));
    }
    url.setQuery(query);
    return url.toString();
}

bool CWebLoginController::ParseReverseToken(const QString& token, ReverseLoginData* data)
{
    // The token is hex text of a JSON object. "7b7d" decodes to "{}", which parses as an object
    // but fails at the first required key. On each false return data is left as it was.
    std::string decoded;
    if (!zr::HexDecode(token.toUtf8().toStdString(), decoded)) {
        ZLOG_INFO << "Convert Hex of reverse token to string  error";
        return false;
    }
    const QByteArray json = QByteArray::fromStdString(decoded);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        ZLOG_ERROR << "parser js reserver json error";
        return false;
    }
    const QJsonObject obj = doc.object();
    for (const char* key : {"dnshost", "dnsport", "loginkey", "buin"}) {
        if (!obj.contains(QLatin1String(key))) {
            // The text holds the sign-in key: its size only.
            ZLOG_ERROR << "Lack of member, json of " << json.size() << " bytes";
            return false;
        }
    }
    // Only the keys' presence was tested, not their types. A dnsport given as the text "8080"
    // reads as 0 here, and _mayUseServer then refuses it.
    data->dnshost = obj.value(QStringLiteral("dnshost")).toString();
    data->dnsport = obj.value(QStringLiteral("dnsport")).toInt();
    data->loginkey = obj.value(QStringLiteral("loginkey")).toString();
    data->buin = obj.value(QStringLiteral("buin")).toInt();
    return true;
}

bool CWebLoginController::_mayUseServer(const ReverseLoginData& data)
{
    // Checked before the remembered servers and before the question, so a value out of range is
    // refused without asking the user. Ports 1 to 65535 pass, and buin must be at least 1.
    if (!IsHostName(data.dnshost) || data.dnsport < 1 || data.dnsport > 65535 || data.buin < 1) {
        ZLOG_ERROR << "reverse login server refused, host:" << data.dnshost << ", port:" << data.dnsport
                   << ", buin:" << data.buin;
        return false;
    }
    for (const LoginInfo& info : m_loginInfoList) {
        // The token names one host, which may be remembered as the inner or the outer one. Host
        // names do not depend on case, so neither does the comparison; the port must match too
        // before the question is skipped.
        const bool host = info.innerHost.compare(data.dnshost, Qt::CaseInsensitive) == 0 ||
                          info.outerHost.compare(data.dnshost, Qt::CaseInsensitive) == 0;
        if (host && info.port == data.dnsport) {
            return true;
        }
    }
    // The host goes in by the first arg call and the later calls search the result again for place
    // markers. IsHostName has ruled out percent signs, so the host cannot be taken for a marker.
    const QString text = tr("Sign in on the server %1 (port %2, enterprise %3)?")
                             .arg(data.dnshost)
                             .arg(data.dnsport)
                             .arg(data.buin);
    // No parent is given, since this runs before the login window is opened at start. Any answer
    // but Yes refuses the server.
    return CCustomMessageBox::showQuestion(nullptr, QObject::tr("Velmo Tip"), text,
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool CWebLoginController::_doReverseLogin(const QString& token)
{
    // The steps run from checking to acting: parse, agree to the server, ask the model, and only
    // then change its server and send. A false return leaves the model's server as it was, and the
    // caller goes on to the ordinary login window.
    m_relogin = false;
    ReverseLoginData data;
    if (!ParseReverseToken(token, &data)) {
        ZLOG_ERROR << "Get login key failed, token of " << token.size() << " characters";
        return false;
    }
    if (!_mayUseServer(data)) {
        return false;
    }
    // Read the result the other way round from its name: true lets the sign-in go on, false means
    // this account is already signed in. The other callers use it the same way.
    if (!m_loginModel->HasBeenLoggined(m_loginInfo)) {
        _alreadySignedIn();
        return false;
    }
    ZLOG_INFO << "Ready, host:" << data.dnshost << ", port:" << data.dnsport << ", buin:" << data.buin;
    // Done at once and before the request, unlike in _signInAsked: this path opens no login
    // window, so no page will trigger it.
    _pageUp();
    // The arguments are outer host, inner host, port and buin; the token's host goes in as the
    // inner one and the outer stays empty.
    m_loginModel->SetServerInfo(QString(), data.dnshost, data.dnsport, data.buin);
    m_loginModel->ReverseLogin(data.loginkey, data.buin);
    return true;
}

void CWebLoginController::_signInAsked()
{
    // Each attempt starts as one the user typed. _reloginByGid sets the flag later in the same
    // call, so this reset has to come before it.
    m_relogin = false;
    // The rest of the program is made right after the sign-in's request has gone out, while the
    // server answers; the answer comes as a later event, so it finds everything made.
    if (m_pageUp) {
        // Tied to this object, so the queued call is dropped if the controller is deleted first.
        QMetaObject::invokeMethod(this, [this] { _pageUp(); }, Qt::QueuedConnection);
    }
}

void CWebLoginController::_pageUp()
{
    // The handler is taken out of the member before it runs. A sign-in and the page's ready signal
    // can both have queued this call; the second finds nothing and returns, as does a call made
    // from inside the handler.
    if (const auto handler = std::exchange(m_pageUp, nullptr)) {
        m_pageUpRan = true;
        handler();
    }
}

void CWebLoginController::_onLoadAllUserPreLoginInfoListSucc(const LoginInfoList& list)
{
    for (const QString& arg : m_arguments) {
        ZLOG_INFO << "single cmd para:" << Redacted(arg);
    }
    // Remembered servers decide whether a reverse login may switch to its server.
    m_loginInfoList = list;
    const QString token = ReverseTokenOf(m_arguments);
    // A reverse login that was started needs no window. If it was refused or the token could not
    // be read, the start goes on as if there were no token.
    if (!token.isEmpty() && _doReverseLogin(token)) {
        return;
    }
    // The first remembered account supplies the server to begin with. With an empty list
    // m_loginInfo keeps its state, and _onUIWndInitDone asks for an address from the file instead.
    if (!list.isEmpty()) {
        m_loginInfo = list.first();
    }
    _initLoginWnd();
}

// --- shared steps

bool CWebLoginController::_isServerInfoComplete() const
{
    // Tells whether a verification code can be asked for. Type "cloud" with an empty buin fails,
    // "custom" needs a host and a port other than 0, an empty type fails, and any other type
    // passes.
    const LoginInfo& r = m_loginInfo;
    if (r.serverType.isEmpty()) {
        return false;
    }
    if (r.serverType == QLatin1String("cloud")) {
        return !r.buin.isEmpty();
    }
    if (r.serverType == QLatin1String("custom")) {
        return HasHost(r) && r.port != 0;
    }
    return true;
}

void CWebLoginController::_updateCustomServerFlag()
{
    const int flag = IsCustom(m_loginInfo) ? 1 : 0;
    SetCustomServerFlag(flag);
    // An authed record on a custom server is given the number 1. With isAuthed set, a host, port
    // 8080 and buin "7", the flag becomes 1 and buin changes to "1", so callers that want the
    // model to get this number call this before _setServerInfoFromRecord.
    if (m_loginInfo.isAuthed && GetCustomServerFlag() == 1) {
        m_loginInfo.buin = QStringLiteral("1");
    }
}

void CWebLoginController::_setServerInfoFromRecord()
{
    // The outer host goes first, then the inner. An empty buin is passed as 0.
    m_loginModel->SetServerInfo(m_loginInfo.outerHost, m_loginInfo.innerHost, m_loginInfo.port,
                                IntOf(m_loginInfo.buin));
}

void CWebLoginController::_applyServerSetting(const LoginInfo& request)
{
    // Takes over the request's server and wipes the other kind's fields. IsCustom looks at host
    // and port, not at serverType: going from a host with port 8080 to cloud number "12345"
    // without the clearing would still count as custom.
    m_loginInfo.serverType = request.serverType;
    if (request.serverType != QLatin1String("cloud")) {
        m_loginInfo.outerHost = request.outerHost;
        m_loginInfo.innerHost = request.innerHost;
        m_loginInfo.port = request.port;
        m_loginInfo.buin.clear();
    } else {
        m_loginInfo.buin = request.buin;
        m_loginInfo.outerHost.clear();
        m_loginInfo.innerHost.clear();
        m_loginInfo.port = 0;
    }
    m_loginModel->CreateLoginAccount();
    _setServerInfoFromRecord();
    _updateCustomServerFlag();
}

void CWebLoginController::_initLoginWnd()
{
    if (!m_loginWnd) {
        // Has to run before the window below creates its web view, because the engine reads its
        // flags when it starts.
        PrepareWebEngine();
        m_loginWnd = new WebLoginWnd(nullptr);
        _initLoginWndSignals();
        // Placed by us, not by the window manager: a window it places can stay at 0,0 in Qt's
        // view when its configure notices cross, and then clicks and tips miss it.
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        // The pointer can be outside every screen, which gives null; the primary screen is used
        // then. With no screen at all the window keeps its default position.
        if (screen == nullptr) {
            screen = QGuiApplication::primaryScreen();
        }
        if (screen != nullptr) {
            m_loginWnd->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, m_loginWnd->size(),
                                                        screen->availableGeometry()));
        }
    }
    // Also reached for a window that already exists, which then gets the current record and is
    // shown again.
    m_loginWnd->SetLoginInfo(m_loginInfo);
    m_loginWnd->show();
}

void CWebLoginController::_initLoginWndSignals()
{
    WebLoginWnd* w = m_loginWnd;
    using C = CWebLoginController;
    using W = WebLoginWnd;
    // Keeps a second call from connecting a slot twice. Qt supports this for member functions but
    // not for lambdas, so the page-ready connection below goes without it.
    const auto u = Qt::UniqueConnection;
    connect(w, &W::onUIWndInitDone, this, &C::_onUIWndInitDone, u);
    // Posted: the page's first screen is drawn before the rest of the program is made.
    connect(w, &W::onUIPageReady, this, [this] {
        if (m_pageUp) {
            // _pageUp looks at the handler again when the timer fires, since a sign-in may have
            // used it in between.
            QTimer::singleShot(0, this, [this] { _pageUp(); });
        }
    });
    connect(w, &W::onUILoginWithAccountPwd, this, &C::_onUILoginWithAccountPwd, u);
    connect(w, &W::onUIGetQrCode, this, &C::_onUIGetQrCode, u);
    connect(w, &W::onUILoginWithSmsCode, this, &C::_onUILoginWithSmsCode, u);
    connect(w, &W::onUILoginWithQrCode, this, &C::_onUILoginWithQrCode, u);
    connect(w, &W::onUICancelLogin, this, &C::_onUICancelLogin, u);
    connect(w, &W::onUIGetSmsCode, this, &C::_onUIGetSmsCode, u);
    connect(w, &W::onUIGetLoginCode, this, &C::_onUIGetLoginCode, u);
    connect(w, &W::onUIVerifySmsCode, this, &C::_onUIVerifySmsCode, u);
    connect(w, &W::onUIVerifySmsCode_MutiIncorrectPassword, this, &C::_onUIVerifySmsCode_MutiIncorrectPassword, u);
    connect(w, &W::onUIVerifyEmailCode_MutiIncorrectPassword, this, &C::_onUIVerifyEmailCode_MutiIncorrectPassword, u);
    connect(w, &W::onUIGetEntList, this, &C::_onUIGetEntList, u);
    connect(w, &W::onUIEntSettingDone, this, &C::_onUIEntSettingDone, u);
    connect(w, &W::onUIRemoveAccountLoginInfo, this, &C::_onUIRemoveAccountLoginInfo, u);
    connect(w, &W::onUIGoBackToLoginTab, this, &C::_onUIGoBackToLoginTab, u);
    connect(w, &W::onOpenForgotPwd, this, &C::_onOpenForgotPwd, u);
    connect(w, &W::onAccountVerify, this, &C::_onAccountVerify, u);
    connect(w, &W::onGetVerifycode, this, &C::_onGetVerifycode, u);
    connect(w, &W::onVerifycodeCheck, this, &C::_onVerifycodeCheck, u);
    connect(w, &W::onPwdUpdate, this, &C::_onPwdUpdate, u);
    connect(w, &W::onUIAppQuit, this, &C::_onUIAppQuit, u);
}

void CWebLoginController::_alreadySignedIn()
{
    // The window may not exist yet, as during a reverse login at start; nothing is shown then.
    // Code 0 with a text is how this class sends its own notices to the page.
    if (m_loginWnd) {
        m_loginWnd->LoginRsp(0, tr("This ID is already signed in."));
    }
}

// --- the window's first request

void CWebLoginController::_tellAboutKeyring()
{
    // Without a keyring nothing is remembered: a restarted program would ask for a password the
    // user believes saved, so the page says why.
    const bool reachable = m_keyringAvailable ? m_keyringAvailable()
                                              : (!m_loginModel || m_loginModel->IsKeyringAvailable());
    // The answer comes from m_keyringAvailable if set, else from the model; having neither counts
    // as reachable, so no warning is given.
    if (!reachable && m_loginWnd) {
        ZLOG_WARNING << "the session's keyring cannot be reached";
        m_loginWnd->LoginRsp(0, tr("The system keyring cannot be reached: your password is not remembered "
                                   "and automatic sign-in is off."));
    }
}

void CWebLoginController::_onUIWndInitDone()
{
    // With nothing remembered, the page's first data waits for
    // _onGetTmpCloudDnsAddressFromFileSucc, which makes the LoginInit call instead.
    if (m_loginInfoList.isEmpty()) {
        m_loginModel->GetTmpCloudDnsAddressFromFile();
        return;
    }
    // The flag comes first because it may change buin to "1", and the next call passes buin to the
    // model.
    _updateCustomServerFlag();
    _setServerInfoFromRecord();
    bool autoSeen = false;
    // Leaves at most one account with automatic sign-in, the first in the list. Flags of true,
    // false, true become true, false, false; the third account still has rememberPassword set, so
    // its password stays remembered.
    for (LoginInfo& info : m_loginInfoList) {
        if (info.autoLogin) {
            info.rememberPassword = true;
            info.autoLogin = !autoSeen;
            autoSeen = true;
        }
    }
    m_loginWnd->LoginInit(m_loginInfoList);
    _tellAboutKeyring();
}

void CWebLoginController::_onGetTmpCloudDnsAddressFromFileSucc(const QString& outerHost, const QString& innerHost,
                                                               int32_t port, int32_t buin)
{
    m_loginInfo.buin = QString::number(buin);
    m_loginInfo.outerHost = outerHost;
    m_loginInfo.innerHost = innerHost;
    m_loginInfo.port = port;
    _updateCustomServerFlag();
    // The record and the flag above are updated even when the window is gone; only the page's data
    // is skipped.
    if (!m_loginWnd) {
        return;
    }
    // The page gets a record only if it names a server. No host and buin 0 give an empty list,
    // while buin 12345 without a host gives a list of one.
    if ((HasHost(m_loginInfo) && port != 0) || IntOf(m_loginInfo.buin) > 0) {
        _setServerInfoFromRecord();
        m_loginWnd->LoginInit(LoginInfoList{m_loginInfo});
        _tellAboutKeyring();
    } else {
        m_loginWnd->LoginInit(LoginInfoList{});
        _tellAboutKeyring();
    }
}

// --- account and password

void CWebLoginController::_onUILoginWithAccountPwd(const LoginInfo& request)
{
    _signInAsked();
    if (!m_loginModel->HasBeenLoggined(request)) {
        _alreadySignedIn();
        return;
    }
    // Looks for an authed record with the same kind of server, number and account. The record's
    // kind is worked out by IsCustom and not read from its serverType, so the request must use the
    // same two words, "custom" and "cloud".
    const QString requestType = request.serverType;
    const LoginInfo* found = nullptr;
    for (const LoginInfo& info : m_loginInfoList) {
        const QString type = IsCustom(info) ? QStringLiteral("custom") : QStringLiteral("cloud");
        if (type == requestType && info.buin == request.buin && info.account == request.account && info.isAuthed) {
            found = &info;
            break;
        }
    }
    // An empty password for a known account means the stored sign-in is to be used. A typed
    // password goes the full way below, even if the account is known.
    if (found && request.password.isEmpty()) {
        _reloginByGid(found->gid, request);
        return;
    }
    ZLOG_INFO << "login start:" << request.account;
    // The model must have the new server before the login request below uses it.
    _applyServerSetting(request);
    m_loginInfo.loginType = 0;
    m_loginModel->LoginWithAccountPwd(request.account, IntOf(request.buin), request.password, request.autoLogin,
                                      request.rememberPassword);
}

void CWebLoginController::_reloginByGid(qint64 gid, const LoginInfo& request)
{
    for (const LoginInfo& info : m_loginInfoList) {
        if (info.gid == gid && info.buin == request.buin && info.account == request.account) {
            // The whole record is taken over, so the sign-in goes to the server remembered with
            // the account and not to the one in the request. Flag before server info, as buin may
            // change to "1".
            m_loginInfo = info;
            _updateCustomServerFlag();
            _setServerInfoFromRecord();
            // Set before the call, so that a failure reported during it is already known as a
            // relogin in _onLoginFailed.
            m_relogin = true;
            m_loginModel->Relogin(request.buin, gid, request.autoLogin, request.rememberPassword);
            return;
        }
    }
    // Without a match no request is sent and the model's server is unchanged.
    ZLOG_INFO << "not find loginInfo. gid:" << gid;
}

// --- mobile number

void CWebLoginController::_onUIGetEntList(const QString& mobile)
{
    if (!mobile.isEmpty()) {
        m_loginModel->FetchEnterpriseInfo(mobile, false);
    }
}

void CWebLoginController::_onFetchEnterpriseInfoSucceed(const CEntAccountList& list)
{
    // Each lookup decides for its own number.
    m_multiEnterprise = list.size() > 1;
    if (m_loginWnd) {
        m_loginWnd->GetEntListRsp(0, QString(), EntListJson(list));
    }
}

void CWebLoginController::_onFetchEnterpriseInfoFailed(int32_t errCode, const QString& errMsg)
{
    m_multiEnterprise = false;
    // A failure is answered as one, so the page shows the text instead of going on.
    if (m_loginWnd) {
        // 0 is the code of a successful answer, so a failure that carries 0 is passed on as 1.
        m_loginWnd->GetEntListRsp(errCode != 0 ? errCode : 1, errMsg, QJsonArray());
    }
}

void CWebLoginController::_onUIGetSmsCode(const QString& mobile)
{
    if (mobile.isEmpty()) {
        return;
    }
    // The code is requested from the server in m_loginInfo, so an unfinished server setting is
    // answered with a notice instead of a request.
    if (_isServerInfoComplete()) {
        m_loginModel->SendSmsCode(mobile, IntOf(m_loginInfo.buin), m_loginInfo.autoLogin);
    } else if (m_loginWnd) {
        m_loginWnd->LoginRsp(0, tr("Failed to get verification code, please fill in the server address first."));
    }
}

void CWebLoginController::_onSendSmsCodeSucc(int32_t, int32_t)
{
    if (m_loginWnd) {
        m_loginWnd->SendSmsCodeRsp(0, QString());
    }
}

void CWebLoginController::_onSendSmsCodeFailed(const QString&)
{
    if (m_loginWnd) {
        m_loginWnd->SendSmsCodeRsp(1, tr("Failed to get verification code!"));
    }
}

void CWebLoginController::_onUIVerifySmsCode(const QString& smsCode, bool autoLogin)
{
    _signInAsked();
    // With several enterprises the code is only verified now and kept, because the user has yet to
    // choose an account; _onUILoginWithSmsCode uses it afterwards. With one or none, the code
    // signs in directly.
    if (m_multiEnterprise) {
        m_smsCode = smsCode;
        m_loginModel->VerifySmsCode(smsCode);
    } else {
        m_loginModel->LoginWithMobile(smsCode, autoLogin);
    }
}

void CWebLoginController::_onVerifySmsCodeSucc()
{
    // For several enterprises this only lets the page go on to choosing. m_multiEnterprise is read
    // again here, so the latest lookup decides and not the one in force when the code was sent.
    if (m_multiEnterprise) {
        if (m_loginWnd) {
            m_loginWnd->VerifiSmsCodeRsp(0, QString());
        }
    } else {
        m_loginModel->LoginWithMobile(m_smsCode, m_loginInfo.autoLogin);
    }
}

void CWebLoginController::_onVerifySmsCodeFailed(const QString& errMsg)
{
    if (m_loginWnd) {
        m_loginWnd->VerifiSmsCodeRsp(1, errMsg);
    }
}

void CWebLoginController::_onUILoginWithSmsCode(const LoginInfo& request)
{
    _signInAsked();
    if (!m_loginModel->HasBeenLoggined(request)) {
        _alreadySignedIn();
        return;
    }
    // The chosen account replaces the whole record, server fields included, and later steps read
    // it from there.
    m_loginInfo = request;
    if (m_multiEnterprise) {
        m_loginModel->LoginWithSmsCode(m_smsCode, request.account, request.password, request.autoLogin);
    } else {
        m_loginModel->LoginWithMobile(m_smsCode, request.autoLogin);
    }
}

// --- unlock after repeated wrong passwords

void CWebLoginController::_onUIGetLoginCode(const QString& email, const QString& mobile, const QString& account)
{
    // An email address or a mobile number is enough; with neither there is nowhere to send a code.
    if (mobile.isEmpty() && email.isEmpty()) {
        return;
    }
    if (_isServerInfoComplete()) {
        m_loginModel->SendLoginCode(IntOf(m_loginInfo.buin), email, mobile, account);
    } else if (m_loginWnd) {
        m_loginWnd->LoginRsp(0, tr("Failed to get verification code, please fill in the server address first."));
    }
}

void CWebLoginController::_onSendLoginCodeSucc(int32_t, int32_t)
{
    if (m_loginWnd) {
        m_loginWnd->SendLoginCodeRsp(0, QString());
    }
}

void CWebLoginController::_onSendLoginCodeFailed(const QString&)
{
    if (m_loginWnd) {
        m_loginWnd->SendLoginCodeRsp(1, tr("Failed to get verification code!"));
    }
}

void CWebLoginController::_onUIVerifySmsCode_MutiIncorrectPassword(const QString& smsCode)
{
    _signInAsked();
    // The unlock code also signs in, with automatic sign-in off. The email variant below does the
    // same.
    m_loginModel->LoginWithMobile(smsCode, false);
}

void CWebLoginController::_onUIVerifyEmailCode_MutiIncorrectPassword(const QString& code)
{
    _signInAsked();
    m_loginModel->LoginWithEmail(code, false);
}

// --- QR code

void CWebLoginController::_onUIGetQrCode()
{
    // Starts a chain that runs through the model's signals: the uuid arrives and is used to
    // connect to the QR server, the picture's path arrives and is sent to the page, then a scan
    // and a confirmation follow.
    m_qrcodeModel->GetQrCode(true);
}

void CWebLoginController::_onGetQrCodeUuidSucc(const QString& uuid)
{
    m_qrcodeModel->ConnectQrCodeServer(uuid);
}

void CWebLoginController::_onGetQrCodeFilePathSucc(const QString& filePath)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded again in memory as PNG, whatever format the file has, and reaches the
    // page as base64 text instead of a path.
    QImage(filePath).save(&buffer, "PNG");
    if (m_loginWnd) {
        m_loginWnd->SetQrCodeImage(0, QString::fromLatin1(bytes.toBase64()));
    }
}

void CWebLoginController::_onQrScan(int32_t, qint64 gid, const QString& chsName, int32_t gender)
{
    QString picture = GetUserAvatarDir(m_loginInfo.buin, m_loginInfo.gid, m_loginInfo.account) + QLatin1Char('/') +
                      QString::number(gid);
    // The picture file is named by the scanning user's gid, in the avatar directory of the current
    // record. If it is missing, a built-in picture is used: 200_001 for gender 0, 200_004 for any
    // other value.
    if (!QFileInfo::exists(picture)) {
        picture = gender != 0 ? QStringLiteral(":/common_res/200_004.png") : QStringLiteral(":/common_res/200_001.png");
    }
    if (m_loginWnd) {
        m_loginWnd->QrcodeScanCallback(gid, chsName, gender, QString(), QString(),
                                       ClientUtils::ImageToBase64Png(picture));
    }
}

void CWebLoginController::_onQrConfirm(int32_t action)
{
    if (!m_loginWnd) {
        return;
    }
    // Confirming does not sign in yet: the page is told, and the request goes out in
    // _onUILoginWithQrCode. Any action other than 1 is a refusal, and a new code is fetched at
    // once so that the page has one to show.
    if (action == 1) {
        m_loginInfo.loginType = 6;
        // Given up before the model is asked about the account on the next line.
        m_loginModel->ReleaseLoginGuard();
        if (m_loginModel->HasBeenLoggined(m_loginInfo)) {
            m_loginWnd->QrcodeScanAcceptCallback();
        } else {
            _alreadySignedIn();
        }
    } else {
        m_qrcodeModel->GetQrCode(false);
        m_loginWnd->QrcodeScanRejectCallback();
    }
}

void CWebLoginController::_onUILoginWithQrCode(bool autoLogin)
{
    _signInAsked();
    m_loginModel->LoginWithQrCode(autoLogin);
}

// --- other requests

void CWebLoginController::_onUICancelLogin()
{
    // Cleared so that a failure arriving after the cancel is not reported as a failed automatic
    // sign-in.
    m_relogin = false;
    m_loginModel->ReleaseLoginGuard();
    m_loginModel->CancelLogin();
}

void CWebLoginController::_onUIGoBackToLoginTab()
{
    if (m_loginWnd) {
        m_loginWnd->GoBackToLoginTab();
    }
}

void CWebLoginController::_onUIEntSettingDone(const LoginInfo& request)
{
    // Has to run before _applyServerSetting overwrites the old server in m_loginInfo. If the port
    // goes from 8080 to 8081, say, the account's record loses isAuthed; _onUILoginWithAccountPwd
    // then no longer finds it, and an empty password cannot lead to a relogin. A change of buin
    // alone does not count.
    if (m_loginInfo.isAuthed && (request.innerHost != m_loginInfo.innerHost ||
                                 request.outerHost != m_loginInfo.outerHost || request.port != m_loginInfo.port)) {
        for (LoginInfo& info : m_loginInfoList) {
            if (info.gid == request.gid && info.account == request.account) {
                info.isAuthed = false;
                break;
            }
        }
    }
    _applyServerSetting(request);
}

void CWebLoginController::_onUIRemoveAccountLoginInfo(const QString& buin, qint64 gid, const QString& account)
{
    const auto answer = CCustomMessageBox::showQuestion(m_loginWnd, QObject::tr("Velmo Tip"),
                                                        tr("Are you sure to delete this account from the list?"),
                                                        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    for (int i = 0; i < m_loginInfoList.size(); ++i) {
        const LoginInfo& info = m_loginInfoList.at(i);
        // All three must match, as one account name can appear under several enterprises.
        if (info.gid == gid && info.buin == buin && info.account == account) {
            m_loginModel->RemoveAccountLoginInfo(gid);
            m_loginInfoList.remove(i);
            // Tested again after the question, during which the window may have closed. The loop
            // ends here because the removal makes both info and the index out of date.
            if (m_loginWnd) {
                m_loginWnd->RemoveAccountLoginInfoCallback(buin, gid, account);
            }
            return;
        }
    }
}

// --- forgot password

void CWebLoginController::_onOpenForgotPwd()
{
    // Without a server nothing can be asked: the true reason, not a network error.
    if (!_isServerInfoComplete()) {
        CCustomMessageBox::showInformation(m_loginWnd, tr("Tip"),
                                           tr("No server is set yet. Please set the server address first."));
        return;
    }
    // The permission arrives later. By then the controller may be deleted, or the window closed by
    // a successful login, so both are tested through guarded pointers before use.
    QPointer<CWebLoginController> self(this);
    m_loginModel->GetOpenForgotPwdPermission().then([self](E_FORGOT_PWD_PERMISSION permission) {
        if (!self || !self->m_loginWnd) {
            return;
        }
        WebLoginWnd* w = self->m_loginWnd;
        switch (permission) {
        case FORGOT_PWD_ALLOWED:
            w->OpenForgotPwdRsp_ForgotPwd();
            break;
        case FORGOT_PWD_SERVER_TOO_OLD:
            CCustomMessageBox::showInformation(w, tr("Tip"),
                                               tr("The server version is too low and the forgot password function "
                                                  "cannot be used, please contact the administrator"));
            break;
        case FORGOT_PWD_DISABLED:
            CCustomMessageBox::showInformation(
                w, tr("Tip"), tr("If the forgotten password feature is not enabled, please contact the administrator"));
            break;
        // Any other value is treated as a failed request.
        default:
            CCustomMessageBox::showError(w, tr("Tip"), tr("Network error!"));
            break;
        }
    });
}

namespace {

// The four forgot-password steps differ only in the window method that takes the answer, so that
// method is passed in as a member pointer. The JSON goes to the page unchanged, and an answer that
// comes after the window is deleted is dropped.
template <class Answer>
void AnswerForgotStep(QtPromise::QPromise<QString> promise, QPointer<WebLoginWnd> wnd, Answer answer)
{
    promise.then([wnd, answer](const QString& json) {
        if (wnd) {
            (wnd.data()->*answer)(json);
        }
    });
}

} // namespace

void CWebLoginController::_onAccountVerify(const QString& json)
{
    AnswerForgotStep(m_loginModel->GetAccountVerifyResult(json), m_loginWnd, &WebLoginWnd::AccountVerifyRsp_ForgotPwd);
}

void CWebLoginController::_onGetVerifycode(const QString& json)
{
    AnswerForgotStep(m_loginModel->GetVerifycodeRsp(json), m_loginWnd, &WebLoginWnd::GetVerifycodeRsp_ForgotPwd);
}

void CWebLoginController::_onVerifycodeCheck(const QString& json)
{
    AnswerForgotStep(m_loginModel->GetVerifycodeCheckRsp(json), m_loginWnd,
                     &WebLoginWnd::VerifycodeCheckRsp_ForgotPwd);
}

void CWebLoginController::_onPwdUpdate(const QString& json)
{
    AnswerForgotStep(m_loginModel->GetPwdUpdateRsp(json), m_loginWnd, &WebLoginWnd::PwdUpdateRsp_ForgotPwd);
}

// --- results

void CWebLoginController::_onLoginFailed(int32_t errorCode, const QString& errorMessage, const QString& relateData)
{
    // Read and cleared in one step, so the flag describes this failure alone and not the next one,
    // whichever way the method returns.
    const bool relogin = std::exchange(m_relogin, false);
    // Two cases have no window: the user closed it while connecting, which ends the program, or a
    // reverse login failed before one was made, which opens it now to show the error.
    if (!m_loginWnd) {
        if (m_quitOnFailure) {
            // The user closed the window while connecting; nothing is left to show.
            ZLOG_INFO << "login failed with the login window closed, code:" << errorCode;
            _quit();
            return;
        }
        _initLoginWnd();
    }
    // For these two codes the page gets the number alone; the server's text is left out.
    if (errorCode == 315 || errorCode == 316) {
        m_loginWnd->LoginRsp(errorCode, QString());
        return;
    }
    // Opens the page's unlock step, which needs relateData and not the message. It ends in one of
    // the two _MutiIncorrectPassword slots.
    if (errorCode == 322) {
        m_loginWnd->LoginRsp_MutiIncorrectPassword(relateData);
        return;
    }
    // The stored credentials were refused without a word (the server answers a relogin so): the
    // page would only clear the password.
    const QString shown = relogin && errorMessage.isEmpty()
                              ? tr("Automatic sign-in failed, please sign in again.")
                              : errorMessage;
    // A relogin with an empty message shows the text above; a typed attempt with an empty message
    // stays empty. Codes 311 and 317 are answered here too, before their extra step: a request for
    // an SMS code, or opening a page.
    m_loginWnd->LoginRsp(errorCode, shown);
    if (errorCode == 311) {
        m_loginModel->RequestSmsCode();
    } else if (errorCode == 317) {
        _showOpenUrlWnd(relateData);
    }
}

void CWebLoginController::_showOpenUrlWnd(const QString& relateData)
{
    // Text that is not a JSON object gives an empty object, so it ends at the same warning as a
    // missing url. The caller has made sure that the window exists.
    const QJsonObject obj = QJsonDocument::fromJson(relateData.toUtf8()).object();
    const QString url = obj.value(QStringLiteral("url")).toString();
    if (url.isEmpty()) {
        ZLOG_WARNING << "open url is empty";
        return;
    }
    // The model turns the server's value into the full address; an empty result opens nothing.
    const QString full = m_loginModel->GetOpenUrl(url);
    if (!full.isEmpty()) {
        m_loginWnd->ShowChangePwdWnd(QUrl(full));
    }
}

void CWebLoginController::_onLoginSucc(qint64)
{
    m_relogin = false;
    // Cleared so that a later failure, after this sign-in, does not end the program because of a
    // window closed earlier.
    m_quitOnFailure = false;
    m_loginInfo.password.clear();
    // The guarded pointer becomes null with this, which is what the other slots test before they
    // answer the page.
    delete m_loginWnd.data();
}

void CWebLoginController::_onUIAppQuit(bool connecting)
{
    if (!connecting) {
        _quit();
        return;
    }
    // The program stays up until the pending sign-in ends: _onLoginSucc clears the flag and goes
    // on, while _onLoginFailed quits if the window is gone by then.
    m_quitOnFailure = true;
}
