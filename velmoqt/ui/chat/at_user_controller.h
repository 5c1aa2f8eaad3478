#pragma once

#include "ui/shared/if_utils_singleton.h"

#include "data/user_info.h"

#include <QStringList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVector>

#include <functional>
#include <memory>
#include <set>

class HookReport;
class CAtUserWnd;
class CIMWnd;
struct ParticipantItemInfo;

// The mention popup of group chats: one for the application. It reads the session's members once
// each time the popup opens and filters them in memory while the user types. Main thread.
class CAtUserController final : public QObject,
                                public ifUtils::Singleton<CAtUserController>,
                                public std::enable_shared_from_this<CAtUserController> {
    Q_OBJECT
public:
    using UserSource = std::function<bool(const std::set<qint64>&, QVector<CUserInfo>&)>;
    using ChooseHook = std::function<void(const QString& sessId, const ParticipantItemInfo& row, const QString& filter)>;

    CAtUserController();
    ~CAtUserController() override;

    void Init();
    // The chat window whose input the popup serves, and the window its points are relative to.
    void SetIMWnd(CIMWnd* wnd) { m_imWnd = wnd; }
    void SetMainWnd(QWidget* wnd) { m_mainWnd = wnd; }
    // Where members come from; the local organisation store unless set.
    // own: the organisation data when empty; tests give their users
    void SetUserSource(UserSource source) { m_userSource = std::move(source); }
    // Gets the chosen row; the chat controller inserts the mention.
    void SetChooseHook(ChooseHook hook) { m_chooseHook = std::move(hook); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    void SetNameDisplayMode(int mode) { m_nameMode = mode; }

    void SetAtFilter(const QString& sessId, const std::set<qint64>& userIds);
    void UpdateAtUserWnd(const QString& filter, const QPoint& point);
    void SetAtUserWndVisible(bool visible);
    [[nodiscard]] bool IsAtUserWndVisible() const;
    [[nodiscard]] std::shared_ptr<CAtUserWnd> GetAtUserWnd() const { return m_atUserWnd; }
    void SelectNextItem();
    void SelectPrevItem();
    void ChooseCurrentItem();
    void MoveAtUserWnd(const QPoint& globalPos);

private slots:
    void _onUICloseWnd() {}
    void _onUIItemLButtonDown(const QModelIndex& index);

private:
    void _createWnd();
    void _show();
    void _readMembers(const QString& sessId, const std::set<qint64>& userIds);
    void _insertAllParticipant();
    [[nodiscard]] QPoint _adjustPos(QPoint point) const;

    QString m_sessionId;
    QString m_filter;
    QPoint m_pos;
    std::shared_ptr<CAtUserWnd> m_atUserWnd;
    std::set<qint64> m_userIds;
    QVector<CUserInfo> m_users; // read when the popup opens
    QPointer<CIMWnd> m_imWnd;
    QPointer<QWidget> m_mainWnd;
    UserSource m_userSource;
    ChooseHook m_chooseHook;
    int m_nameMode = 2;
};
