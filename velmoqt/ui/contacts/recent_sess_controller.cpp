// The recent-session list's loads, session events, presence poll and unread totals.

#include "recent_sess_controller.h"

#include "ui/chat/controller/im_controller.h"
#include "ui/shared/avatar_loader.h"
#include "recent_sess_list_view.h"
#include "recent_sess_roles.h"

#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "client_utils/user_lookup.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "data/ent_app_info.h"
#include "data/net/session_service_records.h"
#include "data/revoke_msg_show_info.h"
#include "data/user_info.h"
#include "model/app_model.h"
#include "model/avatar_model.h"
#include "model/session_model.h"
#include "model/session_model_rules.h"
#include "model/state_model.h"
#include "model/workspace_model.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "workspace_data_mgr.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace {

// The model's update kind of a session whose own facts changed, or of a new session.
constexpr int32_t kSessionChanged = 24;

bool IsSingleType(int32_t type)
{
    return type == 0 || type == 10;
}

void SortInListOrder(RecentSessShowInfoList& list)
{
    std::stable_sort(list.begin(), list.end(), session_rules::RowGoesBefore);
}

const QVector<SessionItemInfo>& NoRows()
{
    static const QVector<SessionItemInfo> empty;
    return empty;
}

} // namespace

CRecentSessController::CRecentSessController() = default;

CRecentSessController::~CRecentSessController() = default;

void CRecentSessController::Init()
{
    AppModel* app = AppModel::GetInstance();
    Models models;
    models.session = app->GetSessionModel();
    models.workspace = app->GetWorkspaceModel();
    models.state = app->GetStateModel();
    models.avatar = app->GetAvatarModel();
    Init(models);
}

void CRecentSessController::Init(const Models& models)
{
    m_models = models;
    if (const auto& session = m_models.session) {
        CSessionModel* s = session.get();
        connect(s, &CSessionModel::onGetRecentSessListSucc, this, &CRecentSessController::_onGetRecentSessListDone);
        connect(s, &CSessionModel::onGetSessListDraftListSucc, this,
                &CRecentSessController::_onGetSessListDraftListDone);
        connect(s, &CSessionModel::onSessionChanged, this, &CRecentSessController::_onSessionChanged);
        connect(s, &CSessionModel::onCreateMultipleSessSucc, this,
                [this](QString reqId, CSessionInfo session, IMShowInfo info, CUserInfoList users) {
                    _onCreateMultipleSessDone(reqId, session, info, users);
                });
        connect(s, &CSessionModel::onShowUncheckedAnnoce, this, &CRecentSessController::_onShowUncheckedAnnoceIfNeed);
        connect(s, &CSessionModel::onGetRevokeEvent, this, &CRecentSessController::_onGetRevokeEvent);
        connect(s, &CSessionModel::onGetStickChangedUpdate, this, &CRecentSessController::_onGetStickChangedUpdate);
        connect(s, &CSessionModel::onRevokeMsgSucc, this, &CRecentSessController::_onRevokeMsgDone);
        connect(s, &CSessionModel::onGetSessNoDisturbSucc, this, &CRecentSessController::_onGetSessNoDisturbDone);
        connect(s, &CSessionModel::onSetSessNoDisturbDone, this, &CRecentSessController::_onSetSessNoDisturbDone);
        connect(s, &CSessionModel::onOneRecentSessUpdateSucc, this, &CRecentSessController::_onOneRecentSessUpdateDone);
        connect(s, &CSessionModel::onGetChangedAvatarInfoListSucc, this,
                &CRecentSessController::_onGetChangedAvatarInfoListDone);
        // The model answers on the main thread already; the row goes to whatever view is there then.
        connect(s, &CSessionModel::onUpdateItemSessItemInfo, this, [this](SessionItemInfo item) {
            if (CRecentSessListView* view = _view()) {
                view->UpdateItemKeepDraft(item);
            }
        });
    }
    if (const auto im = _im()) {
        connect(im.get(), &CIMController::onSessSelectedChanged, this, &CRecentSessController::_onSessSelectedChanged);
        connect(im.get(), &CIMController::onShowDraftIfNeed, this, &CRecentSessController::_onShowDraftIfNeed);
    }
    connect(AvatarLoader::GetInstance().get(), &AvatarLoader::onAvatarChanged, this,
            &CRecentSessController::_onAvatarChanged);
    if (m_models.avatar) {
        connect(m_models.avatar.get(), &CAvatarSubModel::onAvatarChanged, this,
                &CRecentSessController::_onAvatarChanged);
    }
    m_stateTimer = new QTimer(this);
    connect(m_stateTimer, &QTimer::timeout, this, &CRecentSessController::_onGetSingleSessUserStates);
    m_stateTimer->start(kStatePollMs);
    m_myGid = _myGid();
}

qint64 CRecentSessController::_myGid()
{
    if (m_myGid == 0) {
        if (m_hooks.myGid) {
            m_myGid = m_hooks.myGid();
        } else if (AppModel* app = AppModel::GetInstance()) {
            m_myGid = app->GetGid();
        }
    }
    return m_myGid;
}

qint64 CRecentSessController::_now() const
{
    return m_hooks.now ? m_hooks.now() : QDateTime::currentMSecsSinceEpoch();
}

std::shared_ptr<CIMController> CRecentSessController::_im() const
{
    return m_hooks.imController ? m_hooks.imController() : nullptr;
}

CRecentSessListView* CRecentSessController::_view() const
{
    return m_listView.data();
}

CRecentSessListView* CRecentSessController::ListView() const
{
    return m_listView.data();
}

void CRecentSessController::SetListView(CRecentSessListView* view)
{
    m_listView = view;
    if (!view || view->HasAvatarPathSource()) {
        return;
    }
    // A row refreshes its picture from the avatar model once the picture arrived.
    const std::shared_ptr<CAvatarSubModel> avatars = m_models.avatar ? m_models.avatar : CAvatarSubModel::GetInstance();
    view->SetAvatarPathSource([avatars](bool single, const QString& sessId, qint64 gid) {
        if (!avatars) {
            return QString();
        }
        return single ? avatars->GetSingleAvatar(gid, false) : avatars->GetAvatarPath(sessId, false);
    });
}

SessionItemInfo CRecentSessController::_row(const QString& sessId) const
{
    // The model's row is the one every role write reaches; the view's copy may lag behind it.
    for (const SessionItemInfo& item : GetRecentSessItemList()) {
        if (item.sessionId == sessId) {
            return item;
        }
    }
    const CRecentSessListView* view = _view();
    return view != nullptr ? view->GetItem(sessId) : SessionItemInfo();
}

bool CRecentSessController::_hasRow(const QString& sessId) const
{
    const CRecentSessListView* view = _view();
    return view != nullptr && view->GetItemMap().contains(sessId);
}

RecentSessShowInfo* CRecentSessController::_findShowInfo(const QString& sessId)
{
    for (RecentSessShowInfo& info : m_showInfoList) {
        if (info.sessionId == sessId) {
            return &info;
        }
    }
    return nullptr;
}

void CRecentSessController::_recordPeer(qint64 peerGid, const QString& sessId)
{
    // The file assistant's id names no peer (0): nobody's presence to ask for.
    if (peerGid > 0) {
        m_peerSessMap.insert(peerGid, sessId);
    }
}

QString CRecentSessController::GetSelectedSessId() const
{
    const CRecentSessListView* view = _view();
    if (view == nullptr || !view->currentIndex().isValid()) {
        return QString();
    }
    return view->currentIndex().data(RecentSessRole::SessIdRole).toString();
}

const QVector<SessionItemInfo>& CRecentSessController::GetRecentSessItemList() const
{
    const CRecentSessListView* view = _view();
    return view != nullptr ? view->GetModel()->Items() : NoRows();
}

void CRecentSessController::_onLoginDone(LoginInfo loginInfo)
{
    Q_UNUSED(loginInfo)
}

void CRecentSessController::_onMainWndInitDone()
{
    if (m_listView.isNull() && m_hooks.listView) {
        SetListView(m_hooks.listView());
    }
    CRecentSessListView* view = _view();
    if (view == nullptr) {
        ZLOG_WARNING << "the main window has no session list";
        return;
    }
    connect(view, &QAbstractItemView::clicked, this, &CRecentSessController::_onUIRecentSessListNodeClick,
            Qt::UniqueConnection);
    connect(view, &QWidget::customContextMenuRequested, this, &CRecentSessController::_onUIShowContextMenu,
            Qt::UniqueConnection);
    if (const auto avatars = m_models.avatar) {
        view->SetAvatarPathSource([avatars](bool single, const QString& sessId, qint64 gid) {
            return single ? avatars->GetSingleAvatar(gid, true) : avatars->GetAvatarPath(sessId, true);
        });
    }
    view->ShowLoadingTip();
    // What came before the view: the rows from the show infos kept meanwhile.
    if (!m_showInfoList.isEmpty()) {
        view->SetRecallMap(m_recallUnreadMap);
        view->SetRecentSessList(m_showInfoList, {}, m_userStateMap);
        for (const auto& [id, drafts] : m_draftMap) {
            if (!drafts.empty()) {
                _onShowDraftIfNeed(id, drafts.front().text, true);
            }
        }
        view->SelectSess(m_curSessId, false);
    }
    if (m_models.session) {
        m_models.session->GetRecentSessListFromLocal(0);
        m_models.session->GetSessNoDisturb();
    }
    if (m_models.workspace) {
        m_models.workspace->SyncFavoriteData();
    }
}

RecentSessShowInfo CRecentSessController::_prepareRecentSessShowInfo(const CSessionInfo& session)
{
    RecentSessShowInfo info;
    const qint64 myGid = _myGid();
    if (IsSingleType(session.type)) {
        info.peerGid = ClientUtils::GetPeerGidFromSessId(session.sessionId, myGid);
        CUserInfo user;
        bool found = false;
        if (m_hooks.userInfo) {
            found = m_hooks.userInfo(info.peerGid, user);
        } else if (const auto org = AppModel::GetInstance()->OrgDataMgr()) {
            ErrInfo error;
            found = org->GetUserInfo(info.peerGid, user, error);
        }
        QString title;
        if (found && user.gid != 0) {
            info.peerGender = user.gender;
            info.peerDeleted = user.isDeleted;
            const auto im = _im();
            const int mode = im ? im->GetNameDisplayMode() : CIMController::kDefaultNameDisplayMode;
            title = ClientUtils::FormatUserName(mode, user.account, user.chsName);
        }
        info.title = title;
    } else {
        info.title = session.title;
    }
    info.sessionId = session.sessionId;
    info.isGroup = session.isGroup;
    info.sessType = session.type;
    info.lastMsgId = static_cast<double>(session.maxMsgId);
    info.int3 = m_userStateMap.value(session.sessionId, 0);
    info.lastMsgText = session.lastMsgText;
    if (session.type == 2 || session.type == 3) {
        int32_t count = 0;
        bool ok = false;
        if (m_hooks.specialUnreadCount) {
            ok = m_hooks.specialUnreadCount(session.sessionId, count);
        } else if (const auto sessions = AppModel::GetInstance()->SessionDataMgr()) {
            std::vector<CMsgInfo> unread;
            ok = sessions->GetSpecialMsgStateList(session.sessionId, unread);
            count = static_cast<int32_t>(unread.size());
        }
        info.unreadCount = ok ? count : 0;
    } else {
        info.unreadCount = session_rules::UnreadCount(session, true);
    }
    info.lastReadMsgId = static_cast<double>(std::max(session.lastReadMsgId, session.firstMsgIdLocal));
    if (ClientUtils::IsFileAssistantSessId(session.sessionId)) {
        info.topTime = _now();
    }
    EntAppInfo app;
    if (ClientUtils::IsEntAppSess(session.type, session.sessionId)) {
        bool ok = false;
        if (m_hooks.appInfo) {
            ok = m_hooks.appInfo(session.sessionId, app);
        } else if (const auto workspace = AppModel::GetInstance()->WorkspaceDataMgr()) {
            ok = workspace->GetEntAppInfo(session.sessionId, app);
        }
        if (!ok) {
            ZLOG_ERROR << "sessId:" << session.sessionId << " get app info failed";
            app = EntAppInfo();
        }
    }
    info.time = session_rules::RowTime(session);
    if (m_hooks.sessAvatar) {
        info.avatarPath = m_hooks.sessAvatar(session, app);
    } else if (m_models.avatar) {
        info.avatarPath = m_models.avatar->GetSessAvatarById(session, app, true);
    }
    if (!IsSingleType(session.type)) {
        info.title = session.title;
    }
    // An application's session is named by the application in the user's language, as the list
    // loaded it; its record's own title is the server's one name for it.
    if (session.type == 6 && !app.appName.isEmpty()) {
        info.title = app.appName;
    }
    // The file assistant has no peer to name: titled by its id, as the model titles it.
    if (const QString assistant = CSessionModel::AssistantTitle(session); !assistant.isEmpty()) {
        info.title = assistant;
    }
    info.noDisturb = std::find(m_noDisturbList.begin(), m_noDisturbList.end(), session.sessionId) !=
                     m_noDisturbList.end();
    info.atMe = session.atMe;
    info.announcePending = session.announcePending;
    info.groupType = session.groupType;
    return info;
}

SessionItemInfo CRecentSessController::_sessInfoConvertToSessItemInfo(const CSessionInfo& session)
{
    SessionItemInfo item;
    item.sessionId = session.sessionId;
    item.sessType = session.type;
    item.title = session.title;
    item.lastMsgText = session.lastMsgText;
    item.activeTime = session_rules::RowTime(session);
    item.timeText = ClientUtils::FormatRecentSessTime(item.activeTime, _now());
    item.maxMsgId = session.maxMsgId;
    item.unreadCount = session_rules::UnreadCount(session, true) - m_recallUnreadMap.value(session.sessionId).size();
    item.isGroup = session.isGroup;
    item.groupType = session.groupType;
    item.isAtMe = session.atMe;
    item.isUncheckedAnnoce = session.announcePending;
    item.isRcaSess = session.type == 10 || session.type == 11;
    if (IsSingleType(session.type)) {
        _recordPeer(ClientUtils::GetPeerGidFromSessId(session.sessionId, _myGid()), session.sessionId);
        item.userState = m_userStateMap.value(session.sessionId, 0);
    }
    return item;
}

void CRecentSessController::_updateRecentSess(const CSessionInfo& session)
{
    if (session.sessionId.isEmpty() || session.type == 5) {
        return;
    }
    RecentSessShowInfo info = _prepareRecentSessShowInfo(session);
    m_showInfoMap[session.sessionId] = info;
    CRecentSessListView* view = _view();
    RecentSessShowInfo* stored = _findShowInfo(session.sessionId);
    if (stored != nullptr) {
        info.isSticky = stored->isSticky;
        info.stickTime = stored->stickTime;
        info.announcePending = stored->announcePending;
        *stored = info;
        if (view != nullptr && _hasRow(session.sessionId)) {
            view->SetRecallMap(m_recallUnreadMap);
            SessionItemInfo item = view->ConvertToItem(info);
            item.title = info.title;
            item.sessType = session.type;
            item.lastMsgText = session.lastMsgText.isEmpty() ? info.lastMsgText : session.lastMsgText;
            view->UpdateTimeAndUnread(_sessInfoConvertToSessItemInfo(session));
            if (IsSingleType(session.type)) {
                item.userState = m_userStateMap.value(session.sessionId, 0);
            }
            // Only the count changes when the row already shows this message and title: messages of
            // one burst share their time to the millisecond, and a record refreshed by the server may
            // name the burst's newest id before the message that comes with it. A rename brings no
            // message.
            const SessionItemInfo shown = _row(session.sessionId);
            if (shown.activeTime == session_rules::RowTime(session) && shown.maxMsgId == item.maxMsgId &&
                shown.lastMsgText == item.lastMsgText && shown.title == item.title) {
                view->SetUnreadCount(item);
            } else {
                view->UpdateItemKeepDraft(item);
            }
            view->SelectSess(m_curSessId, false);
        }
    } else {
        m_showInfoList.append(info);
        if (IsSingleType(session.type)) {
            _recordPeer(info.peerGid, session.sessionId);
        }
        SortInListOrder(m_showInfoList);
        if (view != nullptr) {
            view->SetRecallMap(m_recallUnreadMap);
            SessionItemInfo item = view->ConvertToItem(info);
            view->InsertItem(item, 0);
            if (!item.isSticky) {
                view->UpdateItemByTime(item);
            }
            view->SelectSess(m_curSessId, false);
        }
    }
    _updateUnreadCount();
    emit onRefreshUnreadList(m_unreadList);
}

RecentSessShowInfoList CRecentSessController::UnreadListOf(const RecentSessShowInfoList& infos,
                                                           const QMap<QString, QSet<qint64>>& recalled, int& total)
{
    RecentSessShowInfoList list;
    qint64 sum = 0;
    for (const RecentSessShowInfo& info : infos) {
        if (info.sessType == 4 || info.sessType == 5 || info.noDisturb || info.unreadCount <= 0) {
            continue;
        }
        list.append(info);
        // Only recalls the session's own count holds: above its read mark, at most that count.
        qint64 gone = 0;
        for (const qint64 id : recalled.value(info.sessionId)) {
            if (id > static_cast<qint64>(info.lastReadMsgId)) {
                ++gone;
            }
        }
        sum += std::max<qint64>(0, info.unreadCount - gone);
    }
    SortInListOrder(list);
    total = static_cast<int>(std::clamp<qint64>(sum, 0, std::numeric_limits<int>::max()));
    return list;
}

void CRecentSessController::_updateUnreadCount()
{
    m_unreadList = UnreadListOf(m_showInfoList, m_recallUnreadMap, m_totalUnread);
    emit onTotalUnreadCountChange(m_totalUnread);
}

void CRecentSessController::_onGetRecentSessListDone(int32_t fromType, CSessionInfoList removeSessInfo,
                                                     RecentSessShowInfoList recentSessShowInfoList)
{
    CRecentSessListView* view = _view();
    const RecentSessShowInfoList before = m_showInfoList;
    if (fromType == 0 || fromType == 2) {
        m_showInfoList = recentSessShowInfoList;
        if (m_models.session) {
            m_models.session->GetRecentSessListFromNet(0);
        }
        if (view != nullptr && !recentSessShowInfoList.isEmpty()) {
            view->HideLoadingTip();
        }
    } else {
        ZLOG_INFO << "GetRecentSessListDone from net...";
        if (m_showInfoList.isEmpty()) {
            m_showInfoList = recentSessShowInfoList;
        } else {
            for (const RecentSessShowInfo& given : recentSessShowInfoList) {
                if (given.sessType == 5) {
                    continue;
                }
                m_showInfoList.erase(std::remove_if(m_showInfoList.begin(), m_showInfoList.end(),
                                                    [&](const RecentSessShowInfo& info) {
                                                        return info.sessionId == given.sessionId;
                                                    }),
                                     m_showInfoList.end());
                m_showInfoList.append(given);
            }
        }
        for (const CSessionInfo& removed : removeSessInfo) {
            m_showInfoList.erase(std::remove_if(m_showInfoList.begin(), m_showInfoList.end(),
                                                [&](const RecentSessShowInfo& info) {
                                                    return info.sessionId == removed.sessionId;
                                                }),
                                 m_showInfoList.end());
        }
    }
    // A session of type 5 is never listed.
    m_showInfoList.erase(std::remove_if(m_showInfoList.begin(), m_showInfoList.end(),
                                        [](const RecentSessShowInfo& info) { return info.sessType == 5; }),
                         m_showInfoList.end());
    SortInListOrder(m_showInfoList);
    if (view != nullptr) {
        view->SetRecallMap(m_recallUnreadMap);
        view->SetRecentSessList(m_showInfoList, removeSessInfo, m_userStateMap);
        for (const auto& [id, drafts] : m_draftMap) {
            if (!drafts.empty()) {
                _onShowDraftIfNeed(id, drafts.front().text, true);
            }
        }
        view->HideLoadingTip();
    }
    if (!m_curSessId.isEmpty()) {
        if (view != nullptr) {
            view->SelectSess(m_curSessId, false);
        }
        // The open chat catches up with what the load brought, compared with the list as it stood.
        const auto old = std::find_if(before.begin(), before.end(),
                                      [this](const RecentSessShowInfo& i) { return i.sessionId == m_curSessId; });
        const auto fresh = std::find_if(recentSessShowInfoList.begin(), recentSessShowInfoList.end(),
                                        [this](const RecentSessShowInfo& i) { return i.sessionId == m_curSessId; });
        if (old != before.end() && fresh != recentSessShowInfoList.end() && old->time != fresh->time &&
            !ClientUtils::IsBroadcastSessId(m_curSessId) && !ClientUtils::IsSystemSessId(m_curSessId) &&
            m_models.session) {
            m_models.session->UpdateLastReadMsgId(m_curSessId, static_cast<qint64>(fresh->lastMsgId), _now());
        }
    }
    m_showInfoMap.clear();
    for (const RecentSessShowInfo& info : qAsConst(m_showInfoList)) {
        m_showInfoMap[info.sessionId] = info;
        if (IsSingleType(info.sessType)) {
            const qint64 peer =
                info.peerGid != 0 ? info.peerGid : ClientUtils::GetPeerGidFromSessId(info.sessionId, _myGid());
            _recordPeer(peer, info.sessionId);
        }
    }
    m_unreadList = UnreadListOf(m_showInfoList, m_recallUnreadMap, m_totalUnread);
    emit onRefreshUnreadList(m_unreadList);
    emit onTotalUnreadCountChange(m_totalUnread);
    _onGetSingleSessUserStates();
    if (view != nullptr) {
        for (const auto& change : qAsConst(m_avatarChangeSet)) {
            view->RefreshAvatar(change.first, change.second);
        }
    }
    if (!m_curSessId.isEmpty() && m_models.session) {
        m_models.session->GetLastMsgList(m_curSessId);
    }
}

void CRecentSessController::_onSessionChanged(CSessionInfo session)
{
    const auto im = _im();
    if (im && im->GetCurSessId() == session.sessionId) {
        session.atMe = false;
        if (m_models.session) {
            m_models.session->RemoveSessIdFromList(session.sessionId);
        }
    }
    // Read as it comes only when in sight: the row must count what the tray and the badge count.
    if (im && im->IsSessInSight(session.sessionId) && QApplication::focusWidget() != nullptr) {
        session.lastReadMsgId = session.maxMsgId;
    }
    _updateRecentSess(session);
}

void CRecentSessController::_onSessSelectedChanged(const CSessionInfo& session)
{
    const QString previous = m_curSessId;
    const auto im = _im();
    if (!previous.isEmpty() && im) {
        CMsgInfo draft;
        if (im->GetSessDraft(previous, draft)) {
            if (draft.msgType == 27) {
                if (m_hooks.stopRemoteDesktop) {
                    m_hooks.stopRemoteDesktop(previous);
                } else {
                    ZLOG_INFO << "no chat window to stop the remote desktop of" << previous;
                }
            } else {
                _onShowDraftIfNeed(previous, draft.text, false);
            }
        }
    }
    m_curSessId = session.sessionId;
    CRecentSessListView* view = _view();
    if (view != nullptr) {
        view->SelectSess(m_curSessId, false);
    }
    if (m_hooks.switchToChatsTab) {
        m_hooks.switchToChatsTab();
    }
    m_recallUnreadMap.remove(session.sessionId);
    _updateRecentSess(session);
    _clearSelectedAtMe();
    if (view != nullptr && _hasRow(m_curSessId)) {
        SessionItemInfo item = _row(m_curSessId);
        if (item.hasDraft) {
            const auto shown = m_showInfoMap.find(m_curSessId);
            item.lastMsgText = shown != m_showInfoMap.end() ? shown->second.lastMsgText : session.lastMsgText;
            item.hasDraft = false;
            view->SetDraft(item);
        }
    }
    if (!previous.isEmpty() && im) {
        im->SaveDraft();
    }
}

void CRecentSessController::_clearSelectedAtMe()
{
    CRecentSessListView* view = _view();
    if (view != nullptr && _hasRow(m_curSessId)) {
        SessionItemInfo item = _row(m_curSessId);
        if (item.isAtMe) {
            item.isAtMe = false;
            view->SetAtMe(item);
        }
    }
    if (_findShowInfo(m_curSessId) != nullptr && m_models.session) {
        m_models.session->RemoveSessIdFromList(m_curSessId);
    }
}

void CRecentSessController::_onCreateMultipleSessDone(QString reqId, CSessionInfo sessInfo, IMShowInfo imShowInfo,
                                                      CUserInfoList userInfoList)
{
    Q_UNUSED(reqId)
    Q_UNUSED(imShowInfo)
    Q_UNUSED(userInfoList)
    if (CRecentSessListView* view = _view()) {
        const SessionItemInfo item = _sessInfoConvertToSessItemInfo(sessInfo);
        view->InsertItem(item, 0);
        view->SetUserState(item);
        if (!item.isSticky) {
            view->UpdateItemByTime(item);
        }
        view->SelectSess(m_curSessId, false);
    }
    _updateRecentSess(sessInfo);
}

void CRecentSessController::_onOneRecentSessUpdateDone(QString sessId, int32_t updateType,
                                                       RecentSessShowInfo recentSessShowInfo)
{
    if (RecentSessShowInfo* stored = _findShowInfo(sessId)) {
        recentSessShowInfo.announcePending = stored->announcePending;
        *stored = recentSessShowInfo;
    }
    m_showInfoMap[sessId] = recentSessShowInfo;
    CRecentSessListView* view = _view();
    if (updateType == kSessionChanged) {
        _showChangedSession(recentSessShowInfo);
    } else if (view != nullptr && _hasRow(sessId)) {
        SessionItemInfo item = _row(sessId);
        switch (updateType) {
        case 1:
        case 10:
        case 13:
        case 14:
        case 11:
        case 19:
            if ((updateType == 11 || updateType == 19) && recentSessShowInfo.unreadCount == 0 && item.isAtMe) {
                item.isAtMe = false;
                view->SetAtMe(item);
            }
            item.unreadCount = recentSessShowInfo.unreadCount - m_recallUnreadMap.value(sessId).size();
            view->SetUnreadCount(item);
            _updateUnreadCount();
            emit onRefreshUnreadList(m_unreadList);
            break;
        case 20:
            item.lastMsgText = recentSessShowInfo.lastMsgText;
            view->SetLastMsgText(item);
            break;
        default:
            break;
        }
    } else {
        _updateUnreadCount();
    }
    emit onRefreshUnreadList(m_unreadList);
}

// A session whose title, members or picture changed, or a new one: its row as the model made it,
// added when the list has none yet.
void CRecentSessController::_showChangedSession(const RecentSessShowInfo& info)
{
    CRecentSessListView* view = _view();
    if (_findShowInfo(info.sessionId) == nullptr) {
        m_showInfoList.append(info);
        SortInListOrder(m_showInfoList);
        if (view != nullptr) {
            view->SetRecallMap(m_recallUnreadMap);
            const SessionItemInfo item = view->ConvertToItem(info);
            view->InsertItem(item, 0);
            if (!item.isSticky) {
                view->UpdateItemByTime(item);
            }
            view->SelectSess(m_curSessId, false);
        }
        return;
    }
    if (view == nullptr || !_hasRow(info.sessionId)) {
        return;
    }
    SessionItemInfo item = _row(info.sessionId);
    item.title = info.title;
    item.avatarPath = info.avatarPath;
    view->UpdateItemKeepDraft(item);
    view->SelectSess(m_curSessId, false);
}

void CRecentSessController::_onGetRevokeEvent(EventInfo eventInfo, RevokeMsgShowInfo revokeInfo)
{
    RecentSessShowInfo* stored = _findShowInfo(eventInfo.sessionId);
    if (stored == nullptr) {
        return;
    }
    const qint64 msgId = static_cast<qint64>(eventInfo.msgId);
    const bool unread = msgId > static_cast<qint64>(stored->lastReadMsgId);
    CRecentSessListView* view = _view();
    if (msgId != static_cast<qint64>(stored->lastMsgId)) {
        if (unread) {
            m_recallUnreadMap[eventInfo.sessionId].insert(msgId);
        }
        if (view != nullptr && _hasRow(eventInfo.sessionId)) {
            view->SetRecallMap(m_recallUnreadMap);
            view->SetUnreadCount(view->ConvertToItem(*stored));
        }
    } else {
        if (view != nullptr) {
            view->RevokeItem(eventInfo, revokeInfo, unread);
        }
        stored->lastMsgText = ClientUtils::GetRecallTipText(revokeInfo);
        m_showInfoMap[eventInfo.sessionId] = *stored;
        if (unread) {
            m_recallUnreadMap[eventInfo.sessionId].insert(msgId);
        }
        if (view != nullptr) {
            view->SetRecallMap(m_recallUnreadMap);
        }
    }
    _updateUnreadCount();
    emit onRefreshUnreadList(m_unreadList);
}

void CRecentSessController::_onRevokeMsgDone(QString sessId, qint64 msgId, RevokeMsgShowInfo revokeInfo)
{
    CRecentSessListView* view = _view();
    if (view == nullptr || !_hasRow(sessId) || _row(sessId).maxMsgId != msgId) {
        return;
    }
    EventInfo event;
    event.eventType = 11;
    event.sessionId = sessId;
    event.msgId = static_cast<double>(msgId);
    view->RevokeItem(event, revokeInfo, false);
}

void CRecentSessController::_onGetStickChangedUpdate(StickySessInfoList stickySessInfoList)
{
    for (RecentSessShowInfo& info : m_showInfoList) {
        const auto pinned =
            std::find_if(stickySessInfoList.begin(), stickySessInfoList.end(),
                         [&](const StickySessInfo& s) { return s.sessionId == info.sessionId; });
        info.isSticky = pinned != stickySessInfoList.end();
        info.stickTime = info.isSticky ? pinned->stickTime : 0;
    }
    CRecentSessListView* view = _view();
    if (view == nullptr) {
        return;
    }
    QStringList before = view->GetStickySessIds();
    std::sort(before.begin(), before.end());
    std::sort(stickySessInfoList.begin(), stickySessInfoList.end(),
              [](const StickySessInfo& a, const StickySessInfo& b) { return a.sessionId < b.sessionId; });
    for (const QString& id : qAsConst(before)) {
        const bool still = std::any_of(stickySessInfoList.begin(), stickySessInfoList.end(),
                                       [&](const StickySessInfo& s) { return s.sessionId == id; });
        if (!still && _hasRow(id)) {
            SessionItemInfo item = _row(id);
            item.isSticky = false;
            view->UpdateItemByTime(item);
        }
    }
    for (const StickySessInfo& pinned : stickySessInfoList) {
        if (before.contains(pinned.sessionId) || !_hasRow(pinned.sessionId)) {
            continue;
        }
        SessionItemInfo item = _row(pinned.sessionId);
        item.isSticky = true;
        item.stickyTime = pinned.stickTime;
        view->StickItem(item);
    }
    view->SelectSess(m_curSessId, false);
}

void CRecentSessController::_onGetSessNoDisturbDone(std::vector<QString> newNotDisturbList,
                                                    std::vector<QString> releaseNotDisturbList)
{
    const auto apply = [this](const std::vector<QString>& ids, bool on) {
        for (const QString& id : ids) {
            if (RecentSessShowInfo* stored = _findShowInfo(id)) {
                stored->noDisturb = on;
            }
            if (_hasRow(id)) {
                SessionItemInfo item = _row(id);
                item.isNoDisturb = on;
                _view()->SetNoDisturb(item);
            }
        }
    };
    apply(newNotDisturbList, true);
    apply(releaseNotDisturbList, false);
    m_noDisturbList = std::move(newNotDisturbList);
    _updateUnreadCount();
    emit onRefreshUnreadList(m_unreadList);
}

void CRecentSessController::_onSetSessNoDisturbDone(QString sessId, bool onOff, bool isSucc)
{
    if (!isSucc) {
        return;
    }
    const auto listed = std::find(m_noDisturbList.begin(), m_noDisturbList.end(), sessId);
    if (onOff == (listed != m_noDisturbList.end())) {
        return;
    }
    if (onOff) {
        m_noDisturbList.push_back(sessId);
    } else {
        m_noDisturbList.erase(listed);
    }
    if (_hasRow(sessId)) {
        SessionItemInfo item = _row(sessId);
        item.isNoDisturb = onOff;
        _view()->SetNoDisturb(item);
    }
    if (RecentSessShowInfo* stored = _findShowInfo(sessId)) {
        stored->noDisturb = onOff;
    }
    const auto shown = m_showInfoMap.find(sessId);
    if (shown != m_showInfoMap.end()) {
        shown->second.noDisturb = onOff;
        if (shown->second.unreadCount != 0) {
            _updateUnreadCount();
            emit onRefreshUnreadList(m_unreadList);
            emit onTotalUnreadCountChange(m_totalUnread);
        }
    }
}

void CRecentSessController::_onShowDraftIfNeed(const QString& sessId, const QString& draftStr, bool isFirst)
{
    CRecentSessListView* view = _view();
    if (view == nullptr || !_hasRow(sessId)) {
        return;
    }
    const auto last = m_lastDraftMap.constFind(sessId);
    const bool changed = last == m_lastDraftMap.constEnd() || *last != draftStr;
    m_lastDraftMap.insert(sessId, draftStr);
    SessionItemInfo item = _row(sessId);
    item.lastMsgText = draftStr;
    item.hasDraft = true;
    item.isAtMe = false;
    item.isUncheckedAnnoce = false;
    const bool retime = !isFirst && changed;
    if (retime) {
        item.timeText = ClientUtils::FormatMsgTime(_now());
    }
    view->SetDraft(item);
    if (retime) {
        view->UpdateTimeAndUnread(item);
    }
    if (m_models.session) {
        m_models.session->GetSessInfo(item);
    }
}

void CRecentSessController::_onShowUncheckedAnnoceIfNeed(QString sessId, bool isShow)
{
    if (RecentSessShowInfo* stored = _findShowInfo(sessId)) {
        stored->announcePending = isShow;
    }
    const auto shown = m_showInfoMap.find(sessId);
    if (shown != m_showInfoMap.end()) {
        shown->second.announcePending = isShow;
    }
    if (_hasRow(sessId)) {
        SessionItemInfo item = _row(sessId);
        item.isUncheckedAnnoce = isShow;
        _view()->SetUncheckedAnnoce(item);
    }
}

void CRecentSessController::_onGetSessListDraftListDone(std::map<QString, CMsgInfoList> drafts)
{
    if (const auto im = _im()) {
        auto copy = drafts;
        im->SetSessDraftList(std::move(copy));
    }
    m_draftMap = std::move(drafts);
}

void CRecentSessController::_onGetChangedAvatarInfoListDone(CAvatarInfoList avatarInfoList)
{
    CRecentSessListView* view = _view();
    if (view == nullptr) {
        return;
    }
    for (const CAvatarInfo& avatar : avatarInfoList) {
        QString sessId = avatar.keyId;
        if (!_hasRow(sessId)) {
            sessId = m_peerSessMap.value(avatar.keyId.toLongLong());
        }
        if (sessId.isEmpty() || !_hasRow(sessId)) {
            continue;
        }
        SessionItemInfo item = _row(sessId);
        item.avatarPath = avatar.filePath;
        view->UpdateAvatar(item);
    }
}

void CRecentSessController::_onAvatarChanged(QString sessionId, qint64 gid)
{
    if (sessionId.isEmpty()) {
        sessionId = ClientUtils::MakeSingleSessId(gid, _myGid());
    }
    if (CRecentSessListView* view = _view()) {
        view->RefreshAvatar(sessionId, gid);
    }
    m_avatarChangeSet.insert(qMakePair(sessionId, gid));
}

void CRecentSessController::_onGetSingleSessUserStates()
{
    if (m_peerSessMap.isEmpty()) {
        return;
    }
    std::set<qint64> gids;
    for (auto it = m_peerSessMap.cbegin(); it != m_peerSessMap.cend(); ++it) {
        gids.insert(it.key());
    }
    const std::weak_ptr<CRecentSessController> weak = weak_from_this();
    auto apply = [weak](std::vector<std::pair<qint64, int32_t>> states) {
        if (const auto self = weak.lock()) {
            self->_applyUserStates(states);
        }
    };
    if (m_hooks.userStates) {
        m_hooks.userStates(gids, apply);
    } else if (m_models.state) {
        m_models.state->GetUserStateAsync(gids, [apply](bool ok, std::vector<zr_gen::UserState> states) {
            if (!ok) {
                return;
            }
            std::vector<std::pair<qint64, int32_t>> pairs;
            pairs.reserve(states.size());
            for (const zr_gen::UserState& state : states) {
                pairs.emplace_back(state.gid, state.state);
            }
            apply(std::move(pairs));
        });
    }
}

void CRecentSessController::_applyUserStates(const std::vector<std::pair<qint64, int32_t>>& states)
{
    CRecentSessListView* view = _view();
    for (const auto& [gid, state] : states) {
        const QString sessId = m_peerSessMap.value(gid);
        if (view == nullptr || sessId.isEmpty() || !_hasRow(sessId)) {
            continue;
        }
        if (state == m_userStateMap.value(sessId, 0)) {
            continue;
        }
        SessionItemInfo item = _row(sessId);
        item.userState = state;
        view->SetUserState(item);
        m_userStateMap.insert(sessId, state);
    }
}

void CRecentSessController::RemoveSessFromList(const QString& sessId)
{
    const auto first = std::find_if(m_showInfoList.begin(), m_showInfoList.end(),
                                    [&](const RecentSessShowInfo& i) { return i.sessionId == sessId; });
    if (first != m_showInfoList.end()) {
        m_showInfoList.erase(first);
    }
    CRecentSessListView* view = _view();
    if (view == nullptr || !_hasRow(sessId)) {
        return;
    }
    m_showInfoMap.erase(sessId);
    view->RemoveItem(_row(sessId));
    if (sessId == m_curSessId) {
        m_curSessId.clear();
    }
    view->setCurrentIndex(QModelIndex());
    _updateUnreadCount();
    if (m_hooks.showDefaultPage) {
        m_hooks.showDefaultPage();
    }
    emit onRefreshUnreadList(m_unreadList);
}
