#pragma once

// The main window's left panel: the search row, the pages of the tool tabs (recent sessions under
// the work signature, the Contacts page with its Org, Group and Common tabs, an empty workspace
// page) and a bottom strip. A pure view: the main window drives its widgets through the form.

#include <QWidget>

class CDbClickBtn;
class CFavoriteSessionsListView;
class CMainSearchLineEdit;
class COrgTreeView;
class CRecentSessListView;
class CSignLineEdit;
class CUnderLineButton;
class MoveableWidget;
class QButtonGroup;
class QFrame;
class QPushButton;
class QStackedWidget;

namespace Ui {
// The panel's widgets by object name.
struct CDialog {
    MoveableWidget* topWidget = nullptr;
    QWidget* searchWidget = nullptr;
    CMainSearchLineEdit* searchLineEdit = nullptr;
    QPushButton* advSearchBtn = nullptr;
    QStackedWidget* searchStackWidget = nullptr;
    QWidget* mainPage = nullptr;
    QWidget* workspaceSwitchWidget = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* chatsWidget = nullptr;
    MoveableWidget* signWidget = nullptr;
    // The pen: a click on it edits the signature, as a click on the signature does.
    QPushButton* signImg = nullptr;
    CSignLineEdit* signLineEdit = nullptr;
    QFrame* frame_3 = nullptr;
    CRecentSessListView* sessListView = nullptr;
    QWidget* contactWidget = nullptr;
    QFrame* frame_2 = nullptr;
    QWidget* contactTopWidget = nullptr;
    CUnderLineButton* orgTabBtn = nullptr;
    CUnderLineButton* groundTabBtn = nullptr;
    CUnderLineButton* frequentTabBtn = nullptr;
    QStackedWidget* contactStackWidget = nullptr;
    QWidget* orgWidget = nullptr;
    COrgTreeView* orgTreeView = nullptr;
    CFavoriteSessionsListView* groundListView = nullptr;
    QWidget* frequentWidget = nullptr;
    COrgTreeView* frequentTreeView = nullptr;
    QWidget* workSpaceWidget = nullptr;
    QWidget* searchPage = nullptr;
    QFrame* frame = nullptr;
    QWidget* bottomWidget = nullptr;
    QFrame* frame_4 = nullptr;

    void setupUi(QWidget* panel);
    void retranslateUi(QWidget* panel);
};
} // namespace Ui

class CDialog : public QWidget {
    Q_OBJECT

public:
    explicit CDialog(QWidget* parent = nullptr);
    ~CDialog() override;

    Ui::CDialog* ui;

signals:
    void onFavoriteGroupTabSel();
    void onFreqTabSel();
    // A global point 5 pixels below the Org tab's bottom-left corner.
    void onOrgDropdown(QPoint pos);

public slots:
    void _onContactOrgDefault();
    void _onContactGround();
    void _onContactFrequent();

private:
    QButtonGroup* m_tabGroup;
};
