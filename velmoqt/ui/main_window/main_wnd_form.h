/*
 * Keeps the widgets of the main window as plain pointers, grouped by the page they belong to.
 * Nothing here deletes them, and each one is null until it is assigned, so setupUi has to run
 * before any of them is used. An info page is visible only when two stacks agree: contentWidget on
 * defaultWnd, and defaultStacked on the page itself. A few widgets also carry the id or count they
 * stand for as a dynamic property, which the click handlers read back.
 */
#pragma once

// The main window's widgets by object name; the window and the tests reach them through here.

class CClickableLabel;
class CDbClickBtn;
class CDialog;
class CTextButton;
class MoveableWidget;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

class CIMWnd;
class CTableView;

namespace Ui {
struct CMainWnd {
    MoveableWidget* toolWidget = nullptr;
    QWidget* widget = nullptr;
    CClickableLabel* imageLabel = nullptr;
    QPushButton* statusBtn = nullptr;
    CDbClickBtn* chatsBtn = nullptr;
    // Shown and hidden by its fixed height, 70 or 0, not by setVisible.
    CDbClickBtn* docBtn = nullptr;
    CDbClickBtn* contactBtn = nullptr;
    CDbClickBtn* workspaceBtn = nullptr;
    CDbClickBtn* todoBtn = nullptr;
    CDbClickBtn* sysBtn = nullptr;
    QStackedWidget* mainStackedWidget = nullptr;
    QWidget* mainPage = nullptr;
    QSplitter* splitter = nullptr;
    ::CDialog* dialogWidget = nullptr;
    QWidget* layoutWidget = nullptr;
    QHBoxLayout* titleBarLayout = nullptr;
    QStackedWidget* contentWidget = nullptr;
    ::CIMWnd* imWnd = nullptr;
    MoveableWidget* defaultWnd = nullptr;
    QStackedWidget* defaultStacked = nullptr;
    QWidget* iconDefaultPage = nullptr;
    // user page
    QWidget* listClickedInfoPage = nullptr;
    QWidget* lineWidget = nullptr;
    QWidget* topWidget = nullptr;
    QLabel* headImgLabel = nullptr;
    QWidget* userTitle = nullptr;
    QLineEdit* nameLineEdit = nullptr;
    QLabel* genderIcon = nullptr;
    QLineEdit* accountLineEdit = nullptr;
    // own: shows the presence; nothing to press
    QPushButton* statusIcon = nullptr;
    QLabel* statusText = nullptr;
    QToolButton* favBtn = nullptr;
    QToolButton* onlineBtn = nullptr;
    QFrame* line = nullptr;
    QScrollArea* orgUserInfoWIdget_2 = nullptr;
    QWidget* sendWidget = nullptr;
    // Its property "sendBtnGid" names the user on the page; the favourite and online buttons act
    // on that gid too.
    QPushButton* sendBtn = nullptr;
    // session page
    QWidget* sessInfoPage = nullptr;
    QWidget* titleBarWidget = nullptr;
    QWidget* infoWidget = nullptr;
    QLabel* sessHeadImg = nullptr;
    QLineEdit* sessTipTitle = nullptr;
    QToolButton* sessFavBtn = nullptr;
    QFrame* sessTipInfoLine = nullptr;
    QLabel* memberLabel = nullptr;
    QLabel* sessNumberLabel = nullptr;
    QLabel* announcementLabel = nullptr;
    QLineEdit* announcementTitleEdit = nullptr;
    QPlainTextEdit* announcementContentEdit = nullptr;
    // Its property "sessId" names the session on the page; sessFavBtn reads it as well.
    QPushButton* sessInfoTabSendBtn = nullptr;
    // department page
    QWidget* deptInfoPage = nullptr;
    QLabel* deptLabel = nullptr;
    QLabel* deptUserNumLabel = nullptr;
    // system-message page
    QWidget* systemMessagePage = nullptr;
    QWidget* systemMessageContent = nullptr;
    QLabel* sysSessionTitle = nullptr;
    // Its property "unreadcount" holds the bare number, since the text is translated.
    QLabel* unreadLabel = nullptr;
    CTextButton* markAllRead = nullptr;
    CTableView* appMsgList = nullptr;
    // browser pages
    QWidget* appPage = nullptr;
    QWidget* docPage = nullptr;
    QWidget* todoPage = nullptr;

    void setupUi(QWidget* client);
    void retranslateUi(QWidget* client);
};
} // namespace Ui

