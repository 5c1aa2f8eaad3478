#pragma once

// The read-receipt windows of the chat window, one per message: fetches the message's read state
// and the members' names, shows or refreshes its window, and opens the chat its window asks for
// (one member: the one-to-one chat, several: a new group). What it needs of the chat and main
// windows comes through Hooks. Main thread.

#include "model/session_model.h"

#include <QList>
#include <QObject>
#include <QString>

#include "window_table.h"

#include <functional>
#include <memory>
#include <utility>

class HookReport;
class CReceiptDetailWnd;
class QWidget;

class CReceiptDetailSubController final : public QObject,
                                          public std::enable_shared_from_this<CReceiptDetailSubController> {
    Q_OBJECT

public:
    struct Hooks {
        std::function<QWidget*()> chatWindow;
        std::function<void()> activateMainWindow;
        std::function<int()> nameDisplayMode;
        std::function<qint64()> selfGid;
    };
    using Key = std::pair<QString, qint64>;

    explicit CReceiptDetailSubController(std::shared_ptr<CSessionModel> session = nullptr);
    ~CReceiptDetailSubController() override;
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    void ShowReceiptDetail(qint64 msgId, const QString& sessId);
    // The session model's answer for the message: shows or refreshes its window.
    void _showReceipt(const QString& sessId, qint64 msgId, const CMsgInfo& msg,
                      const CSessionModel::MemberNameMap& names);
    [[nodiscard]] CReceiptDetailWnd* Window(const QString& sessId, qint64 msgId) const;

public slots:
    void _onReceiptDetailWndClose(QString sessId, qint64 msgId);
    void _onReceiptDetailWndOpenSess(QList<qint64> gids);

private:
    [[nodiscard]] qint64 _selfGid() const;

    std::shared_ptr<CSessionModel> m_sessionModel;
    WindowTable<Key, CReceiptDetailWnd> m_windows;
    Hooks m_hooks;
};
