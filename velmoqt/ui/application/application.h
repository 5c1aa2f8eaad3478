#pragma once

// The application folder (ui/application/): the composition root above the features: the
// application object, its start-up, wiring and quitting.

// The process's application object. At construction it settles whether this start is the one
// instance of the user (listening for later starts), a later start that hands its request to the
// running instance and ends, or a single-sign-on start that runs by itself. It installs the
// translators, starts the application model, registers the types that cross threads, and makes
// and starts the controllers (a registry of slots that the controllers' own code fills). It also
// watches the user's activity for the away state and ends the process on every way out
// (application_quit.cpp). Main thread.

#include "ui/shared/controller_registry.h"

#include "qtsingleapplication.h"

#include "data/session_info.h"
#include "data/user_info.h"
#include "model/session_header_info.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CAnnouncementSubController;
class CBroadAndSysMsgController;
class CImgViewController;
class CIMController;
class WebMeetingController;
class WebWndController;
class CMainWndController;
class CMiniSessController;
class CReceiptDetailSubController;
class QJsonObject;
class CNotifactionController;
class CRecentSessController;
class CWorkspaceController;
class CSearchController;
class COrgController;
class CInfoWndController;
class CCustomMenuOptController;
class CSettingController;
class CTrayController;
class CUpdateDiplomat;
class CWebLoginController;
class QTimer;
class QTranslator;
class RunGuard;

class CApplication final : public QtSingleApplication {
    Q_OBJECT

public:
    static constexpr int kAwayCheckIntervalMs = 3000;
    static constexpr int kGuardAttempts = 50;
    static constexpr int kGuardRetryPauseMs = 20;
    static constexpr int kQueueDrainMs = 5000;
    // When the login page has not come up by then, the rest of the program starts without it.
    static constexpr int kRestStartFallbackMs = 5000;

    CApplication(int& argc, char** argv);
    ~CApplication() override;

    static CApplication* Instance();
    [[nodiscard]] bool IsNeedToAbort() const { return m_needToAbort; }
    void Init();

    [[nodiscard]] ControllerRegistry& Controllers() { return m_controllers; }
    [[nodiscard]] std::shared_ptr<CWebLoginController> GetLoginController() const;
    [[nodiscard]] std::shared_ptr<CTrayController> GetTrayController() const;
    [[nodiscard]] std::shared_ptr<CMiniSessController> GetMiniSessController() const;
    [[nodiscard]] std::shared_ptr<CMainWndController> GetMainWndController() const;
    [[nodiscard]] std::shared_ptr<CNotifactionController> GetNotifactionController() const;
    // Null until the chat controller's slot is filled.
    [[nodiscard]] std::shared_ptr<CIMController> GetIMController() const;
    // The main window's group-chat button: the member picker with the user fixed in it.
    static void OpenMemberPicker(qint64 myGid);
    [[nodiscard]] std::shared_ptr<CRecentSessController> GetRecentSessController() const;
    [[nodiscard]] std::shared_ptr<CWorkspaceController> GetWorkspaceController() const;
    [[nodiscard]] std::shared_ptr<CSearchController> GetSearchController() const;
    [[nodiscard]] std::shared_ptr<COrgController> GetOrgController() const;
    [[nodiscard]] std::shared_ptr<WebWndController> GetWebWndController() const;
    [[nodiscard]] std::shared_ptr<WebMeetingController> GetWebMeetingController() const;
    [[nodiscard]] std::shared_ptr<CSettingController> GetSettingController() const;
    [[nodiscard]] std::shared_ptr<CInfoWndController> GetInfoWndController() const;
    [[nodiscard]] std::shared_ptr<CCustomMenuOptController> GetCustomMenuOptController() const;
    [[nodiscard]] std::shared_ptr<CBroadAndSysMsgController> GetBroadAndSysMsgController() const;

    // The program's wiring (application_wiring.cpp), for its check: {"hooks": {name: set}} of every
    // hook the program must set, and {"signals": {name: {"receivers", "expected"}}} of the signals
    // it relies on, counted against the receivers each must have.
    [[nodiscard]] QJsonObject WiringReport() const;

    void StartCheckStateTimer();
    void SetAwayTime(int minutes) { m_awayMinutes = minutes; }
    void HandleStartupSchema();
    bool notify(QObject* receiver, QEvent* event) override;

    // --- quit, restart, logout and account switch (application_quit.cpp)
    bool PrepareQuitApp(bool restart, bool openForgotPwd);
    void Logout(bool openForgotPwd);
    void SwitchAccount();
    void Restart(bool openForgotPwd);
    // Ends (SIGKILL) the processes named exactly fileName whose parent is this process.
    static void KillProcessByName(const QString& fileName);
    // The pids of this process's children whose executable is named exactly fileName.
    static QList<qint64> ChildProcessesNamed(const QString& fileName);

    // --- rules, apart for tests
    // What a message of a later start asks for.
    struct AnotherProcessRequest {
        bool raise = false;
        QString account;
        QString session;
    };
    static AnotherProcessRequest ParseAnotherProcessMsg(const QString& message);
    // The translation files' suffix of a language code ("" when none exists).
    static QString TranslatorSuffix(const QString& langCode);
    // The away ticks: one call per check, with the pointer's position then.
    class AwayTicker {
    public:
        enum class Result { Active, Away, Still };
        Result Tick(const QPoint& cursor, int awayMinutes);

    private:
        int m_ticks = 0;
        QPoint m_last;
    };
    // The meta-type names that queued signals use, in registration order.
    static const QStringList& MetaTypeNames();

    // --- seams for the program's tests
    // own: the pointer's position from the constructor; tests move their own
    void SetCursorSource(std::function<QPoint()> cursor) { m_cursor = std::move(cursor); }
    // How the process ends (::_exit by default) and how a restart starts the program (with the
    // environment the process was started with, "NAME=value" each).
    // own: ::_exit when empty; tests keep their process
    void SetProcessEnd(std::function<void(int code)> end) { m_processEnd = std::move(end); }
    using RestartStarter =
        std::function<bool(const QString& program, const QStringList& args, const QStringList& environment)>;
    // own: a detached start when empty; tests record it
    void SetRestartStarter(RestartStarter start) { m_restartStarter = std::move(start); }
    // The environment this process was started with.
    [[nodiscard]] static QStringList StartEnvironment();
    // The main window's geometry to keep for the next start (the main window's controller sets it).
    void SetMainWndGeometrySource(std::function<QRect()> geometry) { m_mainWndGeometry = std::move(geometry); }

signals:
    // For listeners of an opened session; the application itself never emits it.
    void onOpenSessDone(const QString& reqId, const CSessionInfo& sessInfo, const IMShowInfo& imShowInfo,
                        const CUserInfoList& userInfoList);
    void onAppActive();
    void onSetStateAway();

public slots:
    void _onTimeToCheckState();
    void _onAnotherProccessMsg(const QString& message);

private:
    bool _needToAbort(int argc, char** argv);
    void _initTranslator();
    void _registerMetaTypes();
    void _registerControllers();
    // Everything but the login window: the other controllers, the unread feed and the update check.
    void _startAfterLoginWnd();
    // Starts the next controller and posts the one after; the last one ends the start.
    void _startNextController();
    // Starts every controller not started yet and ends the start (once).
    void _finishStart();
    void _installPickerBackend();
    // The main window's hooks that reach the other controllers.
    void _wireMainWnd(CMainWndController* main);
    [[nodiscard]] std::function<void(int32_t, const QString&, int32_t)> _singleSignOn();
    void _startIMController(CIMController* im);
    // The chat's read-receipt and announcement windows, made once with the chat controller.
    void _makeChatDialogs(CIMController* im);
    [[nodiscard]] QJsonObject _signalTable() const;
    // Where the chat input is on the screen (none without a chat window).
    [[nodiscard]] std::optional<QPoint> _chatInputAt() const;
    void _registerWebControllers();
    void _feedUnreadList();
    // The contacts side: the recent-session list, the organisation, favourites and search.
    void _registerContactsControllers();
    void _registerWorkspaceController();
    void _registerSearchController();
    void _registerOrgController();
    void _bringWindowForward();
    void _startNewProcessForMac(const QString& url);
    // Lets the named serial queues finish what is queued, within kQueueDrainMs in all.
    static void _drainSerialQueues();
    // A colleague's record from the organisation data: the store, and off the main thread the
    // server for one the store does not know.
    static bool LookUpUser(qint64 gid, CUserInfo& user);
    QWidget* _questionParent() const;

    ControllerRegistry m_controllers;
    // Steps the picture viewer through a session's pictures.
    std::unique_ptr<CImgViewController> m_imgViewController;
    std::shared_ptr<CReceiptDetailSubController> m_receipts;
    std::shared_ptr<CAnnouncementSubController> m_announcements;
    QSharedPointer<CUpdateDiplomat> m_updateDiplomat;
    QList<QTranslator*> m_translators;
    QTimer* m_awayTimer = nullptr;
    AwayTicker m_awayTicker;
    int m_awayMinutes = 0;
    RunGuard* m_runGuard = nullptr;
    bool m_needToAbort = false;
    bool m_quitting = false;
    bool m_restStarted = false;
    bool m_restDone = false;
    QString m_startupArgument;
    // The chat input's place when the mention popup last showed or followed it.
    std::optional<QPoint> m_mentionInputAt;

    std::function<QPoint()> m_cursor;
    std::function<void(int)> m_processEnd;
    RestartStarter m_restartStarter;
    std::function<QRect()> m_mainWndGeometry;
};
