/*
 * Turns session updates and incoming messages into a tone, a taskbar alert, cards and opened
 * sessions. Session updates share one frame timer: the first of a quiet spell is handled at once
 * and starts it, later ones collect in a pending record that the timer's handler flushes, rearming
 * until a frame gathers nothing. Broadcast and system messages take another path: a pool worker
 * reads their content and posts a popup card back to the controller's thread. Clicks on cards come
 * back here and lead to the session model or the hooks. Nothing arrives from the models until Init
 * has connected them.
 */
#include "notifaction_controller.h"

#include "notify_detail_card.h"
#include "notify_msg_box.h"
#include "notify_popup_card.h"
#include "ui/shared/application_helpers.h"
#include "ui/shared/audio_player.h"

#include "client_utils/file_helpers.h"
#include "client_utils/session_id.h"
#include "data/json_read.h"
#include "data/session_info.h"
#include "model/app_model.h"
#include "model/avatar_model.h"
#include "model/session_model.h"
#include "model/setting_model.h"
#include "model/state_model.h"
#include "platform/thread_pool.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <algorithm>

const char CNotifactionController::kToneResource[] = "qrc:/voice/msgvm~3.wav";

namespace {

// In the session update path, this type alone brings a card and may open the session; other types
// stop at the tone and the alert.
constexpr int kUpdateNewMessage = 8;
// A refresh makes no tone, but it still alerts the taskbar when the session is not muted.
constexpr int kUpdateRefreshed = 1;
constexpr int kSessBroadcast = 2;
constexpr int kSessSystem = 3;
// A frame's cards are logged with where the box stands once they have moved in.
constexpr int kCardLogDelayMs = CNotifyMsgBox::kAnimationMs + 50;

bool IsBroadcastOrSystem(int32_t sessType)
{
    return sessType == kSessBroadcast || sessType == kSessSystem;
}

} // namespace

// Builds the box up front and wires two timers. Both are single shot; for the frame timer this
// matters, since its being stopped is what marks a quiet spell.
CNotifactionController::CNotifactionController(QObject* parent) : QObject(parent)
{
    (void)_msgBox();
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, &CNotifactionController::_flushFrame);
    m_cardLog.setSingleShot(true);
    // Qt's default coarse timers may be off by about 5%, and the log is meant to tell where the
    // box stands just after the animation.
    m_cardLog.setTimerType(Qt::PreciseTimer);
    connect(&m_cardLog, &QTimer::timeout, this, &CNotifactionController::_logCards);
}

CNotifactionController::~CNotifactionController()
{
    for (const auto& card : m_popupCards) {
        delete card.data();
    }
}

// Call it once: the connections are not unique ones, so a second call with the same models would
// run each slot twice per signal. A null model just leaves its signals unconnected.
void CNotifactionController::Init(const std::shared_ptr<CSessionModel>& sessionModel,
                                  const std::shared_ptr<CStateModel>& stateModel,
                                  const std::shared_ptr<CSettingModel>& settingModel)
{
    m_sessionModel = sessionModel;
    m_stateModel = stateModel;
    m_settingModel = settingModel;
    if (m_sessionModel) {
        const auto* session = m_sessionModel.get();
        connect(session, &CSessionModel::onOneRecentSessUpdateSucc, this,
                &CNotifactionController::_onOneRecentSessUpdateDone);
        connect(session, &CSessionModel::onGetSessNoDisturbSucc, this, &CNotifactionController::_onGetSessNoDisturbDone);
        connect(session, &CSessionModel::onSetSessNoDisturbDone, this, &CNotifactionController::_onSetSessNoDisturbDone);
    }
    if (m_stateModel) {
        connect(m_stateModel.get(), &CStateModel::onNotifyOnline, this, &CNotifactionController::_onNotifyOnline);
    }
    if (m_sessionModel) {
        connect(m_sessionModel.get(), &CSessionModel::onNewMessage, this, &CNotifactionController::_onNewMessage);
    }
}

// Creates the box on first use and connects both overloads of its press signal: the string one
// carries a session id, the integer one a peer id. It is placed once here, before anything can
// show it.
CNotifyMsgBox* CNotifactionController::_msgBox()
{
    if (!m_msgBox) {
        m_msgBox = std::make_unique<CNotifyMsgBox>();
        connect(m_msgBox.get(), qOverload<QString>(&CNotifyMsgBox::onNotifyCardPressed), this,
                qOverload<QString>(&CNotifactionController::_onNewMsgTipShowDetail));
        connect(m_msgBox.get(), qOverload<int64_t>(&CNotifyMsgBox::onNotifyCardPressed), this,
                qOverload<int64_t>(&CNotifactionController::_onNewMsgTipShowDetail));
        m_msgBox->_onAdjustPosition();
    }
    return m_msgBox.get();
}

// The hook wins over the settings model. With neither, the struct's defaults stand: tone and card
// on, window off.
CNotifactionController::AlertSettings CNotifactionController::_settings() const
{
    if (m_hooks.settings) {
        return m_hooks.settings();
    }
    AlertSettings settings;
    if (m_settingModel) {
        settings.tone = m_settingModel->GetIsPlayMessgaeTone();
        settings.card = m_settingModel->GetIsPopupCard();
        settings.window = m_settingModel->GetIsPopupWindow();
    }
    return settings;
}

// Without a hook the answer is false, so updates alert as if the user were elsewhere.
bool CNotifactionController::_mainWndInFront() const
{
    return m_hooks.mainWndInFront && m_hooks.mainWndInFront();
}

// Dropping "qrc:" leaves "/voice/msgvm~3.wav", so a user folder "/u" gives "/u/voice/msgvm~3.wav".
QString CNotifactionController::TonePath(const QString& userDataDir)
{
    return userDataDir + QString::fromLatin1(kToneResource).remove(QStringLiteral("qrc:"));
}

void CNotifactionController::_playTone()
{
    const QString userDir = m_hooks.userDataDir ? m_hooks.userDataDir() : AppModel::GetInstance()->GetUserDataDir();
    const QString target = TonePath(userDir);
    // The player stops a file that plays when it is asked to play it again: a burst of messages
    // would cut the tone off and start it over for each one. The tone that sounds covers them
    // (and its file, being played, needs no check).
    if (!m_hooks.playSound && AudioPlayer::GetInstance()->GetPlayingFile() == target) {
        return;
    }
    // The tone is copied out of the resources once and then found on disk. The source drops just
    // "qrc" and keeps the colon, because ":/voice/..." is how QFile names a resource.
    if (!QFile::exists(target)) {
        ClientUtils::MakeDirIfMissing(userDir + QStringLiteral("/voice"));
        QFile::copy(QString::fromLatin1(kToneResource).remove(QStringLiteral("qrc")), target);
    }
    if (m_hooks.playSound) {
        ZLOG_INFO << "message tone:" << target;
        m_hooks.playSound(target);
        return;
    }
    ZLOG_INFO << "message tone:" << target;
    playAudio(target);
}

// Filters the update, then decides on tone, alert, card and opening in that order, each step
// needing more than the last. For updates at 0, 10 and 20 ms, the first is handled here at once
// and the other two wait for the flush at 32 ms.
void CNotifactionController::_onOneRecentSessUpdateDone(const QString& sessionId, int32_t updateType,
                                                        const RecentSessShowInfo& info)
{
    // New broadcast and system messages are left to _onNewMessage, which gives them a popup card
    // instead; their other updates still pass.
    if (info.unreadCount == 0 || sessionId.isEmpty() || info.sessType == 4 || info.sessType == 5 ||
        info.sessType == 6 || (IsBroadcastOrSystem(info.sessType) && updateType == kUpdateNewMessage)) {
        return;
    }
    // Within a running frame the update is gathered; otherwise it is handled now and opens a frame.
    const bool gathered = m_frame.isActive();
    // An idle timer means a new burst, so the tone may sound again. The flag is cleared before the
    // tone check below, which sets it if this update sounds.
    if (!gathered) {
        m_frame.start();
        m_burstToned = false;
    }
    const AlertSettings settings = _settings();
    const bool muted = m_notDisturb.count(sessionId) > 0;
    // Tested before the main window check, so a message still sounds while the user has the main
    // window in front.
    if (updateType != kUpdateRefreshed && !muted && settings.tone) {
        if (gathered) {
            m_pending.tone = true;
        } else {
            _playTone();
            m_burstToned = true;
        }
    }
    if (muted || _mainWndInFront()) {
        return;
    }
    if (gathered) {
        m_pending.alert = true;
        ++m_pending.updates; // logged once for the burst
    } else {
        _alert();
        ZLOG_INFO << "updateType=" << updateType;
    }
    if (updateType != kUpdateNewMessage || !settings.card) {
        return;
    }
    if (!gathered) {
        _showCards({info});
        if (settings.window) {
            if (m_hooks.showMainWnd) {
                m_hooks.showMainWnd();
            }
            _openSess(sessionId);
        }
        return;
    }
    // The order list keeps a session's first place while the insert replaces its record: updates
    // for A, B, A give the cards A, B, with A showing its latest row.
    if (!m_pending.cards.contains(sessionId)) {
        m_pending.cardOrder.append(sessionId);
    }
    m_pending.cards.insert(sessionId, info);
    if (settings.window) {
        m_pending.opens.append(sessionId);
    }
}

// A duration of 0 keeps the taskbar entry alerting until the window becomes active. Without a hook
// or a window nothing happens.
void CNotifactionController::_alert()
{
    if (QWidget* window = m_hooks.alertWindow ? m_hooks.alertWindow() : nullptr) {
        QApplication::alert(window, 0);
    }
}

// Runs when a frame ends. Following the 0, 10 and 20 ms example, the flush at 32 ms raises one
// alert for two updates and rearms; the one at 64 ms finds nothing, logs 2 updates in 1 frame and
// leaves the timer stopped, so the next update is handled at once.
void CNotifactionController::_flushFrame()
{
    PendingAlerts pending;
    // Taking the gathered work out first leaves a fresh record, so updates that come in while
    // cards are shown or sessions opened do not change the lists being walked.
    std::swap(pending, m_pending);
    if (!pending.tone && !pending.alert && pending.cardOrder.isEmpty()) {
        // A quiet frame ends the burst.
        if (m_burstUpdates > 0) {
            ZLOG_INFO << "updates gathered in a burst:" << m_burstUpdates << "frames:" << m_burstFrames;
        }
        m_burstUpdates = 0;
        m_burstFrames = 0;
        return;
    }
    // Rearmed before the work below, so an update reported during that work counts as part of the
    // burst instead of being handled in the middle of it.
    m_frame.start(); // the next frame gathers again
    // The user may have come to the main window while the frame gathered (a card clicked, the
    // window raised): what it shows needs no card and no alert, as at each update.
    if (_mainWndInFront()) {
        pending.alert = false;
        pending.cardOrder.clear();
        pending.opens.clear();
    }
    // A short tone restarted each time it ends would chime all through a long burst, and
    // each start costs the player's pipeline a change of state on this thread.
    if (pending.tone && !m_burstToned) {
        // Reached when the burst's first update made no sound, for example because its session was
        // muted, and a later one should.
        _playTone();
        m_burstToned = true;
    }
    if (pending.alert) {
        _alert();
        // Logged once when the burst ends: a line a frame cost a long burst more than its cards.
        m_burstUpdates += pending.updates;
        ++m_burstFrames;
    }
    if (!pending.cardOrder.isEmpty()) {
        QList<RecentSessShowInfo> cards;
        for (const QString& id : pending.cardOrder) {
            cards.append(pending.cards.value(id));
        }
        _showCards(cards);
    }
    // The main window is raised once for the frame, ahead of the sessions opened in it.
    if (!pending.opens.isEmpty() && m_hooks.showMainWnd) {
        m_hooks.showMainWnd();
    }
    for (const QString& id : pending.opens) {
        _openSess(id);
    }
}

// The hook replaces the model's own call; with neither, the request is dropped.
void CNotifactionController::_openSess(const QString& sessId)
{
    if (m_hooks.openSess) {
        m_hooks.openSess(sessId);
    } else if (m_sessionModel) {
        m_sessionModel->OpenSess(QString(), sessId);
    }
}

void CNotifactionController::_showCards(const QList<RecentSessShowInfo>& infos)
{
    CNotifyMsgBox* box = _msgBox();
    if (!box->isVisible()) {
        box->show();
    }
    QStringList ids;
    for (const RecentSessShowInfo& info : infos) {
        // A card the stack holds off the screen shows the record when it comes back; until then
        // it is not shown, nor logged (most of a long burst's refreshes).
        if (!box->ShowNotify(info, info.atMe, kCardCloseMs)->isHidden()) {
            ids.append(info.sessionId);
        }
    }
    if (ids.isEmpty()) {
        return;
    }
    // Where the box stands once the cards have moved in: one look for all the cards of a frame.
    // One timer serves every frame's look: a timer each would lengthen the thread's timer list
    // that every other timer of a burst is sorted into.
    if (!m_cardLogClock.isValid()) {
        // Started once and never restarted, so the due times in the queue stay comparable with
        // each other.
        m_cardLogClock.start();
    }
    // Each entry gets the same delay, so the queue is in due order and its front is always the
    // next to log.
    m_cardLogs.push_back({m_cardLogClock.elapsed() + kCardLogDelayMs, ids});
    if (!m_cardLog.isActive()) {
        m_cardLog.start(kCardLogDelayMs);
    }
}

// Logs the entries that are due and rearms for the next. With entries due at 1000 and 1032, a run
// at 1000 logs the first and waits 32 ms more. A run that comes early logs nothing and waits out
// the rest.
void CNotifactionController::_logCards()
{
    const qint64 now = m_cardLogClock.elapsed();
    const QRect at = _msgBox()->ShownGeometry();
    const std::string box =
        QStringLiteral(" box:%1,%2,%3,%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height()).toStdString();
    while (!m_cardLogs.empty() && m_cardLogs.front().first <= now) {
        for (const QString& id : m_cardLogs.front().second) {
            ZLOG_INFO << "new-message card for session:" << id << box;
        }
        m_cardLogs.pop_front();
    }
    if (!m_cardLogs.empty()) {
        m_cardLog.start(int(std::max<qint64>(0, m_cardLogs.front().first - now)));
    }
}

// Additions go in before releases come out, so a session named in both lists ends up not muted.
void CNotifactionController::_onGetSessNoDisturbDone(std::vector<QString> newNotDisturbList,
                                                     std::vector<QString> releaseNotDisturbList)
{
    m_notDisturb.insert(newNotDisturbList.begin(), newNotDisturbList.end());
    // Sessions switched back on elsewhere sound again.
    for (const QString& id : releaseNotDisturbList) {
        m_notDisturb.erase(id);
    }
}

// A failed change leaves the set as it was, in step with the setting that still holds.
void CNotifactionController::_onSetSessNoDisturbDone(QString sessId, bool onOff, bool isSucc)
{
    if (!isSucc) {
        return;
    }
    if (onOff) {
        m_notDisturb.insert(sessId);
    } else {
        m_notDisturb.erase(sessId);
    }
}

// Goes straight to the card stack, past the mute set, the card setting, the main window check and
// the frame.
void CNotifactionController::_onNotifyOnline(RecentSessShowInfo info)
{
    _showCards({info});
}

// A card without a session id just raises the main window.
void CNotifactionController::_onNewMsgTipShowDetail(QString sessId)
{
    ZLOG_INFO << "card clicked, session:" << sessId;
    if (!sessId.isEmpty()) {
        _openSess(sessId);
    } else if (m_hooks.showMainWnd) {
        m_hooks.showMainWnd();
    }
}

void CNotifactionController::_onNewMsgTipShowDetail(int64_t peerId)
{
    if (peerId == 0) {
        return;
    }
    // A peer id names a person, not a session, so the model is asked to prepare a single session
    // between the own gid and the peer. The main window is raised even when there is no model.
    if (m_sessionModel) {
        const qint64 own = m_hooks.ownGid ? m_hooks.ownGid() : AppModel::GetInstance()->GetGid();
        m_sessionModel->PrepareCreateSingleSess(ClientUtils::CreateUuid(), own, peerId);
    }
    if (m_hooks.showMainWnd) {
        m_hooks.showMainWnd();
    }
}

// Runs on a pool worker, so it works from its arguments alone and touches no controller state.
RecentSessShowInfo CNotifactionController::PopupRow(const CMsgInfo& msg, const QString& avatarPath)
{
    RecentSessShowInfo row;
    row.sessionId = msg.sessionId;
    row.time = static_cast<qint64>(msg.msgId);
    row.lastMsgId = msg.msgId;
    row.sessType = msg.sessType;
    row.avatarPath = avatarPath;
    const QJsonObject content = msg.ContentObject();
    row.title = JsonToName(content.value(QStringLiteral("title")));
    const QJsonValue text = content.value(QStringLiteral("text"));
    // Content comes in two shapes: for [{"txt":"a"},{"txt":"b"}] the row's text is "a", and for a
    // plain string it is that string. An empty array takes the second branch too.
    if (text.isArray() && !text.toArray().isEmpty()) {
        row.lastMsgText = JsonText(text.toArray().first().toObject().value(QStringLiteral("txt")), ClientUtils::OutsideField::Text);
    } else {
        row.lastMsgText = JsonText(text, ClientUtils::OutsideField::Text);
    }
    // Without the key the record keeps its own default; with a value that is not a number, toInt
    // gives 0.
    if (content.contains(QStringLiteral("popDuration"))) {
        row.int5 = content.value(QStringLiteral("popDuration")).toInt();
    }
    return row;
}

void CNotifactionController::_onNewMessage(QString sessionId, CMsgInfoList msgList)
{
    Q_UNUSED(sessionId)
    if (msgList.empty() || !IsBroadcastOrSystem(msgList.front().sessType)) {
        return;
    }
    const CMsgInfo msg = msgList.front();
    // The job holds a weak pointer so that a waiting avatar read does not keep the controller
    // alive. It is empty unless a shared_ptr owns the controller, and then no card would appear.
    std::weak_ptr<CNotifactionController> weak = weak_from_this();
    // The hook is copied here, so the worker does not read m_hooks while this thread may replace
    // it.
    auto avatar = m_hooks.popupAvatar;
    if (!avatar) {
        avatar = [](const CMsgInfo& message) {
            CSessionInfo session;
            session.type = message.sessType;
            session.sessionId = message.sessionId;
            const auto model = AppModel::GetInstance()->GetAvatarModel();
            return model ? model->GetSessAvatar(session, true) : QString();
        };
    }
    (void)GetGlobalThreadPool()->enqueue([weak, msg, avatar] {
        const RecentSessShowInfo row = PopupRow(msg, avatar(msg));
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // Widgets must be made on the GUI thread, so the card is created in a queued call. The
        // pointer is locked again there, as the controller may be gone by the time the call runs.
        QMetaObject::invokeMethod(
            self.get(),
            [weak, row, msg] {
                if (const auto controller = weak.lock()) {
                    controller->_showPopupCard(row, msg);
                }
            },
            Qt::QueuedConnection);
    });
}

// Makes a parentless card and tracks it through a QPointer, which turns null when the card is
// deleted. The lambda for the details copies the message, since the click may come long after this
// call returns.
void CNotifactionController::_showPopupCard(const RecentSessShowInfo& row, const CMsgInfo& msg)
{
    auto* card = new CNotifyPopupCard(nullptr, row, msg);
    m_popupCards.append(card);
    connect(card, &CNotifyPopupCard::onViewDetails, this, [this, msg] {
        if (m_hooks.viewSysMessage) {
            m_hooks.viewSysMessage(msg);
        }
    });
    connect(card, &CNotifyPopupCard::onMarkAsRead, this, [this](const QString& sessId, qint64 msgId) {
        if (m_sessionModel) {
            m_sessionModel->UpdateSpecialMsgHasRead(ClientUtils::CreateUuid(), sessId, msgId);
        }
    });
    connect(card, &CNotifyPopupCard::onOpenLinkAction, this, &CNotifactionController::_onOpenLinkAction);
    connect(card, &CNotifyPopupCard::onUIMsgLinkSingleSignOn, this, &CNotifactionController::_onUIMsgLinkSingleSignOn);
    // Qt clears QPointers before it emits destroyed, so the entry of the card that goes is already
    // null and is removed by that.
    connect(card, &QObject::destroyed, this, [this] { m_popupCards.removeAll(nullptr); });
    const QRect screen = QGuiApplication::screens().value(0, QGuiApplication::primaryScreen())->geometry();
    const QRect tray = m_hooks.trayIconGeometry ? m_hooks.trayIconGeometry() : QRect();
    // Without a tray geometry (no host, or one that does not tell) the card sits at the screen's foot.
    const int top = tray.isValid() ? tray.top() : screen.bottom() + 1;
    // QRect's bottom is the last row inside it, hence the 1 added above. On a 1920 by 1080 screen
    // without a tray, a 300 by 200 card has top 1080 and lands at 1619, 879, one pixel clear of
    // the right and bottom edges.
    card->move(screen.width() - card->width() - 1, top - card->height() - 1);
    card->show();
}

// Skips entries whose card is gone, so the pointers returned are set at the time of the call,
// though a card may still go later.
QList<QPointer<CNotifyPopupCard>> CNotifactionController::PopupCards() const
{
    QList<QPointer<CNotifyPopupCard>> cards;
    for (const auto& card : m_popupCards) {
        if (card) {
            cards.append(card);
        }
    }
    return cards;
}

void CNotifactionController::_onOpenLinkAction(QString url)
{
    if (m_sessionModel) {
        m_sessionModel->OpenExternalLink(url);
    }
}

// There is no fallback to the session model here: without the hook the link is not opened, just
// logged.
void CNotifactionController::_onUIMsgLinkSingleSignOn(int32_t openMode, QString url, int32_t application)
{
    if (m_hooks.singleSignOn) {
        m_hooks.singleSignOn(openMode, url, application);
    } else {
        ZLOG_INFO << "no chat controller for a single-sign-on link";
    }
}
