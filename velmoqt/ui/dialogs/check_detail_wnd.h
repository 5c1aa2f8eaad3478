#pragma once

// Who has confirmed a group announcement: the members who have not and who have confirmed it,
// in two tabs. One window per group; the confirmation controller fills and keeps it. Main thread.

#include "custom_window.h"

#include "receipt_member_tabs.h"

#include <QMap>
#include <QString>

class QModelIndex;

class CCheckDetailWnd final : public CCustomWindow {
    Q_OBJECT

public:
    explicit CCheckDetailWnd(const QString& sessId, QWidget* parent = nullptr);

    // true: has confirmed. The announcement's sender is already left out by the caller.
    void SetCheckMap(const QMap<qint64, bool>& checkMap) { m_checkMap = checkMap; }
    void SetNameImgMap(const ReceiptMemberTabs::NameMap& names) { m_names = names; }
    void Refresh();
    [[nodiscard]] ReceiptMemberTabs* Tabs() const { return m_tabs; }

signals:
    void onCheckedDetailWndClose(QString sessId);

public slots:
    void _onReadBtnClicked();
    void _onUnReadBtnClicked();
    void _onUserItemClicked(const QModelIndex& index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_sessId;
    QMap<qint64, bool> m_checkMap;
    ReceiptMemberTabs::NameMap m_names;
    ReceiptMemberTabs* m_tabs = nullptr;
};
