#pragma once

// Opens a group's announcement window, fills it with the confirmation state the server reports,
// and carries out what the user does in it: posting, reissuing or deleting the announcement,
// confirming its receipt, and opening the list of who has confirmed. What the chat controller
// does with a posted announcement and the main window come through Hooks. Main thread.

#include "model/session_model_admin_rules.h"

#include <QObject>
#include <QString>

#include "window_table.h"

#include <functional>
#include <memory>

class HookReport;
class CAnnouncementDetailWnd;
class CCheckDetailSubController;
class CSessionModel;
class CWorkspaceModel;
class QWidget;

class CAnnouncementSubController final : public QObject,
                                         public std::enable_shared_from_this<CAnnouncementSubController> {
    Q_OBJECT

public:
    struct Hooks {
        // The chat controller's handling of a posted or deleted announcement.
        std::function<void(bool ok, const GroupAnnouncementInfo& info, bool notifyAll)> handleSetAnnouncement;
        std::function<QWidget*()> mainWindow;
        // own: the signed-in gid when empty
        std::function<qint64()> selfGid;
    };

    CAnnouncementSubController(std::shared_ptr<CSessionModel> session = nullptr,
                               std::shared_ptr<CWorkspaceModel> workspace = nullptr);
    ~CAnnouncementSubController() override;
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    void ShowAnnouncementDetail(bool editable, const GroupAnnouncementInfo& info, bool openInEditMode,
                                bool deletable);
    [[nodiscard]] CAnnouncementDetailWnd* Window(const QString& sessId) const;
    [[nodiscard]] std::shared_ptr<CCheckDetailSubController> CheckDetail() const { return m_checkDetail; }

public slots:
    void _onAnncouncementDetailWndClose(QString sessId);
    void _onAnnouncementChanged(QString sessId, bool notifyAll, bool needCheck, bool lastAsk);
    void _onCheckDetailBtnClicked(QString sessId, qint64 gid);
    void _onCheckBtnClicked(QString sessId, qint64 gid);

private:
    [[nodiscard]] qint64 _selfGid() const;

    std::shared_ptr<CCheckDetailSubController> m_checkDetail;
    WindowTable<QString, CAnnouncementDetailWnd> m_windows;
    std::shared_ptr<CSessionModel> m_sessionModel;
    std::shared_ptr<CWorkspaceModel> m_workspaceModel;
    Hooks m_hooks;
};
