// Opening enterprise apps: by id from the app-manager page, menus, chat and search, or by a ready
// address from document and link messages.

#include "ent_app_mgr_sub_controller.h"

#include "data/json_read.h"

#include "web_app_support.h"
#include "web_view_containter.h"

#include "address_secrets.h"

#include "client_utils/gui/link_helpers.h"
#include "client_utils/gui/remote_assistance.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/url_token.h"
#include "custom_message_box.h"
#include "model/app_model.h"
#include "model/login_info.h"
#include "model/session_model.h"
#include "model/workspace_model.h"
#include "platform/app_paths.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebChannel>
#include <QWebEngineProfile>

namespace {

const QStringList kAssistantPrefixes = {QStringLiteral("sysDailyReportAssistant"),
                                        QStringLiteral("sysAnnounceAssistant"), QStringLiteral("sysDocAssistant")};

// Matching is by prefix and case-sensitive, so an id that carries a suffix, such as
// sysDocAssistant_7, counts as an assistant too.
bool isAssistant(const QString& appId)
{
    for (const QString& prefix : kAssistantPrefixes) {
        if (appId.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

// The result points into the vector passed in, so it is valid only as long as that vector lives
// and stays unchanged; callers that go on asynchronously must copy the record first. With
// duplicate ids the first entry wins, and an unknown id gives nullptr.
const EntAppInfo* findApp(const std::vector<EntAppInfo>& apps, const QString& appId)
{
    for (const EntAppInfo& app : apps) {
        if (app.appId == appId) {
            return &app;
        }
    }
    return nullptr;
}

// The token goes only into https addresses of the enterprise.
QString withToken(const QString& url, const QString& encodedToken)
{
    // An outside address still goes through AppendTokenToAppUrl, but with an empty token, so both
    // kinds are built by the same helper and the real token is not handed over for a foreign host.
    if (!WebAppSupport::IsEnterpriseUrl(QUrl(url))) {
        return AppendTokenToAppUrl(url, QString());
    }
    return AppendTokenToAppUrl(url, encodedToken);
}

} // namespace

// --- rules

CEntAppMgrSubController::OpenAction CEntAppMgrSubController::DecideOpenEntAppSess(const EntAppInfo& app)
{
    // The id is tested before the type, so remote assistance starts whatever appType the record
    // carries.
    if (app.appId == kRemoteAppId) {
        return OpenAction::RemoteAssistance;
    }
    switch (app.appType) {
    case 1:
        // The missing address is tested before openType. A type 1 record with openType 0 and no
        // url therefore ends as NoUrl and not as an empty address in the system browser.
        if (app.url.isEmpty()) {
            return OpenAction::NoUrl;
        }
        // Only openType 0 leaves the client; every other value, for example 1 or 5, becomes a
        // popup window.
        return app.openType == 0 ? OpenAction::SystemBrowser : OpenAction::PopWnd;
    case 2:
        return OpenAction::AppSession;
    case 11:
        return OpenAction::WorkbenchTab;
    default:
        return OpenAction::Nothing;
    }
}

// Chooses how a ready address opens, without side effects. The app may be null: the document
// assistant is decided before the record is looked at, and _openEntAppSess relies on that by
// passing nullptr for it. openMode matters only for that assistant. With mode 1 an address
// containing fixsize= gives FixedWebWindow and one without it BrowserWindow, while mode 2 gives
// SystemBrowser in both cases.
CEntAppMgrSubController::OpenAction CEntAppMgrSubController::DecideOpenEntAppUrl(const QString& appId,
                                                                                   const QString& url,
                                                                                   const EntAppInfo* app, int openMode)
{
    if (appId == kDocAssistant) {
        if (openMode == 2) {
            return OpenAction::SystemBrowser;
        }
        return url.contains(QLatin1String("fixsize=")) ? OpenAction::FixedWebWindow : OpenAction::BrowserWindow;
    }
    if (!app) {
        return OpenAction::Nothing;
    }
    // For types 1 and 11 the record's openType is not consulted: assistants go to a workbench tab,
    // all others to a window of their own.
    if (app->appType == 1 || app->appType == 11) {
        return isAssistant(appId) ? OpenAction::WorkbenchTab : OpenAction::WebWindow;
    }
    // Reached only for the remaining types; a meeting address goes to the workbench tab even when
    // openType is 0 and would otherwise send it to the system browser.
    if (url.contains(QLatin1String("/velmo_meeting/"))) {
        return OpenAction::WorkbenchTab;
    }
    switch (app->openType) {
    case 0:
        return OpenAction::SystemBrowser;
    case 1:
        return OpenAction::WebWindow;
    default:
        return OpenAction::Nothing;
    }
}

// Both values travel as Base64 of their UTF-8 bytes, so a name with spaces or non-Latin letters
// stays one plain ASCII argument. A gid of 42 becomes the text 42 and then NDI=. The signalling
// arguments follow unchanged after these four entries.
QStringList CEntAppMgrSubController::RemoteAssistanceArgs(const QString& userName, qint64 gid,
                                                          const QStringList& signalArgs)
{
    QStringList args{QStringLiteral("--userName"), QString::fromLatin1(userName.toUtf8().toBase64()),
                     QStringLiteral("--userId"), QString::fromLatin1(QString::number(gid).toUtf8().toBase64())};
    return args + signalArgs;
}

// Returns false only when the outer text is not valid JSON, and then leaves info untouched.
// Missing fields or a missing appInfo object still give true, with empty strings, zeros and false
// values, so callers have to check appId themselves.
bool CEntAppMgrSubController::_parseNewEntAppInfo(const QString& json, EntAppInfo& info)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        ZLOG_ERROR << "parser app params json error";
        return false;
    }
    const QJsonObject app = doc.object().value(QStringLiteral("appInfo")).toObject();
    const QString param = app.value(QStringLiteral("param")).toString();
    // The param field is itself a JSON object packed in Base64, and the address and popup geometry
    // come from inside it. If it cannot be decoded the object is empty, which leaves url empty and
    // the numbers at 0 without an error.
    const QJsonObject params = QJsonDocument::fromJson(QByteArray::fromBase64(param.toLatin1())).object();
    info.appId = app.value(QStringLiteral("appId")).toString();
    info.appName = JsonText(app.value(QStringLiteral("appName")));
    info.appType = app.value(QStringLiteral("appType")).toInt();
    info.edit = app.value(QStringLiteral("edit")).toBool();
    info.enable = app.value(QStringLiteral("enable")).toBool();
    info.isSso = app.value(QStringLiteral("isSso")).toBool();
    info.isSysApp = app.value(QStringLiteral("isSysApp")).toBool();
    info.intro = JsonText(app.value(QStringLiteral("intro")), ClientUtils::OutsideField::Text);
    info.param = param;
    info.url = params.value(QStringLiteral("url")).toString();
    info.openType = params.value(QStringLiteral("openType")).toInt();
    info.popWidth = params.value(QStringLiteral("popWidth")).toInt();
    info.popHeight = params.value(QStringLiteral("popHeight")).toInt();
    info.popPosition = params.value(QStringLiteral("popPosition")).toInt();
    info.popDuration = params.value(QStringLiteral("popDuration")).toInt();
    return true;
}

// --- operations

void CEntAppMgrSubController::OpenEntApp()
{
    if (!m_workspaceModel) {
        return;
    }
    // The answer may come after this controller is gone. The QPointer then reads null and the
    // callback does nothing; the other requests in these methods guard themselves in the same way.
    QPointer<CEntAppMgrSubController> self(this);
    m_workspaceModel->GetEntServerInfoWithToken().then([self](const std::pair<QString, int>& answer) {
        if (self && !answer.first.isEmpty()) {
            self->_openUrl(QUrl(answer.first));
        }
    });
}

// Opens an app by its id alone: the list is fetched, the matching record is copied out and handed
// to _openEntAppRecord. The JSON from the page has no influence on what is opened.
void CEntAppMgrSubController::OpenEntAppSess(const QString& appId, const QString& newAppJson, bool mayOpenOutside,
                                             QWidget* where)
{
    if (!m_workspaceModel) {
        return;
    }
    if (!newAppJson.isEmpty()) {
        // A page's description of an app is never registered: app records come from the server.
        EntAppInfo described;
        // Parsing serves only to log a mismatch between the described id and the requested one.
        // Opening goes on with appId in either case, also when the JSON is broken.
        if (_parseNewEntAppInfo(newAppJson, described) && !described.appId.isEmpty() && described.appId != appId) {
            ZLOG_WARNING << "the page describes another app than it opens: " << described.appId;
        }
    }
    QPointer<CEntAppMgrSubController> self(this);
    // The widget can be destroyed while the list is on its way, so it is tracked by a QPointer and
    // not captured as a raw pointer.
    const QPointer<QWidget> place(where);
    m_workspaceModel->GetEntAppInfoList()
        .then([self, appId, mayOpenOutside, place](const std::vector<EntAppInfo>& apps) {
            if (!self) {
                return;
            }
            // An id that is not in the list leaves this record at its defaults. Its empty id is
            // what later makes the message say that the app is not available to the user. It also
            // means that remote assistance starts only if its app is in the list.
            EntAppInfo app;
            if (const EntAppInfo* found = findApp(apps, appId)) {
                app = *found;
            }
            self->_openEntAppRecord(app, mayOpenOutside, place);
        })
        .fail([self, appId] {
            ZLOG_ERROR << "GetEntAppInfoList fail, appId:" << appId;
            if (self) {
                self->_tell(tr("The app could not be opened: the list of apps could not be read"));
            }
        });
}

// Carries out what DecideOpenEntAppSess chose for a record. m_workspaceModel is used here without
// a null check, so the caller must have tested it, as OpenEntAppSess does.
void CEntAppMgrSubController::_openEntAppRecord(const EntAppInfo& app, bool mayOpenOutside, QWidget* where)
{
    QPointer<CEntAppMgrSubController> self(this);
    const QPointer<QWidget> place(where);
    const OpenAction action = DecideOpenEntAppSess(app);
    // The restriction covers only the desktop's browser. Without a user action a type 1 app with
    // openType 0 stops here, while popups, sessions and workbench tabs still open.
    if (action == OpenAction::SystemBrowser && !mayOpenOutside) {
        ZLOG_WARNING << "app " << app.appId << " not opened in the desktop's browser: the user did not act on the page";
        return;
    }
    switch (action) {
    case OpenAction::RemoteAssistance:
        _startRemoteAssistance();
        return;
    case OpenAction::NoUrl:
    case OpenAction::SystemBrowser:
    case OpenAction::PopWnd:
        // These three actions share one token request. The record is captured by value, because
        // the list it came from no longer exists when the answer arrives.
        m_workspaceModel->GetEntIdentifyToken().then([self, app, action, place](const std::pair<bool, QString>& token) {
            if (!self) {
                return;
            }
            if (!token.first) {
                ZLOG_ERROR << "GetEntIdentifyToken fail.";
                self->_tell(tr("The app could not be opened: the server gave no sign-in token"));
                return;
            }
            if (action == OpenAction::NoUrl) {
                ZLOG_INFO << "WebApp without url, appId:" << app.appId;
                self->_tell(tr("\"%1\" has no address to open; your administrator can set one up")
                                .arg(app.appName.isEmpty() ? app.appId : app.appName));
                return;
            }
            const QString url = withToken(app.url, token.second);
            if (action == OpenAction::SystemBrowser) {
                self->_openUrl(QUrl(url), place);
                return;
            }
            ZLOG_INFO << "AppId:" << app.appId << ", openType:" << app.openType
                      << ", url:" << WebAppSupport::LogForm(QUrl(app.url));
            EntAppWebpageWndInfo info;
            // One fresh id serves as both request id and notice id, so the popup can be found by
            // either and two openings of the same app do not collide.
            info.reqId = ClientUtils::CreateUuid();
            info.noticeId = info.reqId;
            info.url = url;
            info.tip = app.appName;
            info.title = app.appName;
            info.duration = app.popDuration;
            info.position = app.popPosition;
            info.width = app.popWidth;
            info.height = app.popHeight;
            self->_onPopWndNotice(info, false);
        });
        return;
    case OpenAction::AppSession:
        if (m_sessionModel) {
            m_sessionModel->CreateAppSession(app.appId, false);
        }
        return;
    // The address of a workbench tab is requested from the server for this id; the url field of
    // the record is not used on this path.
    case OpenAction::WorkbenchTab:
        m_workspaceModel->GetCEntAppUrl(app.appId).then([self, app](const std::pair<bool, QString>& answer) {
            if (!self) {
                return;
            }
            if (!answer.first) {
                ZLOG_ERROR << "GetCEntAppUrl fail.";
                self->_tell(tr("The app could not be opened: the server gave no address for it"));
                return;
            }
            self->_openTypeElevenTab(app, answer.second);
        });
        return;
    default:
        // The server knows no such app for this user, or one of a kind the client cannot open.
        ZLOG_WARNING << "app not opened, appId:" << app.appId << " type:" << app.appType;
        _tell(app.appId.isEmpty() ? tr("This app is not available to you")
                                  : tr("\"%1\" cannot be opened in this client").arg(app.appName));
        return;
    }
}

void CEntAppMgrSubController::_openTypeElevenTab(const EntAppInfo& app, const QString& url)
{
    // The workspace page is brought to the front before the browser window is looked up, so the
    // user lands there even if no window or tab is found afterwards.
    if (m_mainWnd) {
        m_mainWnd->SwitchToWorkspaceTab();
    }
    const QString name = _workbenchWindowName();
    BrowserWndCtr* browsers = WebBrowserInstance::GetInstance();
    BrowserWindow* window = browsers->getWindowByName(name);
    if (!window) {
        ZLOG_ERROR << "no browser window " << name << " for app " << app.appId;
        return;
    }
    WebTab* tab = _addChannelTab(window, name, url, app.appId);
    if (!tab) {
        return;
    }
    // A page outside the enterprise has no channel to carry it.
    if (QWebChannel* channel = tab->webView()->page()->webChannel()) {
        // System apps run without the navigation bar: isSysApp true sets the property to false,
        // and false sets it to true.
        channel->setProperty("isShowNavigationBar", !app.isSysApp);
    }
    if (app.appId == kNetdisk) {
        tab->setWebTabCanCloseInstance(false);
    }
    QPointer<WebTab> guard(tab);
    // The direct connection runs the close handler before the signal's emit returns. With this
    // controller as context the connection ends when the controller is destroyed, and the guard
    // covers the tab going first.
    connect(
        tab, &WebTab::tabShouldBeClose, this, [this, guard](int) { _onTypeElevenTabClose(guard); }, Qt::DirectConnection);
}

// Decides whether a tab may close. A tab with no file requests of its own closes at once;
// otherwise the user is asked, and a refusal leaves both the tab and its transfers as they are.
void CEntAppMgrSubController::_onTypeElevenTabClose(QPointer<WebTab> tab)
{
    if (!tab) {
        return;
    }
    // Only the ids are kept, not iterators or references, so nothing here points into
    // m_mapProxyFileReq while the question is open or while CancelProxyFileReq runs.
    QStringList own;
    for (const auto& [reqId, req] : m_mapProxyFileReq) {
        // A requester whose target is already gone reads null and is skipped, so it cannot be
        // counted as belonging to this tab.
        if (req.requester.target && req.requester.target.data() == tab.data()) {
            own << reqId;
        }
    }
    if (!own.isEmpty()) {
        const QString title = tr("Tip");
        const QString text = tr("Closing the window will terminate the file transmission,proceed?");
        bool proceed = false;
        if (m_hooks.askQuestion) {
            proceed = m_hooks.askQuestion(tab->window(), title, text);
        } else {
            proceed = CCustomMessageBox::showQuestion(tab->window(), title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                                      QMessageBox::NoButton)
                == QMessageBox::Ok;
        }
        // The tab is tested again because it can be destroyed while the question waits for an
        // answer.
        if (!proceed || !tab) {
            return;
        }
        // The requests are cancelled while the tab still exists, and only then is it closed.
        for (const QString& reqId : own) {
            CancelProxyFileReq(reqId);
        }
    }
    tab->closeTab();
    ZLOG_INFO << "go to close windows";
}

void CEntAppMgrSubController::_startRemoteAssistance()
{
    QPointer<CEntAppMgrSubController> self(this);
    m_workspaceModel->GetRAsignalServerInfo().then([self](const std::pair<QStringList, QStringList>& signalling) {
        if (!self) {
            return;
        }
        // Name and gid are taken independently: each comes from its hook if one is set and from
        // AppModel otherwise. Without a hook the Chinese name is preferred and the account stands
        // in when that is empty.
        QString name;
        qint64 gid = 0;
        if (self->m_hooks.userName) {
            name = self->m_hooks.userName();
        } else {
            const LoginInfo login = AppModel::GetInstance()->GetLoginInfo();
            name = login.chsName.isEmpty() ? login.account : login.chsName;
        }
        gid = self->m_hooks.userGid ? self->m_hooks.userGid() : AppModel::GetInstance()->GetGid();
        const QStringList args = RemoteAssistanceArgs(name, gid, signalling.first);
        if (self->m_hooks.startRemoteAssistance) {
            self->m_hooks.startRemoteAssistance(args);
        } else {
            ClientUtils::StartRomoteAssistance(args, self.data());
        }
    });
}

// Here the server builds the complete address from the id and params, so it is passed on as
// received and no token is appended, unlike in OpenEntAppSessContent.
void CEntAppMgrSubController::OpenEntAppSessContent2(const QString& appId, const QString& params)
{
    if (!m_workspaceModel) {
        return;
    }
    QPointer<CEntAppMgrSubController> self(this);
    m_workspaceModel->GetCEntAppUrlWithParams(appId, params)
        .then([self, appId](const std::pair<bool, QString>& answer) {
            if (!self) {
                return;
            }
            if (!answer.first) {
                ZLOG_ERROR << "m_workspaceModel->GetCEntAppUrlWithParams fail.";
                self->_tell(tr("The app could not be opened: the server gave no address for it"));
                return;
            }
            self->_openEntAppSess(appId, answer.second, 1);
        })
        .fail([] { ZLOG_ERROR << "m_workspaceModel->GetCEntAppUrlWithParams fail."; });
}

void CEntAppMgrSubController::OpenEntAppSessContent(const QString& appId, const QString& url, const QString&)
{
    if (url.isEmpty()) {
        ZLOG_INFO << "appid :" << appId << " url are empty !!!!";
        _tell(tr("The link has no address to open"));
        return;
    }
    if (!m_workspaceModel) {
        return;
    }
    // An address from a message that leads outside the enterprise opens without the token.
    if (!WebAppSupport::IsEnterpriseUrl(QUrl(url))) {
        ZLOG_INFO << "AppId:" << appId << ", url outside the enterprise, no token: " << WebAppSupport::LogForm(QUrl(url));
        _openEntAppSess(appId, AppendTokenToAppUrl(url, QString()), 1);
        return;
    }
    ZLOG_INFO << "Start get identify token, appId:" << appId;
    QPointer<CEntAppMgrSubController> self(this);
    m_workspaceModel->GetEntIdentifyToken()
        .then([self, appId, url](const std::pair<bool, QString>& token) {
            if (!self) {
                return;
            }
            if (!token.first) {
                ZLOG_ERROR << "m_workspaceModel->GetEntIdentifyToken fail.";
                self->_tell(tr("The app could not be opened: the server gave no sign-in token"));
                return;
            }
            ZLOG_INFO << "AppId:" << appId << ", url:" << WebAppSupport::LogForm(QUrl(url));
            // The token is encoded before it is joined to the address, since a raw & or # inside
            // it would cut the value short.
            const QString urlWithToken =
                AppendTokenToAppUrl(url, QString::fromStdString(UrlEncode(token.second.toStdString())));
            ZLOG_INFO << "urlWithToken:" << WebAppSupport::LogForm(QUrl(urlWithToken));
            self->_openEntAppSess(appId, urlWithToken, 1);
        })
        .fail([] { ZLOG_ERROR << "m_workspaceModel->GetEntIdentifyToken fail."; });
}

// Addresses without realhost=1 come back unchanged. For the others a path is made from the address
// and completed by the hook or, without one, by the API object; if neither is there the original
// address stays.
QString CEntAppMgrSubController::_redirected(const QString& url) const
{
    if (!url.contains(QLatin1String("realhost=1"))) {
        return url;
    }
    const QString path = ClientUtils::MakeAppOpenUrlPath(url);
    QString full = url;
    if (m_hooks.fullUrl) {
        full = m_hooks.fullUrl(path);
    } else if (const auto api = AppModel::GetInstance()->Api()) {
        full = QString::fromStdString(api->GetFullUrl(path.toStdString()));
    }
    // The server's redirect hands the address, token and all, to where it was put in for.
    BrovixSecrets::GiveAlongTo(QUrl(url), QUrl(full));
    return full;
}

void CEntAppMgrSubController::_openEntAppSess(const QString& appId, const QString& url, int openMode)
{
    if (appId == kDocAssistant) {
        const QString target = _redirected(url);
        // The choice is made on the address as it came in, because markers such as fixsize= are
        // looked for there; the redirected form is only what gets opened.
        switch (DecideOpenEntAppUrl(appId, url, nullptr, openMode)) {
        case OpenAction::SystemBrowser:
            _openUrl(QUrl(target));
            break;
        case OpenAction::FixedWebWindow:
            _openFixedWebWindow(target);
            break;
        default:
            _openEntAppWindow(target);
            break;
        }
        return;
    }
    if (!m_workspaceModel) {
        return;
    }
    QPointer<CEntAppMgrSubController> self(this);
    m_workspaceModel->GetEntAppInfoList().then([self, appId, url, openMode](const std::vector<EntAppInfo>& apps) {
        if (!self) {
            return;
        }
        const EntAppInfo* app = findApp(apps, appId);
        if (!app) {
            ZLOG_ERROR << "can't find app, appId:" << appId;
            self->_tell(tr("The app of this link is not available to you"));
            return;
        }
        const OpenAction action = DecideOpenEntAppUrl(appId, url, app, openMode);
        const bool webApp = app->appType == 1 || app->appType == 11;
        switch (action) {
        case OpenAction::WorkbenchTab:
            // Only types 1 and 11 are redirected. A meeting address of another type reaches the
            // same tab as it stands.
            self->OpenEntAppTab(webApp ? self->_redirected(url) : url, appId);
            break;
        case OpenAction::WebWindow:
            self->_openWebWindow(url, app->appName, webApp);
            break;
        case OpenAction::SystemBrowser:
            self->_openUrl(QUrl(url));
            break;
        default:
            ZLOG_WARNING << "link of app " << appId << " not opened, open type:" << app->openType;
            self->_tell(tr("\"%1\" cannot be opened in this client").arg(app->appName));
            break;
        }
    });
}

void CEntAppMgrSubController::_openWebWindow(const QString& url, const QString& title, bool connectFiles)
{
    // The window has no parent and nothing keeps a pointer to it; WA_DeleteOnClose makes closing
    // it the end of its life.
    auto* window = new CWebViewContainter();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->LoadUrl(QUrl(url));
    window->SetContextMenuPolicy(Qt::NoContextMenu);
    window->resize(650, 520);
    ClientUtils::MoveToCursorScreenCenter(window);
    if (connectFiles) {
        ConnectEntAppChannelFileSignals(window->GetChannelObj());
    }
    window->show();
}

void CEntAppMgrSubController::_openFixedWebWindow(const QString& url)
{
    auto* window = new CWebViewContainter(m_mainWnd ? m_mainWnd->Widget() : nullptr);
    // A widget with a parent would be embedded in the main window; this flag keeps it a separate
    // top-level window while the parent still owns it.
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CWebViewContainter> guard(window);
    QPointer<CEntAppMgrSubController> self(this);
    // The page asks for the token through this signal and gets it by a script call. The connection
    // is made before LoadUrl, so a request sent early in loading is not missed.
    connect(window, &CWebViewContainter::onUiWebWndGetIdentifyToken, this, [self, guard](const QString&) {
        if (!self || !self->m_workspaceModel) {
            return;
        }
        self->m_workspaceModel->GetEntIdentifyToken()
            .then([guard](const std::pair<bool, QString>& token) {
                if (!token.first) {
                    ZLOG_ERROR << "m_workspaceModel->GetEntIdentifyToken fail.";
                    return;
                }
                // The address is checked when the token arrives, not when it was asked for, since
                // the page may have navigated elsewhere or the window may have closed in between.
                if (!guard || !WebAppSupport::IsEnterpriseUrl(guard->GetWebView()->url())) {
                    ZLOG_WARNING << "no identity token for a page outside the enterprise";
                    return;
                }
                guard->RunJavaScript(WebAppSupport::JsCallWithJson(QStringLiteral("onGetVmToken"), TokenJson(token.second)));
            })
            .fail([] { ZLOG_ERROR << "m_workspaceModel->GetEntIdentifyToken fail."; });
    });
    window->LoadUrl(QUrl(url));
    window->SetContextMenuPolicy(Qt::NoContextMenu);
    window->resize(820, 640);
    ClientUtils::MoveToCursorScreenCenter(window);
    window->show();
}

void CEntAppMgrSubController::OpenEntAppTab(const QString& url, const QString& appId)
{
    if (m_mainWnd) {
        m_mainWnd->SwitchToWorkspaceTab();
    }
    BrowserWndCtr* browsers = WebBrowserInstance::GetInstance();
    const QString name = m_isWorkbenchMode ? kWorkbench : QString();
    // In workbench mode the tab goes to the window of that name, otherwise to the one getWindow
    // returns. A null window is allowed, as _addChannelTab then does nothing.
    _addChannelTab(name.isEmpty() ? browsers->getWindow() : browsers->getWindowByName(name), name, url, appId);
}

WebTab* CEntAppMgrSubController::_addChannelTab(BrowserWindow* window, const QString& name, const QString& url,
                                                const QString& appId)
{
    if (!window) {
        return nullptr;
    }
    // The page gets its own channel before it loads anything.
    const int index = WebBrowserInstance::GetInstance()->addNewTab(QUrl(), appId, nullptr, name);
    // The index is resolved in the given window, so name and window must refer to the same one;
    // otherwise a different tab or none would be picked up.
    WebTab* tab = window->tabWidget()->webTab(index);
    if (!tab) {
        return nullptr;
    }
    EntAppChannelObj::BindPage(tab->webView()->page(), &m_entAppChannelObj);
    _connectEntAppChannelObj(&m_entAppChannelObj);
    // The load is skipped for an empty address or when PrepareLoad refuses it. The tab is returned
    // all the same, so a non-null result does not mean that a page is loading.
    if (!url.isEmpty() && WebPage::PrepareLoad(tab->webView()->page(), QUrl(url))) {
        tab->webView()->load(QUrl(url));
    }
    return tab;
}

void CEntAppMgrSubController::_openEntAppWindow(const QString& url)
{
    BrowserWndCtr* browsers = WebBrowserInstance::GetInstance();
    BrowserWindow* window = browsers->createWindow(Qz::BW_NewWindow, QUrl());
    // The channel object is set while the window is still empty, ahead of loadAddress below, so
    // the page finds it from the start.
    window->setChannelObj(&m_entAppChannelObj);
    window->setObjectName(QStringLiteral("OnlineDoc"));
    setObjectName(QStringLiteral("OnlineDoc"));
    m_entAppWindows.emplace_back(window);
    _connectEntAppChannelObj(&m_entAppChannelObj);

    // The profile belongs to the browser controller and not to this window, so the cache settings
    // also apply to other pages that use it.
    QWebEngineProfile* profile = browsers->webProfile();
    profile->setCachePath(GetUserDataDir());
    // The limit is in bytes: 256 * 1024 * 1024 = 268435456, that is 256 MiB.
    profile->setHttpCacheMaximumSize(268435456);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);

    window->loadAddress(QUrl(url));
    // The netdisk page gets a fixed 680 by 610 window centred on the screen with the cursor; every
    // other document opens maximized.
    if (url.contains(QLatin1String("redirectUrl=netdisk"))) {
        window->setFixedSize(680, 610);
        ClientUtils::MoveToCursorScreenCenter(window);
        window->show();
    } else {
        window->showMaximized();
    }
}
