/*
 * Turns raw sessions, messages and directory data into what the lists and headers show:
 * last-message text, mention flag, titles, avatars and receipt maps. A new message goes through
 * _prepareSessionByMsg, which reads the sender and members and hands them to _prepareSession;
 * headers are filled by _getImShowInfo, which branches on the session type. Lookups ask the user,
 * session and workspace managers, and a missing manager or failed read leaves fields at their
 * former or default values. Some calls also start work of their own: _getSessInfo sets off peer or
 * avatar updates besides filling the session.
 */
#include "session_model.h"

#include "data/json_read.h"

#include "client_utils/untrusted_json.h"
#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/session_id.h"
#include "client_utils/user_lookup.h"
#include "core/log_message.h"
#include "core/storage_names.h"
#include "data/ent_app_info.h"
#include "org_data_mgr.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "workspace_data_mgr.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Built-in picture used whenever an application has no usable icon file.
const QString kDefaultAppPicture = QStringLiteral(":/common_res/400_018.png");

// The workspace store strips an app session's "-<gid>" ending itself: the app id before it may
// hold dashes of its own ("vm-notices"), so the id is handed over whole.
QString AppIdOfSession(const QString& sessId)
{
    return sessId;
}

} // namespace

// Fills mention flag, last-message text and title of a session from one message. The text is set
// in stages, and a later stage replaces an earlier one: ordinary text first, then the recall tip,
// then the text of a notice. Keep that order when adding a case.
void CSessionModel::_prepareSession(CSessionInfo& info, const CMsgInfo& msg, const CUserInfo& sender,
                                    const CUserInfoList& members)
{
    const qint64 self = m_loginUserId;
    // Looks for a mention just in unread rich text from someone else. With lastReadMsgId 10,
    // message 10 is skipped and message 11 is examined.
    if (msg.msgType == kMsgTypeRichText && msg.sender != self && msg.msgId > info.lastReadMsgId) {
        for (const auto& segment : msg.segments) {
            const auto* at = dynamic_cast<const UIAtSegment*>(segment.get());
            if (at == nullptr) {
                continue;
            }
            // A mention holding gid 1 counts the same as one holding the own gid. The session is
            // also remembered, so that the flag survives later messages.
            if (at->gids.count(self) != 0 || at->gids.count(1) != 0) {
                info.atMe = true;
                _addAtMeSession(info.sessionId);
            }
            break; // only the first mention counts
        }
    }
    // Brings back a mention found in an earlier message; without it the flag would be lost as soon
    // as a newer message without a mention arrives.
    if (_isAtMeSession(info.sessionId)) {
        info.atMe = true;
    }

    const bool ownMessage = msg.sender == self;
    QString senderName = _showName(sender.account, sender.chsName);
    // A sender with gid 0 is one the directory did not return; its name stays empty, so no prefix
    // is made from it below.
    if (senderName.isEmpty() && sender.gid != 0) {
        senderName = tr("Undefined");
    }
    // Sessions of type 1 put the sender before the text, as in "Ann:hello", except for own
    // messages, which show "hello". Other types and notices take the text as it is.
    if (info.type != 1 || msg.msgType == kMsgTypeOptNotice) {
        info.lastMsgText = msg.text;
    } else if (msg.text.isEmpty()) {
        info.lastMsgText = tr("No messages in this session");
    } else {
        const QString prefix = (!ownMessage && sender.gid != 0) ? senderName + QLatin1Char(':') : QString();
        info.lastMsgText = prefix + msg.text;
    }

    EntAppInfo app;
    // When the lookup fails, app keeps its defaults and the title is still worked out at the end.
    if (ClientUtils::IsEntAppSess(info.type, info.sessionId)) {
        const auto workspace = _workspaceDataMgr();
        if (!workspace || !workspace->GetEntAppInfo(AppIdOfSession(info.sessionId), app)) {
            ZLOG_ERROR << "sessId:" << info.sessionId << " get app info failed";
        }
    }
    if (msg.msgType == kMsgTypeRecall) {
        info.lastMsgText =
            ClientUtils::MakeRecallTipText(ownMessage, senderName, msg.adminRevoke, _isSessManager(self, info));
    }
    // Such a notice carries its wording in the JSON content, by language. The code is lowered
    // because _voteText compares it with lower-case names.
    if (msg.msgType == kMsgTypeOptNotice && msg.text.isEmpty()) {
        info.lastMsgText = _voteText(msg.content, CLocalization::GetLangCode().toLower());
    }
    info.title = _getSessDisplayName(members, info, app);
}

// Picks the wording of a notice by language. The content uses one of two key families, told apart
// by the presence of "zh-cn", and the text is the "txt" of the first array element. Given "zh-cn"
// with text A and "en-us" with text B, the language "en-us" yields B, while "zh-hk" falls back to
// A because its key is absent.
QString CSessionModel::_voteText(const QString& content, const QString& lang)
{
    const QJsonObject object = ClientUtils::ParseUntrustedJson(content.toUtf8()).object();
    auto pick = [&](const char* base, const char* en, const char* hk) {
        const QString enKey = QString::fromLatin1(en);
        const QString hkKey = QString::fromLatin1(hk);
        if (lang == QLatin1String("en-us") && !object.value(enKey).isNull() && object.contains(enKey)) {
            return object.value(enKey);
        }
        if (lang == QLatin1String("zh-hk") && !object.value(hkKey).isNull() && object.contains(hkKey)) {
            return object.value(hkKey);
        }
        return object.value(QString::fromLatin1(base));
    };
    const QJsonValue chosen = object.contains(QLatin1String("zh-cn")) ? pick("zh-cn", "en-us", "zh-hk")
                                                                      : pick("simplified", "english", "traditional");
    // Each Qt step turns a missing key, wrong type or empty array into an empty or undefined
    // value, so odd content needs no check of its own here.
    return JsonText(chosen.toArray().at(0).toObject().value(QLatin1String("txt")), ClientUtils::OutsideField::Text);
}

// Reads sender and members, then lets _prepareSession do the work. On false, info has not been
// changed.
bool CSessionModel::_prepareSessionByMsg(CSessionInfo& info, const CMsgInfo& msg)
{
    const auto org = _orgDataMgr();
    if (!org) {
        return false;
    }
    QMap<qint64, CUserInfo> senders;
    if (!org->GetUserInfoMap({msg.sender}, senders)) {
        return false;
    }
    QVector<CUserInfo> members;
    if (!org->GetUserInfoList(info.members, members)) {
        return false;
    }
    // value() gives a default user when the sender is not in the map, which _prepareSession
    // recognises by gid 0.
    _prepareSession(info, msg, senders.value(msg.sender), CUserInfoList(members.begin(), members.end()));
    return true;
}

// Replaces a message that has no plain text to show by a bracketed label; other types show their
// own text. The labels are translated in the context "QObject", not that of this class, so new
// ones must be entered there.
QString CSessionModel::_lastMsgLabel(const CMsgInfo& msg)
{
    switch (msg.msgType) {
    case 1:
    case 16:
        return QCoreApplication::translate("QObject", "[Picture]");
    case 3:
    case 18:
    case 29:
        return QCoreApplication::translate("QObject", "[File]");
    case 4:
        return QCoreApplication::translate("QObject", "[Audio]");
    case 12:
        return QCoreApplication::translate("QObject", "[Chat history]");
    case 13:
        return QCoreApplication::translate("QObject", "[video]");
    case 17:
    case 19:
        return QCoreApplication::translate("QObject", "[Link]");
    case 20:
        return QCoreApplication::translate("QObject", "[Recall the message]");
    case 22:
        return QCoreApplication::translate("QObject", "[Vote]");
    case 25:
        return QCoreApplication::translate("QObject", "[Mailbox]");
    case 27:
        return QCoreApplication::translate("QObject", "[Remote assistance]");
    case 28:
        return QCoreApplication::translate("QObject", "[Network disk]");
    case 30:
        return QCoreApplication::translate("QObject", "[Online doc]");
    default:
        return msg.text;
    }
}

// Sets the last-message text from the message history. If any lookup fails, the text stays as it
// stood at that point.
void CSessionModel::_handleSessionInfoLastMsg(CSessionInfo& info)
{
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        return;
    }
    // A last-read id of 0 is taken as not filled in, so both ids and the text come from the stored
    // session first.
    if (info.lastReadMsgId == 0) {
        CSessionInfo stored;
        if (!sessions->GetSessionInfo(info.sessionId, stored)) {
            ZLOG_ERROR << "Get session info from local failed, sessId:" << info.sessionId << ", errCode:";
            return;
        }
        info.lastReadMsgId = stored.lastReadMsgId;
        info.maxMsgId = stored.maxMsgId;
        info.lastMsgText = stored.lastMsgText;
    }
    // Prefers the last-read message: ids 30 and 42 give 30, while 0 and 42 give 42.
    const qint64 anchor = info.lastReadMsgId != 0 ? info.lastReadMsgId : info.maxMsgId;
    CMsgInfo msg;
    ErrInfo err;
    if (!sessions->GetSessHistoryLatestMsgInfo(info.sessionId, static_cast<double>(anchor), msg, err)) {
        ZLOG_ERROR << "Get last read msg info failed, sessId:" << info.sessionId << " maxMsgId:" << info.maxMsgId;
        return;
    }
    info.lastMsgText = _lastMsgLabel(msg);
}

// Reads users locally and asks the network for the rest. gids is changed on the way: for 3, 5 and
// 9 with 3 and 5 found locally, 9 alone remains and is requested. A caller that still needs the
// full set must keep a copy.
void CSessionModel::_getUserInfoMap(std::set<qint64>& gids, QMap<qint64, CUserInfo>& users, bool localOnly)
{
    const auto org = _orgDataMgr();
    if (!org) {
        return;
    }
    org->GetUserInfoMap(gids, users);
    if (localOnly) {
        return;
    }
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        gids.erase(it.key());
    }
    if (!gids.empty()) {
        org->GetUserInfoMapFromNet(gids, users);
    }
}

QString CSessionModel::_appPicturePath(const EntAppInfo& app) const
{
    const auto context = GetModelContext();
    // The icon name comes from the server: only a plain file name inside the app folder counts.
    if (context && zr::IsSafePathComponent(app.iconName.toStdString())) {
        const QString path = context->GetEntAppDir() + QLatin1Char('/') + app.iconName;
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return kDefaultAppPicture;
}

// Gives each message its sender's name and account. The session is read once, from the first
// message, so the list must belong to a single session.
void CSessionModel::_fillMsgSenderInfo(CMsgInfoList& msgs)
{
    std::set<qint64> gids;
    for (const CMsgInfo& msg : msgs) {
        gids.insert(msg.sender);
    }
    if (gids.empty()) {
        return;
    }
    QMap<qint64, CUserInfo> users;
    _getUserInfoMap(gids, users, false);
    CSessionInfo session;
    _getSessInfo(msgs.front().sessionId, session);
    const qint64 self = m_loginUserId;
    for (CMsgInfo& msg : msgs) {
        // In sessions of type 5 or 6 whatever comes from the other side is shown under the
        // application's name and icon; own messages keep the user's data.
        if ((session.type != 5 && session.type != 6) || msg.sender == self) {
            msg.senderInfo = users.value(msg.sender);
            msg.senderName = msg.senderInfo.chsName;
            msg.senderAccount = msg.senderInfo.account;
            msg.sessType = session.type;
            continue;
        }
        EntAppInfo app;
        if (const auto workspace = _workspaceDataMgr()) {
            workspace->GetEntAppInfo(AppIdOfSession(session.sessionId), app);
        }
        msg.senderAvatar = _appPicturePath(app);
        msg.senderInfo.account = app.appName;
        msg.senderAccount = app.appName;
    }
}

// Prepares the list of members whose receipt is awaited. Old values are cleared first, so a
// session type without receipts or a disabled switch leaves the map empty.
void CSessionModel::_initMsgReceiptMap(CMsgInfo& msg, const CSessionInfo& info)
{
    msg.receiptMap.clear();
    msg.receipt = QString();
    if (msg.sessType != 0 && msg.sessType != 1) {
        return;
    }
    const auto context = GetModelContext();
    // The list holds whole session keys, each ended by ";": "2-3" is not on it because "12-3" is.
    const bool enabled =
        context && (context->GetEntReceiptSwitch() ||
                    context->GetReceiptOpenSessList().split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(msg.sessionId));
    const auto org = _orgDataMgr();
    if (!enabled || !org) {
        return;
    }
    QVector<CUserInfo> users;
    org->GetUserInfoList(info.members, users);
    const qint64 self = m_loginUserId;
    for (const CUserInfo& user : users) {
        // Leaves out oneself and deleted users. With members 1, 2 and 3, oneself being 1 and 3
        // deleted, the map holds 2 alone, set to false.
        if (user.gid != self && !user.isDeleted && info.members.count(user.gid) != 0) {
            msg.receiptMap[user.gid] = false;
        }
    }
}

// The initiator and the listed administrators count as managers, but just in group session types;
// elsewhere the answer is false even for the initiator.
bool CSessionModel::_isSessManager(qint64 gid, const CSessionInfo& info)
{
    return ClientUtils::IsGroupSessType(info.type) && (gid == info.initiator || info.adminList.count(gid) != 0);
}

// Fills info and then starts an update that fits the session type. A failed read is logged without
// returning, so the file assistant can still be obtained below.
void CSessionModel::_getSessInfo(const QString& sessId, CSessionInfo& info)
{
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        return;
    }
    if (!sessions->GetSessionInfo(sessId, info)) {
        ZLOG_ERROR << "get session info failed, sessId:" << sessId;
    }
    // The file assistant's data is taken from CreateAppSession, whether or not the read above
    // succeeded.
    if (ClientUtils::IsFileAssistantSessId(sessId)) {
        if (!sessions->CreateAppSession(AppIdOfSession(sessId), info)) {
            ZLOG_ERROR << " " << "create multiple session from net failed" << " errCode:" << -1;
            return;
        }
    }
    if (info.type == 0) {
        _updatePeerUserInfo(ClientUtils::GetPeerGidFromSessId(sessId, m_loginUserId), sessId);
    } else if (info.type == 1) {
        _updateSessAvatarInfo(sessId);
    }
}

// Fetches the avatar list on the pool and announces it on the object's thread. A failed or empty
// read raises no signal, so receivers never get an empty list from here.
void CSessionModel::_updateSessAvatarInfo(const QString& sessId)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId] {
        const auto sessions = self->_sessionDataMgr();
        CAvatarInfoList list;
        if (!sessions || !sessions->GetAvatarInfoList(sessId, list) || list.empty()) {
            return;
        }
        model_tasks::RunOnObjectThread(self.get(), [self, list] { emit self->onGetChangedAvatarInfoListSucc(list); });
    });
}

// Chooses how the header is filled by session type. The result can be false just for an
// application session whose data can't be read; other types, unknown ones included, give true.
bool CSessionModel::_getImShowInfo(const CSessionInfo& info, const CUserInfoList& users, IMShowInfo& show,
                                   bool localOnly)
{
    bool ok = true;
    switch (info.type) {
    case 0:
    case 10:
        _getSingleSessionImShowInfo(ClientUtils::GetPeerUserInfo(users, m_loginUserId), show, localOnly);
        break;
    case 1:
    case 11: {
        // The group helper gets a copy, because the caller's list is const.
        CUserInfoList sorted = users;
        _getGroupSessionImShowInfo(info, sorted, show);
        break;
    }
    case 6:
        ok = !ClientUtils::IsEntAppSess(info.type, info.sessionId) || _getAppSessionImShowInfo(info, show);
        break;
    case 3:
        show.title = tr("System message");
        break;
    case 2:
        show.title = tr("Broadcast");
        break;
    default:
        break;
    }
    // The header names an assistant as its row does: the file assistant has no peer to name.
    const QString assistant = AssistantTitle(info);
    // Runs after the switch so that an assistant's name wins over the title set there.
    if (!assistant.isEmpty()) {
        show.title = assistant;
    }
    return ok;
}

// Takes title, description and icon from the workspace data. On failure show is left untouched.
bool CSessionModel::_getAppSessionImShowInfo(const CSessionInfo& info, IMShowInfo& show)
{
    EntAppInfo app;
    const auto workspace = _workspaceDataMgr();
    if (!workspace || !workspace->GetEntAppInfo(AppIdOfSession(info.sessionId), app)) {
        ZLOG_ERROR << "Get Ent App Info failed";
        return false;
    }
    show.title = app.appName;
    show.appText = app.intro;
    show.avatarPath = _appPicturePath(app);
    return true;
}
