/*
 * Serves presence from a cache that OnUserStateChanged fills: a read returns what is cached and
 * requests the rest, whose states show up in a later read once they have been delivered. Login
 * takes over the data managers, empties the cache and goes online. Network changes and socket
 * disconnects lead to a resume request and, when offline, to a state signal. Online notices are
 * parsed and completed with name and avatar for onNotifyOnline; before login the data managers are
 * null and defaults are used.
 */
#include "state_model.h"

#include "client_utils/untrusted_json.h"
#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "org_data_mgr.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "setting_data_mgr.h"

#include "zr_gen/api.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkConfigurationManager>

std::shared_ptr<CStateModel> CStateModel::GetInstance()
{
    return model_tasks::ProcessWide<CStateModel>();
}

CStateModel::CStateModel(bool watchNetwork)
{
    // Queued signals can carry only registered types, so registration comes before the
    // connections.
    RegisterModelMetaTypes();
    if (watchNetwork) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        m_networkManager = new QNetworkConfigurationManager(this);
        connect(m_networkManager, &QNetworkConfigurationManager::onlineStateChanged, this,
                &CStateModel::_onlineStateChanged);
        // Changing the configuration just resumes the network; no state is announced. The context
        // argument ends the connection when this object is destroyed.
        connect(m_networkManager, &QNetworkConfigurationManager::configurationChanged, this,
                [this] { _resumeNetwork(); });
        QT_WARNING_POP
    }
    CModelHub* hub = CModelHub::Instance();
    connect(hub, &CModelHub::onLoginSucc, this, &CStateModel::_onLoginSucc);
    // The first argument of the signal is taken as isOnline, so false announces offline.
    connect(hub, &CModelHub::onSocketDisconnect, this, &CStateModel::_onlineStateChanged);
    connect(hub, &CModelHub::onNoticeSvrPush, this, &CStateModel::_onNoticeSucc);
}

// The result may be shorter than gids: for {5, 9} with 5 cached, one state is appended and 9 is
// requested. The vector is not cleared first, and without an API the uncached gids are simply left
// out.
void CStateModel::GetUserState(const std::set<qint64>& gids, std::vector<zr_gen::UserState>& states)
{
    std::vector<int64_t> own;
    std::vector<int64_t> global;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (qint64 gid : gids) {
            const auto it = m_cache.find(gid);
            if (it != m_cache.end()) {
                states.push_back(it->second);
            } else {
                (ClientUtils::IsConnectedEnterpriseGid(gid) ? global : own).push_back(gid);
            }
        }
    }
    if (own.empty() && global.empty()) {
        return;
    }
    const auto context = GetModelContext();
    const auto api = context ? context->Api() : nullptr;
    if (!api) {
        return;
    }
    if (!own.empty()) {
        api->FetchUserState(own);
    }
    if (!global.empty()) {
        api->FetchRcaState(global);
    }
}

int32_t CStateModel::GetUserState(qint64 gid)
{
    std::vector<zr_gen::UserState> states;
    GetUserState(std::set<qint64>{gid}, states);
    // -1 keeps unknown apart from kStateOffline, which is 0.
    return states.empty() ? -1 : states.front().state;
}

void CStateModel::GetUserStateAsync(const std::set<qint64>& gids,
                                    std::function<void(bool, std::vector<zr_gen::UserState>)> callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, gids, callback = std::move(callback)] {
        std::vector<zr_gen::UserState> states;
        self->GetUserState(gids, states);
        // Without a callback the job has still requested the uncached states.
        if (!callback) {
            return;
        }
        // The closure holds self so that the model lives until the callback has run. The flag
        // passed is the constant true; gids not cached show just by their absence from states.
        model_tasks::RunOnObjectThread(self.get(), [self, callback, states] { callback(true, states); });
    });
}

void CStateModel::SetMyState(int32_t state)
{
    const auto context = GetModelContext();
    const auto api = context ? context->Api() : nullptr;
    if (api) {
        api->SetMyState(state);
    }
    // The offline state is sent before the connection is dropped. Clearing the cache then keeps
    // states from this connection from being served later.
    if (state == kStateOffline) {
        if (api) {
            api->Disconnect();
        }
        // The lock ends with this block, before the signal. The mutex is not recursive, so a
        // directly connected slot that calls GetUserState would otherwise deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cache.clear();
    }
    ZLOG_INFO << "onMyStateChanged state:" << state;
    emit onMyStateChanged(state);
}

void CStateModel::OnUserStateChanged(const std::vector<zr_gen::UserState>& states)
{
    std::set<qint64> gids;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& state : states) {
            // When a gid occurs twice in one batch the later state wins, and the set announces it
            // once.
            m_cache[state.gid] = state;
            gids.insert(state.gid);
        }
    }
    emit onUserStateChanged(gids);
}

void CStateModel::_onLoginSucc(qint64 /*gid*/)
{
    // Without a context the members keep their earlier values.
    if (const auto context = GetModelContext()) {
        m_stateDataMgr = context->StateDataMgr();
        m_orgDataMgr = context->OrgDataMgr();
        m_settingDataMgr = context->SettingDataMgr();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // States cached before this login must not be served after it.
        m_cache.clear();
    }
    const auto context = GetModelContext();
    if (const auto api = context ? context->Api() : nullptr) {
        api->SetMyState(kStateOnline);
    }
    ZLOG_INFO << "onMyStateChanged state:" << kStateOnline;
    emit onMyStateChanged(kStateOnline);
}

void CStateModel::_resumeNetwork()
{
    const auto context = GetModelContext();
    if (const auto api = context ? context->Api() : nullptr) {
        api->ResumeNetwork();
    }
}

void CStateModel::_onlineStateChanged(bool isOnline)
{
    // Resuming is requested in both directions. Going online is not announced here; _onLoginSucc
    // does that. The cache stays as it is, unlike in SetMyState.
    _resumeNetwork();
    if (!isOnline) {
        ZLOG_INFO << "onMyStateChanged state: kStateOffline";
        emit onMyStateChanged(kStateOffline);
    }
}

qint64 CStateModel::_parseOnlineNotify(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = ClientUtils::ParseUntrustedJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        ZLOG_ERROR << "parse im event error";
        return 0;
    }
    const QJsonObject object = doc.object();
    // The default -1 makes a type that is not a number fail the test instead of passing as 0. So
    // {"type":0,"content":{"gid":123}} yields 123, while type 1 or no type yields 0.
    if (!object.contains(QLatin1String("type")) || object.value(QLatin1String("type")).toInt(-1) != 0) {
        return 0;
    }
    const QJsonObject content = object.value(QLatin1String("content")).toObject();
    if (content.isEmpty() || !content.contains(QLatin1String("gid"))) {
        return 0;
    }
    // Global gids pass 32 bits; read the whole value.
    return content.value(QLatin1String("gid")).toVariant().toLongLong();
}

void CStateModel::_onNoticeSucc(const zr_gen::NoticeInfo& noticeInfo)
{
    if (noticeInfo.dataType != kOnlineNoticeDataType) {
        return;
    }
    // The length is passed explicitly, so the content needs no terminating zero.
    const QByteArray text(reinterpret_cast<const char*>(noticeInfo.content.data()),
                          static_cast<int>(noticeInfo.content.size()));
    const qint64 gid = _parseOnlineNotify(text);
    if (gid == 0) {
        return;
    }
    ZLOG_INFO << "Online Notice, gid:" << gid;
    CUserInfo user;
    if (m_orgDataMgr) {
        ErrInfo err;
        m_orgDataMgr->GetUserInfo(gid, user, err);
    }
    const int rule = m_settingDataMgr ? m_settingDataMgr->GetEntComCfgLimit(false) : 2;
    RecentSessShowInfo info;
    info.title = ClientUtils::FormatUserName(rule, user.account, user.chsName);
    const auto context = GetModelContext();
    const QString avatar = context ? context->GetAvatarPath(QString::number(user.gid)) : QString();
    // A path alone is not enough: if its file does not exist, the built-in picture for the gender
    // is used.
    if (!avatar.isEmpty() && QFileInfo::exists(avatar)) {
        info.avatarPath = avatar;
    } else {
        info.avatarPath = user.gender != 0 ? QStringLiteral(":/common_res/200_004.png")
                                           : QStringLiteral(":/common_res/200_001.png");
    }
    info.lastMsgText = tr("on the line");
    // Taken from the notice, so it is set even when the user lookup found nothing.
    info.peerGid = gid;
    emit onNotifyOnline(info);
}
