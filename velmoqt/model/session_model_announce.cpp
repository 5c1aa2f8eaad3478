// Group announcements and who may edit them (values of the server's configuration store with
// local copies), and who has confirmed an announcement. Tasks on the global pool; callbacks on
// the main thread; promises resolve with defaults on failure.

#include "session_model.h"
#include "session_model_admin_rules.h"

#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"

namespace {

// Every store entry is keyed by a prefix plus the session id: session "g1" keeps its text under
// "announcement:g1" and its editors under "announcementModifiers:g1". Server calls and local reads
// must build the key the same way, or a read misses what a write stored.
const QString kAnnouncementPrefix = QStringLiteral("announcement:");
const QString kModifiersPrefix = QStringLiteral("announcementModifiers:");
// The server holds no newer value (6001) or none at all (6002): the local copy stands.
constexpr int kCfgUnchangedCode = 6001;
constexpr int kCfgMissingCode = 6002;

} // namespace

// Stamps the text with the login user and the current time, so a caller can choose neither the
// author nor the date of what it writes.
QString CSessionModel::_makeGroupAnnouncementJson(const QString& title, const QString& content, bool isNeedCheck)
{
    return session_rules::MakeAnnouncementJson(m_loginUserId, _nowMs(), title, content, isNeedCheck);
}

// Looks the gid up in the directory and formats account and Chinese name by the naming rule in
// force. A missing directory or a failed lookup gives an empty name; the announcement itself is
// still delivered.
QString CSessionModel::_makeGroupAnnouncementInfoSenderStr(qint64 gid)
{
    const auto org = _orgDataMgr();
    CUserInfo user;
    ErrInfo error;
    if (!org || !org->GetUserInfo(gid, user, error)) {
        ZLOG_ERROR << "GetUserInfo failed, gid:" << gid;
        return {};
    }
    return ClientUtils::FormatUserName(_nameRule(false), user.account, user.chsName);
}

// Turns stored text into a record. The caller must set info.sessionId first, because the author
// check uses it to find the session and the list of modifiers. Empty or unreadable text ends here,
// before any author or name is looked at.
void CSessionModel::_buildAnnouncementRecord(const QString& text, GroupAnnouncementInfo& info, bool checkAuthor)
{
    if (text.isEmpty() || !session_rules::ParseAnnouncementJson(text, info)) {
        return;
    }
    if (checkAuthor && info.gid != 0) {
        // The author is whatever the writing client put in the text: shown only for someone who
        // may write this group's announcement.
        CSessionInfo session;
        // Stays empty when there is no local list or it can't be parsed; then just the owner and
        // the administrators can pass as author. The result of the session lookup is dropped as
        // well, so after a failure the check runs on a default session.
        std::set<qint64> modifiers;
        if (const auto sessions = _sessionDataMgr()) {
            (void)sessions->GetSessionInfo(info.sessionId, session);
            QString modifiersText;
            // The list comes from the local copy, so showing an announcement costs no second
            // server request. A modifier that this copy does not hold yet is treated as not
            // entitled.
            if (sessions->GetAnnouncementModifiersFromLocal(kModifiersPrefix + info.sessionId, modifiersText)
                && !modifiersText.isEmpty()) {
                session_rules::ParseModifiersJson(modifiersText, modifiers);
            }
        }
        if (!session_rules::MayWriteAnnouncement(info.gid, session, modifiers)) {
            ZLOG_WARNING << "announcement author " << info.gid << " may not write it, sessId:" << info.sessionId;
            // Drops the author but keeps title, content and time. It has to happen before the name
            // lookup below, which skips gid 0, so that no name appears for a refused author.
            info.gid = 0;
        }
    }
    if (info.gid != 0) {
        info.senderStr = _makeGroupAnnouncementInfoSenderStr(info.gid);
    }
}

// Asks the server and answers once through the callback. The task holds a shared pointer to the
// model, which keeps it alive until the answer has been posted to its thread.
void CSessionModel::GetAnnouncement(const QString& sessId, AnnouncementCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, callback] {
        QString text;
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        const bool ok = sessions && sessions->GetAnnouncement(kAnnouncementPrefix + sessId, text, error);
        if (!ok) {
            ZLOG_ERROR << " errorCode:" << error.code << " errorMessage:" << "GetAnnouncement failed,"
                       << error.message;
            // A failed call may have left something in text; clearing it makes the record carry
            // nothing but the session id, next to ok == false.
            text.clear();
        }
        GroupAnnouncementInfo info;
        info.sessionId = sessId;
        self->_buildAnnouncementRecord(text, info, true);
        model_tasks::RunOnObjectThread(self.get(), [callback, ok, info] {
            if (callback) {
                callback(ok, info);
            }
        });
    });
}

// Same answer as GetAnnouncement but from the local copy, and a miss is not logged. With ok true
// and an empty text the callback gets a record that holds just the session id.
void CSessionModel::GetAnnouncementFromLocal(const QString& sessId, AnnouncementCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, callback] {
        QString text;
        const auto sessions = self->_sessionDataMgr();
        const bool ok = sessions && sessions->GetAnnouncementFromLocal(kAnnouncementPrefix + sessId, text);
        GroupAnnouncementInfo info;
        info.sessionId = sessId;
        if (ok) {
            self->_buildAnnouncementRecord(text, info, true);
        }
        model_tasks::RunOnObjectThread(self.get(), [callback, ok, info] {
            if (callback) {
                callback(ok, info);
            }
        });
    });
}

void CSessionModel::SetAnnouncement(const QString& sessId, const QString& title, const QString& content,
                                    bool isNeedCheck, AnnouncementCallback callback)
{
    _writeAnnouncement(sessId, title, content, isNeedCheck, std::move(callback), false);
}

void CSessionModel::DeleteAnnouncement(const QString& sessId, const QString& title, const QString& content,
                                       bool isNeedCheck, AnnouncementCallback callback)
{
    _writeAnnouncement(sessId, title, content, isNeedCheck, std::move(callback), true);
}

// Common path for setting and deleting. Both send a complete announcement text under the same key
// and differ in the store call and the log wording. The callback gets a record parsed back from
// the very text that was sent, so its time and author match what was written without another read.
void CSessionModel::_writeAnnouncement(const QString& sessId, const QString& title, const QString& content,
                                       bool isNeedCheck, AnnouncementCallback callback, bool deleting)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, title, content, isNeedCheck, callback, deleting] {
        // Built inside the task, so the time stamp is the moment the task runs, not the moment the
        // user asked.
        const QString text = self->_makeGroupAnnouncementJson(title, content, isNeedCheck);
        const QString key = kAnnouncementPrefix + sessId;
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        const bool ok = sessions
            && (deleting ? sessions->DeleteAnnouncement(key, text, sessId, error)
                         : sessions->SetAnnouncement(key, text, sessId, error));
        GroupAnnouncementInfo info;
        info.sessionId = sessId;
        if (ok) {
            // A parse failure here is logged and nothing more: the write has succeeded, so the
            // callback still gets ok == true.
            if (!session_rules::ParseAnnouncementJson(text, info)) {
                ZLOG_ERROR << (deleting ? "Failed to parse DeleteAnnouncement" : "Failed to parse SetAnnouncementInfo");
            }
            // This client wrote it: the author is the own user.
            if (info.gid != 0) {
                info.senderStr = self->_makeGroupAnnouncementInfoSenderStr(info.gid);
            }
        } else {
            ZLOG_ERROR << " errorCode:" << error.code << " errorMessage:"
                       << (deleting ? "DeleteAnnouncement failed," : "SetAnnouncement failed,") << error.message;
        }
        model_tasks::RunOnObjectThread(self.get(), [callback, ok, info] {
            if (callback) {
                callback(ok, info);
            }
        });
    });
}

// Answers in up to two steps: the local list through the call below, then the server's list if it
// has a newer one. The callback must therefore cope with being run twice, with a different set
// each time.
void CSessionModel::GetAnnouncementModifiers(const QString& sessId, ModifiersCallback callback)
{
    GetAnnouncementModifiersFromLocal(sessId, callback);
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, callback] {
        QString text;
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        const bool ok = sessions && sessions->GetAnnouncementModifiers(kModifiersPrefix + sessId, text, error);
        // Tested before ok, so that neither code is logged as a failure or reaches the callback;
        // otherwise an empty set would replace the list that the local read delivers.
        if (error.code == kCfgUnchangedCode || error.code == kCfgMissingCode) {
            return;
        }
        if (!ok) {
            ZLOG_ERROR << "errorCode:" << error.code << " errorMessage:" << "GetAnnouncementModifiers failed,"
                       << error.message;
        }
        // Stays empty when the request failed or the text is empty, so a receiver has to look at
        // ok to tell "no modifiers" from "not known".
        std::set<qint64> gids;
        if (!text.isEmpty()) {
            session_rules::ParseModifiersJson(text, gids);
        }
        model_tasks::RunOnObjectThread(self.get(), [callback, ok, gids] {
            if (callback) {
                callback(ok, gids);
            }
        });
    });
}

// Reads the local list on its own; also the first step of GetAnnouncementModifiers. The text is
// parsed whenever it is not empty, and ok reports the read, not the parsing.
void CSessionModel::GetAnnouncementModifiersFromLocal(const QString& sessId, ModifiersCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, callback] {
        QString text;
        const auto sessions = self->_sessionDataMgr();
        const bool ok = sessions && sessions->GetAnnouncementModifiersFromLocal(kModifiersPrefix + sessId, text);
        std::set<qint64> gids;
        if (!text.isEmpty()) {
            session_rules::ParseModifiersJson(text, gids);
        }
        model_tasks::RunOnObjectThread(self.get(), [callback, ok, gids] {
            if (callback) {
                callback(ok, gids);
            }
        });
    });
}

// Replaces the whole list rather than adding to it: passing 7 and 3 stores {"gids":[3,7]}. To add
// one editor, a caller has to pass the existing ones too.
void CSessionModel::SetAnnouncementModifiers(const QString& sessId, const std::set<qint64>& gids,
                                             std::function<void(bool)> callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, gids, callback] {
        ErrInfo error;
        const auto sessions = self->_sessionDataMgr();
        const bool ok = sessions
            && sessions->SetAnnouncementModifiers(kModifiersPrefix + sessId, session_rules::MakeModifiersJson(gids),
                                                  sessId, error);
        if (!ok) {
            ZLOG_ERROR << " errorCode:" << error.code << " errorMessage:" << "SetAnnouncement failed," << error.message;
        }
        model_tasks::RunOnObjectThread(self.get(), [callback, ok] {
            if (callback) {
                callback(ok);
            }
        });
    });
}

namespace {

// A promise settled by work on the global pool; never rejected once posted.
template <typename T>
QtPromise::QPromise<T> PoolPromise(std::function<T()> work)
{
    // The promise's constructor runs this function at once on the calling thread, and it does no
    // more than enqueue. work and resolve are copied into the task because both outlive this call.
    // As nothing rejects, work must express failure in its return value.
    return QtPromise::QPromise<T>([work](const QtPromise::QPromiseResolve<T>& resolve) {
        (void)GetGlobalThreadPool()->enqueue([work, resolve] { resolve(work()); });
    });
}

} // namespace

// The first value tells whether the lookup worked, the second whether gid has confirmed. {true,
// false} means not confirmed yet, {false, false} means unknown.
QtPromise::QPromise<std::pair<bool, bool>> CSessionModel::GetAnnouncementCheckStatus(const QString& sessId, qint64 gid)
{
    auto self = shared_from_this();
    return PoolPromise<std::pair<bool, bool>>([self, sessId, gid] {
        bool confirmed = false;
        const auto sessions = self->_sessionDataMgr();
        const bool ok = sessions && sessions->GetAnnouncementCheckStatus(sessId, gid, confirmed);
        if (!ok) {
            ZLOG_INFO << "Get Announcement CheckStatus Failed!";
            confirmed = false;
        }
        return std::make_pair(ok, confirmed);
    });
}

// Resolves with an empty set both when nobody has confirmed and when the lookup failed; the log
// alone tells them apart.
QtPromise::QPromise<std::set<qint64>> CSessionModel::GetAnnouncementCheckedList(const QString& sessId)
{
    auto self = shared_from_this();
    return PoolPromise<std::set<qint64>>([self, sessId] {
        std::set<qint64> gids;
        const auto sessions = self->_sessionDataMgr();
        if (!sessions || !sessions->GetAnnouncementCheckedList(sessId, gids)) {
            ZLOG_INFO << "Get Announcement CheckedList Failed!";
            gids.clear();
        }
        return gids;
    });
}

// Resolves with 0 on failure, which a caller cannot distinguish from a real count of zero.
QtPromise::QPromise<int> CSessionModel::GetAnnouncementConfirmCount(const QString& sessId)
{
    auto self = shared_from_this();
    return PoolPromise<int>([self, sessId] {
        int32_t count = 0;
        const auto sessions = self->_sessionDataMgr();
        if (!sessions || !sessions->GetAnnouncementConfirmCount(sessId, count)) {
            ZLOG_INFO << "Get Announcement ConfirmCount Failed!";
            count = 0;
        }
        return static_cast<int>(count);
    });
}

// Marks the announcement as confirmed by gid and resolves with whether the store accepted it.
QtPromise::QPromise<bool> CSessionModel::SetAnnouncementChecked(const QString& sessId, qint64 gid)
{
    auto self = shared_from_this();
    return PoolPromise<bool>([self, sessId, gid] {
        const auto sessions = self->_sessionDataMgr();
        const bool ok = sessions && sessions->SetAnnouncementChecked(sessId, gid);
        if (!ok) {
            ZLOG_INFO << "Set Announcement Checked Failed!";
        }
        return ok;
    });
}
