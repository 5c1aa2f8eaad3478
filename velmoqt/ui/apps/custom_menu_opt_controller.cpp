/*
 * Runs custom menu entries in web windows, one per request id, for chat messages, top buttons and
 * user information. Callers open the window first and then start the work under the same id,
 * because the work finds its window by that id. A chat entry with a plugin address gets an archive
 * that its own page uploads; without one, the session model uploads the archive once the menu page
 * has loaded. Answers come later through signals and callbacks, so the window is looked up again
 * and the step ends if it is gone. Windows, archive paths and progress connections are all keyed
 * by request id.
 */
#include "custom_menu_opt_controller.h"

#include "browser.h"
#include "client_utils/web_origin.h"
#include "web_app_support.h"
#include "web_view_containter.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "custom_message_box.h"
#include "model/app_model.h"
#include "model/file_http_callback.h"
#include "model/file_model.h"
#include "model/session_model.h"
#include "model/workspace_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QWebEngineHttpRequest>
#include <QWebEngineView>

const QString CCustomMenuOptController::kAppId = QStringLiteral("sysChatMsgMenu");
const QString CCustomMenuOptController::kLoadingPage = QStringLiteral("qrc:/html/public/Loading.html");

namespace {

const char kNoWindow[] = "customMenuOptLoadingWebView is null, reqId:";
const char kHidden[] = "before compress done,the upload custom data has been cancel";

// Malformed JSON, or JSON that is not an object, gives an empty object. Its fields then read as
// empty strings, which the upload and cancel handlers refuse because an empty id does not match a
// real request id.
QJsonObject ReadObject(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The text as a JavaScript string literal.
QString Literal(const QString& text)
{
    // JSON does the escaping: the text goes into a one-element array and the brackets are cut off.
    // For hi the array is ["hi"], 6 bytes, and mid(1, 4) leaves "hi" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

CCustomMenuOptController::CCustomMenuOptController() = default;
CCustomMenuOptController::~CCustomMenuOptController() = default;

void CCustomMenuOptController::Init()
{
    AppModel* app = AppModel::GetInstance();
    Init(Models{app->GetSessionModel(), app->GetFileModel(), app->GetWorkspaceModel()});
}

// Takes the models as arguments, so they need not come from AppModel. Each may be null: its
// signals are then left unconnected, and the methods that use it check it first.
void CCustomMenuOptController::Init(const Models& models)
{
    m_sessionModel = models.session;
    m_fileModel = models.file;
    m_workspaceModel = models.workspace;
    using C = CCustomMenuOptController;
    const auto unique = Qt::UniqueConnection;
    if (CSessionModel* session = m_sessionModel.get()) {
        connect(session, &CSessionModel::onPostCustomMenuFailed, this, &C::_onPostCustomMenuFailed);
        connect(session, &CSessionModel::onPostCustomMenuSuccAndLoadResponse, this,
                &C::_onPostCustomMenuSuccAndLoadResponse);
        connect(session, &CSessionModel::onPrepareCustomMenuDataDone, this, &C::_onPrepareCustomMenuDataDone, unique);
        connect(session, &CSessionModel::onPrepareCustomMenuDataNewDone, this, &C::_onPrepareCustomMenuDataNewDone,
                unique);
    }
    if (CFileModel* file = m_fileModel.get()) {
        connect(file, &CFileModel::onUploadFileToUrlDone, this, &C::_onUploadFileToUrlDone, unique);
        connect(file, &CFileModel::onUploadFileToUrlFailed, this, &C::_onUploadFileToUrlFailed, unique);
    }
}

// --- windows

CWebViewContainter* CCustomMenuOptController::MenuWnd(const QString& reqId) const
{
    // The map holds guarded pointers, so an unknown id and a window already destroyed both give
    // null.
    return m_menuWnds.value(reqId).data();
}

// Returns the window of reqId, making and wiring it on first use. A call with an id whose window
// still exists reuses it with the handlers, kind and restart of the first call, and just shows and
// titles it again.
CWebViewContainter* CCustomMenuOptController::_openWnd(const CustomMenuInfo& entry, const QString& reqId, Kind kind,
                                                       std::function<void()> restart)
{
    CWebViewContainter* window = MenuWnd(reqId);
    if (!window) {
        window = new CWebViewContainter();
        window->SetReqId(reqId);
        window->SetSessId(entry.menuName);
        m_menuWnds.insert(reqId, window);
        // The handlers hold a shared reference and so keep the controller alive while they are
        // connected. shared_from_this needs the controller to be owned by a shared_ptr already and
        // throws otherwise.
        auto self = shared_from_this();
        // The window is forgotten first, so answers that still come for this id find none. A
        // chat-message request is also marked as cancelled in the session model before its post is
        // cancelled.
        connect(window, &CWebViewContainter::onUiWebWndCloseOptAbort, this, [self, kind](const QString& id) {
            self->m_menuWnds.remove(id);
            if (self->m_sessionModel) {
                if (kind == Kind::ChatMsg) {
                    self->m_sessionModel->SetCustomMenuPostCancelled(id, true);
                }
                self->m_sessionModel->CancelCustomMenuPost(id);
            }
        });
        // The old window is given up before restart runs. The chat-message restart makes a new id,
        // so whatever the old request still delivers cannot reach the new window.
        connect(window, &CWebViewContainter::onJSUICustomMenuOptRetry, this, [self, window, restart] {
            self->_closeForRetry(window);
            if (restart) {
                restart();
            }
        });
        // User-information windows get no upload handlers: their work is a single form post, with
        // no archive to send.
        if (kind != Kind::UserInfo) {
            connect(
                window, &CWebViewContainter::onUIJSStartUploadFileToUrlReq, this,
                [self, reqId](const QString& json) { self->_onUIJSStartUploadFileToUrlReq(json, reqId); },
                Qt::AutoConnection);
            connect(window, &CWebViewContainter::onUIJSCancelUploadFileToUrlReq, this,
                    [self, reqId](const QString& json) { self->_onUIJSCancelUploadFileToUrlReq(json, reqId); });
        }
    }
    // Types 0 and 2 take their size from the entry and type 1 is maximized; with another value the
    // window keeps the size it has.
    if (entry.openType == 0 || entry.openType == 2) {
        window->resize(entry.popWidth, entry.popHeight);
        ClientUtils::MoveToCursorScreenCenter(window);
        window->show();
    } else if (entry.openType == 1) {
        window->showMaximized();
    } else {
        window->show();
    }
    window->setWindowTitle(entry.menuName);
    return window;
}

// Runs inside a signal of this same window, so the window is handed to deleteLater: deleting it on
// the spot would destroy the sender while its signal is still being delivered.
void CCustomMenuOptController::_closeForRetry(CWebViewContainter* window)
{
    const QString reqId = window->GetReqId();
    CancelCustomMenuPost(reqId);
    m_menuWnds.remove(reqId);
    window->deleteLater();
}

// For the steps that follow the preparation of an archive: a window that is gone, or merely
// hidden, counts as cancelled and its request goes no further. Steps that may still serve a hidden
// window use MenuWnd instead.
CWebViewContainter* CCustomMenuOptController::_liveWnd(const QString& reqId) const
{
    CWebViewContainter* window = MenuWnd(reqId);
    if (!window) {
        ZLOG_INFO << kNoWindow << reqId;
        return nullptr;
    }
    if (!window->isVisible()) {
        ZLOG_INFO << kHidden;
        return nullptr;
    }
    return window;
}

QWidget* CCustomMenuOptController::GetActiveMenuWnd() const
{
    // An entry can stay in the map after its work is done or its window is destroyed, so both
    // cases are skipped; the first remaining window in map order is the answer.
    for (auto it = m_menuWnds.cbegin(); it != m_menuWnds.cend(); ++it) {
        if (it.value() && !it.value()->IsOperDone()) {
            return it.value().data();
        }
    }
    return nullptr;
}

QString CCustomMenuOptController::GetActiveMenuSessId() const
{
    auto* window = qobject_cast<CWebViewContainter*>(GetActiveMenuWnd());
    return window ? window->GetSessId() : QString();
}

void CCustomMenuOptController::CancelCustomMenuPost(const QString& reqId)
{
    if (m_sessionModel) {
        m_sessionModel->CancelCustomMenuPost(reqId);
    }
}

QString CCustomMenuOptController::JsCall(const QString& function, const QString& text)
{
    return WebAppSupport::JsCall(function, text);
}

// Like _getToken, this takes the hook if one is set and otherwise asks the workspace model. A
// missing model or a failed promise is answered with false and an empty string, so callers have
// one kind of failure to handle.
void CCustomMenuOptController::_getAppUrl(const CustomMenuInfo& entry, Answer answer)
{
    // For menu id 7 the parameter is the compact JSON {"menu_id":"7"} in Base64.
    const QByteArray params =
        QJsonDocument(QJsonObject{{QStringLiteral("menu_id"), entry.menuId}}).toJson(QJsonDocument::Compact).toBase64();
    if (m_hooks.getAppUrl) {
        m_hooks.getAppUrl(kAppId, QString::fromLatin1(params), std::move(answer));
        return;
    }
    if (!m_workspaceModel) {
        answer(false, QString());
        return;
    }
    m_workspaceModel->GetCEntAppUrlWithParams(kAppId, QString::fromLatin1(params))
        .then([answer](const std::pair<bool, QString>& result) { answer(result.first, result.second); })
        .fail([answer] { answer(false, QString()); });
}

// Without a workspace model the answer runs before this method returns. Callers must therefore
// have their state in place before the call, as _onPrepareCustomMenuDataNewDone does with
// m_uploadFiles.
void CCustomMenuOptController::_getToken(Answer answer)
{
    if (m_hooks.getToken) {
        m_hooks.getToken(std::move(answer));
        return;
    }
    if (!m_workspaceModel) {
        answer(false, QString());
        return;
    }
    m_workspaceModel->GetEntIdentifyToken()
        .then([answer](const std::pair<bool, QString>& result) { answer(result.first, result.second); })
        .fail([answer] { answer(false, QString()); });
}

// --- chat-message entries

void CCustomMenuOptController::OpenCustomMenuWebWnd(CustomMenuInfo entry, CMsgInfoList msgs, const QString& reqId)
{
    // The restart handler lives in the window's connection until a retry comes, long after this
    // call. It therefore keeps its own copies of the entry and the messages, and a weak reference
    // that it must lock first.
    std::weak_ptr<CCustomMenuOptController> weak = weak_from_this();
    _openWnd(entry, reqId, Kind::ChatMsg, [weak, entry, msgs] {
        if (const auto self = weak.lock()) {
            // A retry is a whole new request. The window is opened before the work starts, because
            // HandleCustomMenu looks it up by the new id.
            const QString newId = ClientUtils::CreateUuid();
            self->OpenCustomMenuWebWnd(entry, msgs, newId);
            self->HandleCustomMenu(newId, msgs, entry);
        }
    });
}

void CCustomMenuOptController::HandleCustomMenu(const QString& reqId, const CMsgInfoList& msgs,
                                                const CustomMenuInfo& entry)
{
    // A plugin address selects the flow in which the page itself uploads the archive. Without one,
    // the page's address is asked for by menu id and the session model does the upload.
    if (!entry.pluginUrl.isEmpty()) {
        _handleCustomMenuNew(reqId, msgs, entry);
    } else {
        _handleCustomMenuOld(reqId, msgs, entry);
    }
}

void CCustomMenuOptController::_handleCustomMenuNew(const QString& reqId, const CMsgInfoList& msgs,
                                                    const CustomMenuInfo& entry)
{
    CWebViewContainter* window = MenuWnd(reqId);
    if (!window) {
        ZLOG_INFO << "show Loading.html error,because customMenuOptLoadingWebView is null";
        return;
    }
    // The loading page fills the window while the session model prepares the archive;
    // _onPrepareCustomMenuDataNewDone then puts the plugin's page in its place.
    window->LoadUrl(QUrl(kLoadingPage));
    if (m_sessionModel) {
        m_sessionModel->PrepareCustomMenuDataNew(reqId, msgs, entry, entry.pluginUrl);
    }
}

// Adds the request id, the file list in Base64 and the device type to the plugin's address, and
// keeps the query items it already has. An address outside the enterprise gets the same items
// without the token.
QUrl CCustomMenuOptController::PluginUrl(const QString& pluginUrl, const QString& reqId, const QString& filesJson,
                                         const QString& token)
{
    QUrl url(pluginUrl);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("id"), reqId);
    query.addQueryItem(QStringLiteral("paramsStr"), QString::fromLatin1(filesJson.toUtf8().toBase64()));
    // The identity token goes to the enterprise's own hosts only.
    if (WebAppSupport::IsEnterpriseUrl(url)) {
        query.addQueryItem(QStringLiteral("token"), token);
    }
    query.addQueryItem(QStringLiteral("devtype"), QStringLiteral("pc"));
    // Base64 and tokens keep their "+", "/" and "=" as data.
    QString encoded;
    // The items are read decoded and encoded again by hand, because QUrlQuery leaves a "+" as it
    // stands and many servers read that as a space. A value of a+b= is written as a%2Bb%3D.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        encoded += (encoded.isEmpty() ? QString() : QStringLiteral("&")) + QString::fromLatin1(QUrl::toPercentEncoding(key))
            + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    url.setQuery(encoded, QUrl::StrictMode);
    return url;
}

void CCustomMenuOptController::_onPrepareCustomMenuDataNewDone(QString reqId, QString url, CustomMenuInfo,
                                                               QString compressedPath, QString filesJson)
{
    ZLOG_DEBUG << "_onPrepareCustomMenuDataNewDone , reqId:" << reqId;
    // A request whose window was closed or hidden during the preparation ends here, before a token
    // is asked for.
    if (!_liveWnd(reqId)) {
        return;
    }
    // Stored before the page loads: the page's upload request names an id and no path, and
    // _onUIJSStartUploadFileToUrlReq finds the archive through this map.
    m_uploadFiles.insert(reqId, compressedPath);
    QPointer<CCustomMenuOptController> self(this);
    _getToken([self, reqId, url, filesJson](bool ok, const QString& token) {
        if (!self) {
            return;
        }
        ZLOG_DEBUG << "_onPrepareCustomMenuDataNewDone , reqId:" << reqId;
        // The window may have been closed or hidden while the token was on its way, so it is
        // looked up afresh and not captured from the check above.
        CWebViewContainter* window = self->_liveWnd(reqId);
        if (!window) {
            return;
        }
        if (!ok) {
            ZLOG_INFO << "Error happen on get token, please try again";
            window->SetHtml(QStringLiteral("Error happen on get token, please try again"));
            return;
        }
        window->LoadUrl(PluginUrl(url, reqId, filesJson, token));
    });
}

void CCustomMenuOptController::_handleCustomMenuOld(const QString& reqId, const CMsgInfoList& msgs,
                                                    const CustomMenuInfo& entry)
{
    // Preparation waits until the menu page has loaded. When the archive is ready,
    // _onPrepareCustomMenuDataDone hands it to the session model for upload. The guarded pointer
    // covers a controller destroyed in between.
    QPointer<CCustomMenuOptController> self(this);
    _loadAppUrl(reqId, entry, [self, reqId, msgs, entry](CWebViewContainter*, const QString& url) {
        if (self && self->m_sessionModel) {
            self->m_sessionModel->PrepareCustomMenuData(reqId, msgs, entry, url);
        }
    });
}

// Asks for the entry's address, loads it in the request's window and calls loaded when that page
// is up. A failed address request is reported through _onPostCustomMenuFailed with code -1; a
// window that has gone meanwhile ends the request quietly.
void CCustomMenuOptController::_loadAppUrl(const QString& reqId, const CustomMenuInfo& entry,
                                           std::function<void(CWebViewContainter*, const QString&)> loaded)
{
    QPointer<CCustomMenuOptController> self(this);
    _getAppUrl(entry, [self, reqId, loaded](bool ok, const QString& url) {
        if (!self) {
            return;
        }
        if (!ok) {
            ZLOG_INFO << "GetCEntAppUrl fail.";
            self->_onPostCustomMenuFailed(reqId, -1, QStringLiteral("GetCEntAppUrl fail."));
            return;
        }
        CWebViewContainter* window = self->MenuWnd(reqId);
        if (!window) {
            return;
        }
        window->LoadUrl(QUrl(url));
        QPointer<CWebViewContainter> guard(window);
        connect(window, &CWebViewContainter::loadFinished, self, [guard, url, loaded](bool done) {
            // loadFinished fires for other pages in this window too, so a load counts when it
            // succeeded and the view's address equals url as text. After a redirect to another
            // address the texts differ and loaded is not called.
            if (done && guard && guard->GetWebView()->url().toString() == url) {
                loaded(guard, url);
            }
        });
    });
}

void CCustomMenuOptController::_onPrepareCustomMenuDataDone(QString reqId, QString url, CustomMenuInfo itemInfo,
                                                            QString compressedPath)
{
    // Closing or hiding the window during the preparation keeps the archive from being uploaded.
    if (!_liveWnd(reqId)) {
        return;
    }
    if (m_sessionModel) {
        m_sessionModel->UploadCustomMenuZip(reqId, url, compressedPath, itemInfo);
    }
}

void CCustomMenuOptController::_onPostCustomMenuSuccAndLoadResponse(QString reqId, CustomMenuInfo, QByteArray response,
                                                                    QString url)
{
    CWebViewContainter* window = MenuWnd(reqId);
    if (!window) {
        return;
    }
    // The post has succeeded whatever page the window shows by now, so the window is marked done
    // and the archive deleted before the address check below can return.
    window->SetOperDone(true);
    _deleteCustomMenuZipIfNeed();
    // The answer (with the identity token for an enterprise address) is for the menu's own page: a
    // window that has moved elsewhere since gets nothing.
    if (!MayTakeAnswer(window->GetWebView()->url(), url)) {
        ZLOG_WARNING << "custom menu answer dropped: the window left the menu's page, reqId:" << reqId;
        return;
    }
    window->RunJavaScript(JsCall(QStringLiteral("redirectChatMsgMenuUrl"), QString::fromUtf8(response)));
}

// Decides whether the page now shown may receive the server's answer. With a menu address the two
// must share an origin, so another path on the same server passes and another server does not.
// With no menu address, an enterprise page is required.
bool CCustomMenuOptController::MayTakeAnswer(const QUrl& shown, const QString& menuUrl)
{
    if (menuUrl.isEmpty()) {
        return WebAppSupport::IsEnterpriseUrl(shown);
    }
    return ClientUtils::SameOrigin(shown, QUrl(menuUrl));
}

// Serves failed posts from the session model and also a failed address request from _loadAppUrl.
// The archive is deleted even when the window has gone. An alert time of 0 keeps the window
// calling for attention until it is activated.
void CCustomMenuOptController::_onPostCustomMenuFailed(QString reqId, int errCode, QString errTipStr)
{
    _deleteCustomMenuZipIfNeed();
    ZLOG_INFO << "post custom menu errorcode:" << errCode << "errStr:" << errTipStr;
    if (CWebViewContainter* window = MenuWnd(reqId)) {
        QApplication::alert(window, 0);
        window->ReportCustomMenuFailed(errCode, errTipStr);
    }
}

void CCustomMenuOptController::_deleteCustomMenuZipIfNeed()
{
    const QString dir = m_hooks.customMenuDir ? m_hooks.customMenuDir() : AppModel::GetInstance()->GetCustomMenuDir();
    // An empty folder must stop here, since the path would otherwise become /upload.zip at the
    // root of the file system.
    if (dir.isEmpty()) {
        return;
    }
    const QString path = dir + QStringLiteral("/upload.zip");
    if (QFile::exists(path)) {
        ZLOG_INFO << "delete custom menu compress:" << path;
        QFile::remove(path);
    }
}

// --- top-button entries

void CCustomMenuOptController::OpenTopButtonMenuWnd(const CustomMenuInfo& entry, const QString&, const QString& reqId)
{
    _openWnd(entry, reqId, Kind::TopButton, {});
}

void CCustomMenuOptController::HandleTopButtonMenu(const QString& reqId, const QString& sessId,
                                                   const CustomMenuInfo& entry)
{
    // The page needs the session id once it is up and nothing more is awaited after that, so the
    // window counts as done and GetActiveMenuWnd passes over it.
    _loadAppUrl(reqId, entry, [sessId](CWebViewContainter* window, const QString&) {
        window->SetOperDone(true);
        window->RunJavaScript(JsCall(QStringLiteral("setSessId"), sessId));
    });
}

// --- user-information entries

void CCustomMenuOptController::OpenUserInfoMenuWnd(const CustomMenuInfo& entry, const DisplayUserInfoAttr&,
                                                   const QString& reqId)
{
    _openWnd(entry, reqId, Kind::UserInfo, {});
}

// QMap sorts by key, so the four fixed fields are sent as buin, menu_id, menu_name, userId,
// whatever the order of the inserts. The attribute goes in last: a label equal to one of those
// keys replaces its value.
QMap<QString, QString> CCustomMenuOptController::UserInfoFields(const CustomMenuInfo& entry, qint64 buin,
                                                                const QString& account,
                                                                const DisplayUserInfoAttr& attr)
{
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("menu_id"), entry.menuId);
    fields.insert(QStringLiteral("menu_name"), entry.menuName);
    fields.insert(QStringLiteral("buin"), QString::number(buin));
    fields.insert(QStringLiteral("userId"), account);
    fields.insert(attr.label, attr.value);
    return fields;
}

// Opens the entry's address with a form post instead of a plain load. The token is fetched first
// because the request is built whole, headers included, before the window loads it.
void CCustomMenuOptController::HandleUserInfoCustomMenu(const QString& reqId, const DisplayUserInfoAttr& attr,
                                                        const CustomMenuInfo& entry, const QString& account)
{
    QPointer<CCustomMenuOptController> self(this);
    _getToken([self, reqId, attr, entry, account](bool ok, const QString& token) {
        if (!self) {
            return;
        }
        if (!ok) {
            ZLOG_INFO << "m_workspaceModel->GetEntIdentifyToken fail.";
            return;
        }
        const qint64 buin = self->m_hooks.buin ? self->m_hooks.buin() : AppModel::GetInstance()->GetBuin();
        QUrlQuery form;
        const QMap<QString, QString> fields = UserInfoFields(entry, buin, account, attr);
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            // Keys and values are percent-encoded before they are added, so that a "&" or "="
            // inside one cannot split the form: the value a&b is sent as a%26b.
            form.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(it.key())),
                              QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
        }
        const QUrl url(entry.menuUrl);
        QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
        request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
        request.setPostData(form.query(QUrl::FullyEncoded).toLatin1());
        // The identity token goes to the enterprise's own hosts only.
        if (WebAppSupport::IsEnterpriseUrl(url)) {
            request.setHeader(QByteArrayLiteral("Token"), token.toUtf8());
        }
        CWebViewContainter* window = self->MenuWnd(reqId);
        if (!window) {
            return;
        }
        window->LoadRequest(request);
        QPointer<CWebViewContainter> guard(window);
        connect(window, &CWebViewContainter::loadFinished, self, [guard](bool loaded) {
            if (loaded && guard) {
                guard->SetOperDone(true);
            }
        });
    });
}

// --- page uploads

void CCustomMenuOptController::_onUIJSStartUploadFileToUrlReq(const QString& json, const QString& reqId)
{
    const QJsonObject obj = ReadObject(json);
    const QString uploadId = obj.value(QStringLiteral("id")).toString();
    const QString uploadUrl = obj.value(QStringLiteral("upload_url")).toString();
    // A page uploads its own request's archive, to its enterprise only.
    if (uploadId != reqId || !WebAppSupport::IsEnterpriseUrl(QUrl(uploadUrl))) {
        ZLOG_WARNING << "custom menu upload refused, reqid:" << reqId;
        if (m_hooks.showError) {
            m_hooks.showError(tr("Velmo tip"), tr("Upload failed"));
        } else {
            CCustomMessageBox::showError(nullptr, tr("Velmo tip"), tr("Upload failed"), QMessageBox::Ok);
        }
        return;
    }
    // From here uploadId equals reqId, so this is the path stored when the request's own archive
    // was ready, never one chosen by the page.
    const QString path = m_uploadFiles.value(uploadId);
    // One progress connection per request: a second start while the first is still connected would
    // otherwise give the page each report twice.
    if (m_fileModel && !m_progress.contains(reqId)) {
        QPointer<CCustomMenuOptController> self(this);
        // The progress is for the document that started the upload.
        CWebViewContainter* asking = MenuWnd(reqId);
        // The document is fixed now, because the window may load another page during the transfer.
        // If the channel names no calling document, the page in the window at this moment is
        // taken.
        PageDocument asked = asking ? asking->GetChannelObj()->callingDocument() : PageDocument();
        if (asking && !asked.page) {
            asked = PageDocument::Of(asking->GetWebPage());
        }
        // The connection is kept under reqId so that _endUpload can cut it. It is made before the
        // upload starts, so that early reports are not missed.
        m_progress.insert(reqId, connect(m_fileModel->GetHttpCallback(), &CHttpCallback::onProgress, this,
                                         [self, reqId, asked](QString id, QString fileId, int percent, QString speed,
                                                              QString left, bool, int) {
                                             // A page sees its own transfer only.
                                             if (id != reqId) {
                                                 return;
                                             }
                                             CWebViewContainter* window = self ? self->MenuWnd(reqId) : nullptr;
                                             if (!window) {
                                                 ZLOG_INFO << kNoWindow << reqId;
                                                 return;
                                             }
                                             // Texts go in as quoted literals and the percentage
                                             // as a bare number. Ids r1 and f1 at 40 percent, with
                                             // speed 2M and 9s left, give
                                             // handleUploadFileProcess("r1","f1",40,"2M","9s").
                                             const QString script = QStringLiteral("handleUploadFileProcess(%1,%2,%3,%4,%5)")
                                                                        .arg(Literal(id), Literal(fileId))
                                                                        .arg(percent)
                                                                        .arg(Literal(speed), Literal(left));
                                             if (WebAppSupport::StillShows(asked, script)) {
                                                 window->RunJavaScript(script);
                                             }
                                         }));
    }
    ZLOG_DEBUG << "start to upload , reqid:" << reqId << "   uploadId:" << uploadId;
    if (m_fileModel) {
        m_fileModel->UploadFileToUrl(reqId, uploadId, path, uploadUrl);
    }
}

void CCustomMenuOptController::_onUIJSCancelUploadFileToUrlReq(const QString& json, const QString& reqId)
{
    const QString id = ReadObject(json).value(QStringLiteral("id")).toString();
    ZLOG_INFO << "cancel upload:" << id;
    // A page cancels its own transfer only.
    if (id != reqId) {
        ZLOG_WARNING << "cancel refused: not the page's own transfer, reqId:" << reqId;
        return;
    }
    if (m_fileModel) {
        m_fileModel->CancelHttpReq(id);
    }
}

// Common end of a transfer, whether done or failed. An id that is in neither map changes nothing,
// so a report for a request without an open upload is harmless to the others.
void CCustomMenuOptController::_endUpload(const QString& reqId)
{
    m_uploadFiles.remove(reqId);
    if (m_progress.contains(reqId)) {
        // take removes the entry and yields its connection in one step, so the map does not keep a
        // connection that has been cut.
        disconnect(m_progress.take(reqId));
    }
}

// Success shows no message here; just the request's bookkeeping ends.
void CCustomMenuOptController::_onUploadFileToUrlDone(QString reqId)
{
    _endUpload(reqId);
}

void CCustomMenuOptController::_onUploadFileToUrlFailed(QString reqId)
{
    // The bookkeeping ends before the message is shown, so a box that waits for the user cannot
    // hold it up.
    _endUpload(reqId);
    if (m_hooks.showError) {
        m_hooks.showError(tr("Velmo tip"), tr("Upload failed"));
        return;
    }
    CCustomMessageBox::showError(nullptr, tr("Velmo tip"), tr("Upload failed"), QMessageBox::Ok);
}
