#pragma once

// The announcement confirmation lists, one window per group: fetches who has confirmed, takes
// the members of the announcement's own session and their names, and shows or refreshes the
// window without the announcement's sender. The members and the chat window come through Hooks.
// Main thread.

#include "model/session_model.h"

#include <QObject>
#include <QString>

#include "window_table.h"

#include <functional>
#include <memory>
#include <set>

class HookReport;
class CCheckDetailWnd;
class QWidget;

class CCheckDetailSubController final : public QObject,
                                        public std::enable_shared_from_this<CCheckDetailSubController> {
    Q_OBJECT

public:
    struct Hooks {
        // The members of a session (the chat controller's session record).
        // own: the session's stored record when empty
        std::function<QtPromise::QPromise<std::set<qint64>>(const QString& sessId)> sessionMembers;
        std::function<QWidget*()> chatWindow;
    };

    explicit CCheckDetailSubController(std::shared_ptr<CSessionModel> session = nullptr);
    ~CCheckDetailSubController() override;
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    void ShowCheckDetail(const QString& sessId, qint64 leaveOut);
    // Shows or refreshes the window of sessId from its three answers.
    void _showCheck(const QString& sessId, qint64 leaveOut, const std::set<qint64>& confirmed,
                    const std::set<qint64>& members, const CSessionModel::MemberNameMap& names);
    [[nodiscard]] CCheckDetailWnd* Window(const QString& sessId) const;

public slots:
    void _onCheckedDetailWndClose(QString sessId);

private:
    std::shared_ptr<CSessionModel> m_sessionModel;
    WindowTable<QString, CCheckDetailWnd> m_windows;
    Hooks m_hooks;
};
