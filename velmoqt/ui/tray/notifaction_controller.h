#pragma once

// Desktop alerts for new messages while the user works elsewhere: the message tone, the taskbar
// alert, the stack of new-message cards, the card of a followed colleague who came online, and the
// popup card of each broadcast or system message. Keeps the sessions whose notifications are off,
// and turns a click on a card into opening its session. One per process; main thread (the popup
// card's content is read on a pool worker).

#include "ui/shared/if_utils_singleton.h"

#include "data/msg_info.h"
#include "model/recent_session_row.h"

#include <QStringList>
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class HookReport;
class CNotifyMsgBox;
class CNotifyPopupCard;
class CSessionModel;
class CSettingModel;
class CStateModel;
class QWidget;

class CNotifactionController final : public QObject,
                                     public ifUtils::Singleton<CNotifactionController>,
                                     public std::enable_shared_from_this<CNotifactionController> {
    Q_OBJECT

public:
    static constexpr int kCardCloseMs = 5000;
    // A burst's alerts are handled together once per frame: the first of a quiet spell at once,
    // those that follow within a frame when it ends (one alert, each session's card once with its
    // newest row). The tone sounds once for the whole burst. A frame spans two of the animation's
    // 16 ms frames, as the box moves only every other one while a burst flies cards in: frames of
    // one re-aimed its motion, and woke the face painter, twice for each step shown.
    static constexpr int kFrameMs = 32;
    static const char kToneResource[];

    // The alert switches of the settings.
    struct AlertSettings {
        bool tone = true;
        bool card = true;
        bool window = false;
    };
    // What the controller asks of the rest of the program; each may be left empty.
    struct Hooks {
        // The main window is shown, not minimised, and the active window.
        std::function<bool()> mainWndInFront;
        // The window whose taskbar entry is alerted (the chat area's top level).
        std::function<QWidget*()> alertWindow;
        std::function<void()> showMainWnd;
        // Opens a session (the session model's OpenSess by default).
        // own: the session model when empty; tests record it
        std::function<void(const QString& sessId)> openSess;
        std::function<QRect()> trayIconGeometry;
        // "Show detail" of a popup card (the application-message list opens the message).
        std::function<void(const CMsgInfo&)> viewSysMessage;
        std::function<void(int32_t openMode, QString url, int32_t application)> singleSignOn;
        // own: the application model's folder when empty
        std::function<QString()> userDataDir;
        // own: the signed-in gid when empty
        std::function<qint64()> ownGid;
        // own: the settings model when empty; tests set theirs
        std::function<AlertSettings()> settings;
        // Plays a sound file (the message tone by default).
        // own: the sound player when empty; tests record it
        std::function<void(const QString& path)> playSound;
        // Reads a popup card's avatar (the session model's default icons by default); pool worker.
        // own: the avatar model when empty; tests give a file
        std::function<QString(const CMsgInfo&)> popupAvatar;
    };

    explicit CNotifactionController(QObject* parent = nullptr);
    ~CNotifactionController() override;

    // Models may be null (tests); the hooks not given fall back to the program's own parts.
    void Init(const std::shared_ptr<CSessionModel>& sessionModel, const std::shared_ptr<CStateModel>& stateModel,
              const std::shared_ptr<CSettingModel>& settingModel);
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    [[nodiscard]] CNotifyMsgBox* MsgBox() const { return m_msgBox.get(); }
    [[nodiscard]] const std::set<QString>& NotDisturbSet() const { return m_notDisturb; }
    [[nodiscard]] QList<QPointer<CNotifyPopupCard>> PopupCards() const;

    // The popup card's record from a broadcast or system message: title, text ("text" as a string,
    // or the "txt" of its first element), display seconds ("popDuration", 6 when absent).
    static RecentSessShowInfo PopupRow(const CMsgInfo& msg, const QString& avatarPath);
    // Where the message tone is kept below the user folder.
    static QString TonePath(const QString& userDataDir);

public slots:
    void _onOneRecentSessUpdateDone(const QString& sessionId, int32_t updateType, const RecentSessShowInfo& info);
    void _onGetSessNoDisturbDone(std::vector<QString> newNotDisturbList, std::vector<QString> releaseNotDisturbList);
    void _onSetSessNoDisturbDone(QString sessId, bool onOff, bool isSucc);
    void _onNotifyOnline(RecentSessShowInfo info);
    void _onNewMsgTipShowDetail(QString sessId);
    void _onNewMsgTipShowDetail(int64_t peerId);
    void _onNewMessage(QString sessionId, CMsgInfoList msgList);
    void _onOpenLinkAction(QString url);
    void _onUIMsgLinkSingleSignOn(int32_t openMode, QString url, int32_t application);

private:
    // What the updates of the running frame left to do.
    struct PendingAlerts {
        bool tone = false;
        bool alert = false;
        QStringList cardOrder; // the sessions in the order their first update came
        QHash<QString, RecentSessShowInfo> cards;
        QStringList opens;
        int updates = 0;
    };

    CNotifyMsgBox* _msgBox();
    void _alert();
    void _flushFrame();
    void _showCards(const QList<RecentSessShowInfo>& infos);
    void _logCards();
    void _playTone();
    void _openSess(const QString& sessId);
    void _showPopupCard(const RecentSessShowInfo& row, const CMsgInfo& msg);
    [[nodiscard]] AlertSettings _settings() const;
    [[nodiscard]] bool _mainWndInFront() const;

    std::unique_ptr<CNotifyMsgBox> m_msgBox;
    std::shared_ptr<CSessionModel> m_sessionModel;
    std::shared_ptr<CStateModel> m_stateModel;
    std::shared_ptr<CSettingModel> m_settingModel;
    std::set<QString> m_notDisturb;
    QList<QPointer<CNotifyPopupCard>> m_popupCards;
    Hooks m_hooks;
    // Runs while a frame's updates are gathered; idle in a quiet spell.
    QTimer m_frame;
    PendingAlerts m_pending;
    // The running burst has sounded its tone.
    bool m_burstToned = false;
    // The updates gathered in the frames of the running burst, and those frames.
    int m_burstUpdates = 0;
    int m_burstFrames = 0;
    // The frames' cards waiting to be logged, each with when it is due on the clock.
    QTimer m_cardLog;
    QElapsedTimer m_cardLogClock;
    std::deque<std::pair<qint64, QStringList>> m_cardLogs;
};
