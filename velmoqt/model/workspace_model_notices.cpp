// CWorkspaceModel: the menus of app sessions and the server's pushes about apps (transmitted
// unread counts and notices of app changes, pop-up windows and unread changes).

#include "workspace_model.h"

#include "client_utils/desktop_hand_off.h"
#include "client_utils/untrusted_json.h"
#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/log_stream_qt.h"
#include "workspace_data_mgr.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Shared by the caller-driven sync and the one a notice sets off, so both log the same text.
const QString kUnreadSyncFailed = QStringLiteral("sync entApp info list failed");

// ok is true only for error-free JSON whose top level is an object; [1, 2] parses but still gives
// false. The returned object is empty on failure, just as it is for a valid {}, so callers must
// test ok and not the object.
QJsonObject ParseObject(const QByteArray& content, bool& ok)
{
    QJsonParseError error;
    const QJsonDocument document = ClientUtils::ParseUntrustedJson(content, &error);
    ok = error.error == QJsonParseError::NoError && document.isObject();
    return document.object();
}

// Going through QVariant accepts a number as well as a string: a req_id sent as 17 becomes "17",
// where QJsonValue::toString would give an empty text. A missing key gives an empty text.
QString Text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toVariant().toString();
}

// Accepts a number or its text, so a width of 320 and one of "320" both read as 320. A missing key
// or unreadable text gives 0.
int32_t Int(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toVariant().toInt();
}

} // namespace

// Answers in two stages. The promise resolves with the locally stored menus without waiting for
// the server, and a separate task asks the server and reports through onGetAppMenuInfoListSucc.
// The session id travels with both answers, so that a late one can be matched to its session.
QtPromise::QPromise<std::pair<QString, AppMenuInfoList>> CWorkspaceModel::GetAppMenuInfoList(const QString& sessId)
{
    return _onPool<std::pair<QString, AppMenuInfoList>>([sessId](CWorkspaceModel& self, const auto& resolve,
                                                                 const auto&) {
        const auto workspace = self._workspaceDataMgr();
        qint64 version = 0;
        QString json;
        const bool read = workspace && workspace->GetAppMenuInfoListFromLocal(sessId, version, json);
        // The fetch may outlive this task, so it holds its own shared pointer instead of the self
        // reference.
        auto model = self.shared_from_this();
        model_tasks::PostToPool([model, sessId] { model->_asyncAppMenuFromNet(sessId); });

        // No stored menus yet is an empty menu bar; the server's come as a signal.
        AppMenuInfoList menus;
        if (read) {
            // Stored text without a "button" entry leaves menus empty, and the caller then sees
            // the same answer as with nothing stored.
            _parseAppMenuList(json, menus);
        } else {
            ZLOG_INFO << "get app menu list from local failed" << ", sessId:" << sessId;
        }
        resolve(std::make_pair(sessId, menus));
    });
}

// Fetches the menus of one session from the server and blocks while doing so, hence the pool.
// m_menuFetchTimes holds the end of the last counted fetch for each session, and a call that comes
// too soon after it is dropped. Sessions do not hold each other back.
void CWorkspaceModel::_asyncAppMenuFromNet(const QString& sessId)
{
    const qint64 now = _nowMs();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto last = m_menuFetchTimes.constFind(sessId);
        if (last != m_menuFetchTimes.constEnd()) {
            const double seconds = double(now - last.value()) / 1000.0;
            // With a last fetch at 10000 and now at 12500 the difference is 2.5 seconds, and the
            // fetch is skipped if the interval is longer than that. The test for more than 0
            // matters when the clock was set back: a difference of -3 would otherwise count as too
            // soon until the clock caught up.
            if (seconds > 0 && seconds < double(kMenuFetchIntervalMs) / 1000.0) {
                ZLOG_INFO << "not need fetch app menu list from net, time diff: " << seconds;
                return;
            }
        }
    }
    const auto workspace = _workspaceDataMgr();
    if (!workspace) {
        // Leaves the fetch time unset, so the next call may try again at once.
        return;
    }
    QString json;
    ErrInfo err;
    const bool ok = workspace->GetAppMenuInfoListFromNet(sessId, 0, json, err);
    if (ok) {
        AppMenuInfoList menus;
        _parseAppMenuList(json, menus);
        emit onGetAppMenuInfoListSucc(sessId, menus);
    } else if (err.code == kMenuUnchanged) {
        // The menus already shown are still right, so no signal is sent. Returning here also skips
        // the time stamp below, so this outcome does not delay the next fetch.
        return;
    }
    ZLOG_INFO << "get app menu list from net " << (ok ? "succ" : "failed") << ",sessId:" << sessId;
    // A failed fetch holds the next one back as well.
    const qint64 fetched = _nowMs();
    // The stamp is read after the network call, so the interval counts from the end of the fetch,
    // not its start. The lock is not held during the call, which lets other users of m_mutex go on
    // while the server is slow.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_menuFetchTimes[sessId] = fetched;
}

// Returns false and leaves menus as it was when the "button" key is absent, which includes text
// that is not a JSON object. Once the key is there the old contents are replaced, and a "button"
// that is not an array gives true with an empty list.
bool CWorkspaceModel::_parseAppMenuList(const QString& json, AppMenuInfoList& menus)
{
    const QJsonObject object = ClientUtils::ParseUntrustedJson(json.toUtf8()).object();
    if (!object.contains(QLatin1String("button"))) {
        return false;
    }
    menus.clear();
    // The buttons keep the order of the array.
    for (const QJsonValue button : object.value(QLatin1String("button")).toArray()) {
        menus.push_back(_parseAppMenuButton(button.toObject()));
    }
    return true;
}

// Builds one button and calls itself for each entry of "sub_button". The recursion ends at a
// button without that key, because the missing value reads as an empty array.
AppMenuInfo CWorkspaceModel::_parseAppMenuButton(const QJsonObject& button)
{
    // Static, so the table is built once, on the first call; the language makes that first build
    // safe when several pool threads arrive together.
    static const QMap<QString, int32_t> kTypes{{QStringLiteral("view"), AppMenuInfo::kView},
                                               {QStringLiteral("click"), AppMenuInfo::kClick},
                                               {QStringLiteral("menu"), AppMenuInfo::kMenu},
                                               {QStringLiteral("home"), AppMenuInfo::kHome}};
    AppMenuInfo menu;
    menu.key = button.value(QLatin1String("key")).toString();
    // "click" becomes kClick, while a missing or unknown type becomes 0 and the button is still
    // kept.
    menu.type = kTypes.value(button.value(QLatin1String("type")).toString(), 0);
    menu.url = button.value(QLatin1String("url")).toString();
    menu.name = JsonToName(button.value(QLatin1String("name")));
    for (const QJsonValue sub : button.value(QLatin1String("sub_button")).toArray()) {
        menu.subButtons.push_back(_parseAppMenuButton(sub.toObject()));
    }
    return menu;
}

QtPromise::QPromise<bool> CWorkspaceModel::GetAppMenuMsg(const QString& sessId, const QString& key)
{
    // Resolves with false on failure and never rejects, so the caller has to check the value.
    return _onPool<bool>([sessId, key](CWorkspaceModel& self, const auto& resolve, const auto&) {
        const auto workspace = self._workspaceDataMgr();
        const bool ok = workspace && workspace->GetAppMenuMsg(sessId, key);
        ZLOG_INFO << "get app menu msg " << (ok ? "succ" : "failed") << ",sessId:" << sessId << ",key:" << key;
        resolve(ok);
    });
}

// Syncs first and reads the counts afterwards, so a successful sync is already part of the answer.
// A failed sync is only logged and the counts the data manager holds are returned. Without a data
// manager the map is empty, which looks the same as having no counts.
QtPromise::QPromise<QMap<QString, int>> CWorkspaceModel::SyncEntAppInfoData()
{
    return _onPool<QMap<QString, int>>([](CWorkspaceModel& self, const auto& resolve, const auto&) {
        const auto workspace = self._workspaceDataMgr();
        if (!workspace) {
            resolve(QMap<QString, int>());
            return;
        }
        if (!workspace->SyncEntAppNotice()) {
            ZLOG_WARNING << kUnreadSyncFailed;
        }
        resolve(workspace->GetEntAppUnreadCount());
    });
}

// Takes the bytes out of the push and leaves the parsing to the pool, so the thread that delivers
// the push is not kept busy.
void CWorkspaceModel::_onTransmitSucc(zr_gen::TransmitInfo transmitInfo)
{
    // Only unread counts of apps come this way.
    if (transmitInfo.dataType != 0) {
        return;
    }
    // This constructor makes a deep copy, which the task needs because transmitInfo is gone once
    // this function returns.
    const QByteArray content(reinterpret_cast<const char*>(transmitInfo.content.data()),
                             int(transmitInfo.content.size()));
    auto self = shared_from_this();
    model_tasks::PostToPool([self, content] { self->_handleTransmit(content); });
}

// Handles one pushed count. The push must be an object with both appId and count, or it is dropped
// without a signal. {"appId": "a1", "count": 3} sets the count of a1 to 3 and sends onNewAppNotice
// with a default record, since there is no "pop_wind" to fill it from.
void CWorkspaceModel::_handleTransmit(const QByteArray& content)
{
    bool ok = false;
    const QJsonObject push = ParseObject(content, ok);
    if (!ok || !push.contains(QLatin1String("appId")) || !push.contains(QLatin1String("count"))) {
        return;
    }
    const QString appId = push.value(QLatin1String("appId")).toString();
    const int32_t count = push.value(QLatin1String("count")).toInt();
    const QString tip = JsonText(push.value(QLatin1String("tip")), ClientUtils::OutsideField::Text);
    ZLOG_INFO << "appId:" << appId;

    EntAppWebpageWndInfo record;
    if (push.contains(QLatin1String("pop_wind"))) {
        const QJsonObject window = push.value(QLatin1String("pop_wind")).toObject();
        record.appId = appId;
        record.reqId = Text(window, "req_id");
        record.url = Text(window, "url");
        record.duration = JsonToInt64(window.value(QLatin1String("duration")));
        record.position = Int(window, "position");
        record.width = Int(window, "width");
        record.height = Int(window, "height");
        record.noticeId = Text(window, "notice_id");
        // With no url there is no place for a token, so the replacement is skipped.
        if (!record.url.isEmpty()) {
            replaceEntIdentifyToken(record.url);
        }
    }
    const auto workspace = _workspaceDataMgr();
    if (!workspace) {
        return;
    }
    // The store is updated before the signals, so the map read back for the first one already
    // contains this count.
    workspace->UpdateEntAppUnreadCount(appId, count);
    emit onUpdateEntAppsUnreadCount(workspace->GetEntAppUnreadCount());
    emit onNewAppNotice(appId, tip, count, record);
}

// Copies out the type and the bytes, then sorts the notice on the pool. An app notice is handled
// in the same task; an unread change only triggers a fresh sync, as its content is not read.
void CWorkspaceModel::_onNoticeSucc(zr_gen::NoticeInfo noticeInfo)
{
    const int32_t type = noticeInfo.dataType;
    const QByteArray content(reinterpret_cast<const char*>(noticeInfo.content.data()), int(noticeInfo.content.size()));
    auto self = shared_from_this();
    model_tasks::PostToPool([self, type, content] {
        switch (type) {
        case kNoticeApp:
            self->_handleAppNotice(content);
            break;
        case 5:
        case 7:
            break; // other models' notices
        case kNoticeAppUnread:
            // Posted as a task of its own, so the sync does not prolong the one that sorts the
            // notice.
            model_tasks::PostToPool([self] {
                const auto workspace = self->_workspaceDataMgr();
                if (!workspace) {
                    return;
                }
                if (!workspace->SyncEntAppNotice()) {
                    ZLOG_WARNING << kUnreadSyncFailed;
                }
                // Sent even when the sync failed; it then carries the counts the data manager
                // already holds.
                emit self->onUpdateEntAppsUnreadCount(workspace->GetEntAppUnreadCount());
            });
            break;
        default:
            ZLOG_WARNING << "failed to do email notify getting ontice";
            break;
        }
    });
}

// Splits app notices in two. A pop-up notice is parsed again for its window fields and shown;
// every other type makes the app list reload from the server, and the change signal follows only
// if that reload succeeded.
void CWorkspaceModel::_handleAppNotice(const QByteArray& content)
{
    int32_t type = 0;
    QString appId;
    qint64 version = 0;
    if (!_parseAppNotice(content, type, appId, version)) {
        ZLOG_WARNING << " failed to parse app notice,appId:" << appId;
        return;
    }
    ZLOG_INFO << "appId:" << appId << ", type:" << type;
    if (type != kAppNoticePopWnd) {
        const auto workspace = _workspaceDataMgr();
        if (workspace && workspace->GetEntAppInfoListFromNet()) {
            emit onEntAppInfoChangeSucc();
        }
        return;
    }
    EntAppWebpageWndInfo record;
    bool openInBrowser = false;
    if (!_parseAppPopWndNotice(content, record, openInBrowser)) {
        ZLOG_WARNING << " failed to parse pop wnd notice";
        return;
    }
    auto self = shared_from_this();
    if (openInBrowser) {
        // The url is used by the model's own thread, not this pool thread. The task captures its
        // own copy, as record ends with this function.
        model_tasks::RunOnObjectThread(this, [self, url = record.url] { self->_openInBrowser(url); });
    } else {
        model_tasks::RunOnObjectThread(this, [self, record] { emit self->onPopWndNotice(record, true); });
    }
}

// Writes an output only when its key is present, so the caller's starting values act as defaults.
// {"type": 2} gives type 2 and leaves appId and version as they were. It returns false only when
// the content is not a JSON object.
bool CWorkspaceModel::_parseAppNotice(const QByteArray& content, int32_t& type, QString& appId, qint64& version)
{
    bool ok = false;
    const QJsonObject notice = ParseObject(content, ok);
    if (!ok) {
        ZLOG_WARNING << "parser notice app json error";
        return false;
    }
    if (notice.contains(QLatin1String("type"))) {
        type = notice.value(QLatin1String("type")).toInt();
    }
    if (notice.contains(QLatin1String("appId"))) {
        appId = notice.value(QLatin1String("appId")).toString();
    }
    if (notice.contains(QLatin1String("version"))) {
        version = JsonToInt64(notice.value(QLatin1String("version")));
    }
    return true;
}

// Fills record for a pop-up window, or just its url when the notice asks for the browser.
// openInBrowser is only ever set to true here, so the caller must pass it in as false.
bool CWorkspaceModel::_parseAppPopWndNotice(const QByteArray& content, EntAppWebpageWndInfo& record,
                                            bool& openInBrowser)
{
    bool ok = false;
    const QJsonObject notice = ParseObject(content, ok);
    if (!ok) {
        ZLOG_WARNING << "parser AppPopWnd notice  json error";
        return false;
    }
    if (!notice.contains(QLatin1String("type")) || notice.value(QLatin1String("type")).toInt() != kAppNoticePopWnd) {
        return false;
    }
    record.url = notice.value(QLatin1String("url")).toString();
    // Done before the pop_mode test because both the browser and the window use this url. A
    // missing token is logged but does not stop the notice.
    if (!record.url.isEmpty() && !_putIdentityToken(record.url)) {
        ZLOG_WARNING << " get the ent identify token failed.";
    }
    // Only the number 1 selects the browser. The early return leaves the window fields at their
    // defaults, since no window is opened.
    if (notice.contains(QLatin1String("pop_mode")) && notice.value(QLatin1String("pop_mode")).toInt() == 1) {
        openInBrowser = true;
        return true;
    }
    record.reqId = Text(notice, "req_id");
    record.noticeId = Text(notice, "notice_id");
    record.duration = JsonToInt64(notice.value(QLatin1String("duration")));
    record.position = Int(notice, "position");
    record.width = Int(notice, "width");
    record.height = Int(notice, "height");
    record.tip = JsonText(notice.value(QLatin1String("tip")), ClientUtils::OutsideField::Text);
    record.title = JsonToName(notice.value(QLatin1String("title")));
    return true;
}

void CWorkspaceModel::_openInBrowser(const QString& url)
{
    // A pushed address may open a web page, never a local file or another program's scheme: the
    // hand-off judges it, and the user hears why nothing opened.
    const QUrl target(url);
    std::function<bool(const QUrl&)> opener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied under the lock and used after its release, so the opener may run for long, or
        // lead back into the model, without m_mutex being held.
        opener = m_urlOpener;
    }
    const ClientUtils::HandOff verdict = ClientUtils::HandToDesktop(target, opener);
    if (verdict != ClientUtils::HandOff::Opened) {
        // Logs only scheme and host. The rest of the address can carry the identity token and
        // stays out of the log.
        ZLOG_ERROR << "pop-up notice not opened in the browser: " << target.scheme() << ":" << target.host();
        emit onPopNoticeNotOpened(static_cast<int>(verdict));
    }
}
