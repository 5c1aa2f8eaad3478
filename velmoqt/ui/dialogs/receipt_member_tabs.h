#pragma once

// The member area shared by the read-receipt window and the announcement confirmation list: two
// counted tabs (members who have not / have read or confirmed), a flowing list of members under
// each and an empty page with a text. Main thread.

#include <QMap>
#include <QString>
#include <QWidget>

#include <map>
#include <set>
#include <utility>
#include <vector>

class CBlueButton;
class CFlowLayoutListView;
class CNumBtn;
class QButtonGroup;
class QLabel;
class QModelIndex;
class QStackedWidget;

class ReceiptMemberTabs final : public QWidget {
    Q_OBJECT

public:
    // Object names and texts of one use of the area.
    struct Texts {
        const char* noTab;    // object name of the "not yet" tab
        const char* yesTab;   // object name of the "done" tab
        const char* noList;   // object name of the "not yet" list
        const char* yesList;  // object name of the "done" list
        QString noLabel;      // "Unread" / "UnCheck"
        QString yesLabel;     // "Read" / "Checked"
        QString allDone;      // "All members have read" / "All members have checked"
        QString noneDone;     // "No member read" / "No member check"
    };
    using NameMap = std::map<qint64, std::pair<QString, QString>>;

    ReceiptMemberTabs(const Texts& texts, QWidget* parent);

    // true: has read (or confirmed). The user leaveOut is in neither list nor count.
    void Refresh(const QMap<qint64, bool>& states, const NameMap& names, qint64 leaveOut);
    [[nodiscard]] const std::set<qint64>& NotDone() const { return m_notDone; }
    [[nodiscard]] const std::set<qint64>& Done() const { return m_done; }
    [[nodiscard]] CFlowLayoutListView* NotDoneList() const { return m_noList; }
    [[nodiscard]] CFlowLayoutListView* DoneList() const { return m_yesList; }
    [[nodiscard]] CBlueButton* CreateSessionButton() const { return m_createSessionBtn; }

    void ShowNotDone();
    void ShowDone();

signals:
    void onUserItemClicked(const QModelIndex& index);

private:
    Texts m_texts;
    CNumBtn* m_noTab = nullptr;
    CNumBtn* m_yesTab = nullptr;
    QButtonGroup* m_group = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_noPage = nullptr;
    QWidget* m_yesPage = nullptr;
    QWidget* m_defaultPage = nullptr;
    CFlowLayoutListView* m_noList = nullptr;
    CFlowLayoutListView* m_yesList = nullptr;
    CBlueButton* m_createSessionBtn = nullptr;
    QLabel* m_noMemberTipLabel = nullptr;
    std::set<qint64> m_notDone;
    std::set<qint64> m_done;
};
