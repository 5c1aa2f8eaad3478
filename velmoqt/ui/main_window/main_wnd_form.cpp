/*
 * Builds the main window's widget tree by hand and fills in its fixed texts. The helpers in the
 * unnamed namespace create named widgets, layouts and spacers. setupUi uses them to lay out a
 * narrow tool column on the left and a stack of pages on the right, whose first page splits into a
 * list pane and a content stack with a nested stack of its own. Widgets are kept in members for
 * later use, while most layouts are only local pointers. setupUi ends by calling retranslateUi,
 * which needs those members assigned, and then selects the starting page of each stack.
 */
#include "main_wnd_form.h"

#include "main_dialog.h"
#include "ui/shared/small_widgets.h"
#include "ui/shared/styled_buttons.h"
#include "tab_buttons.h"
#include "ui/shared/tip_wnd.h"
#include "ui/chat/im_wnd.h"
#include "ui/message_list/table_view/table_view.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Equal to Qt's QWIDGETSIZE_MAX, the maximum a widget starts with. Passing it as a height leaves
// the height unbounded while the other dimension is limited.
constexpr int kMax = 16777215;

// W needs a constructor that takes a QWidget parent. The parent owns the result, so nothing here
// is deleted by hand. The name becomes the object name, which the "#name" selectors in the style
// sheets below match: renaming a widget here silently drops its styling.
template <typename W>
W* Make(QWidget* parent, const char* name)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// With an owner, the layout is installed on that widget at once, and since a widget holds one
// layout, each owner may be passed only once. With a null owner the layout is free and belongs to
// nobody until addLayout hands it to another layout. Spacing and margins are always written, so
// the defaults of 0 replace the style's own gaps.
template <typename Layout>
Layout* Lay(QWidget* owner, const char* name, int spacing = 0, const QMargins& margins = {})
{
    auto* layout = owner ? new Layout(owner) : new Layout();
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

// The spacer grows along one axis only: vertical gives a 20 by 40 hint that stretches in height,
// otherwise 40 by 20 that stretches in width. The layout that receives it through addItem takes
// ownership.
QSpacerItem* Expanding(bool vertical)
{
    return vertical ? new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding)
                    : new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Only the height is rigid; the width is a minimum. Fixed(20, 14) therefore makes a gap 14 pixels
// high in a vertical layout.
QSpacerItem* Fixed(int w, int h)
{
    return new QSpacerItem(w, h, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// Auto-exclusive buttons are grouped by their parent, so the tabs must share one parent for
// checking one to uncheck the others. The fixed flag chooses between one exact size and separate
// minimum and maximum sizes.
CDbClickBtn* TabButton(QWidget* parent, const char* name, bool fixed)
{
    auto* button = Make<CDbClickBtn>(parent, name);
    if (fixed) {
        button->setFixedSize(65, 70);
    } else {
        // The maximum height lies below the minimum, as the column was laid out.
        button->setMinimumSize(65, 70);
        button->setMaximumSize(65, 52);
    }
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setFlat(true);
    return button;
}

QFrame* HLine(QWidget* parent, const char* name)
{
    auto* frame = Make<QFrame>(parent, name);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// Checkable but not auto-exclusive, so two of these under the same parent toggle independently,
// unlike the tab buttons. The height limit of 24 can be replaced by the caller afterwards, as is
// done for sessFavBtn.
QToolButton* StateToolButton(QWidget* parent, const char* name, const char* icon)
{
    auto* button = Make<QToolButton>(parent, name);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setMaximumHeight(24);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setCheckable(true);
    button->setAutoExclusive(false);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// Makes a line edit serve as a label whose text can still be selected and copied with the
// keyboard. With NoContextMenu the edit shows no menu of its own and leaves the request to its
// parent.
void ReadOnlyEdit(QLineEdit* edit)
{
    edit->setReadOnly(true);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
}

} // namespace

// Expects a client that has no layout yet, and is meant to run once for it, because it installs
// the top-level layout and overwrites the member pointers. Everything created ends up under the
// client in the object tree and is destroyed with it, so the members must not be used after that.
void Ui::CMainWnd::setupUi(QWidget* client)
{
    client->resize(1200, 640);
    client->setMinimumSize(960, 640);
    auto* horizontalLayout = Lay<QHBoxLayout>(client, "horizontalLayout");

    // The tool column.
    toolWidget = Make<MoveableWidget>(client, "toolWidget");
    // Minimum and maximum width are both 67, which pins the column's width, while its height
    // follows the window.
    toolWidget->setMinimumSize(67, 0);
    toolWidget->setMaximumSize(67, kMax);
    // A click on the column takes the keyboard focus, so an edit field elsewhere loses it.
    toolWidget->setFocusPolicy(Qt::ClickFocus);
    auto* column = Lay<QVBoxLayout>(toolWidget, "verticalLayout", 0, {0, 20, 0, 0});
    // This box has no layout: its two children are placed by fixed coordinates, so its size and
    // their geometries have to be changed together.
    widget = Make<QWidget>(toolWidget, "widget");
    widget->setFixedSize(50, 50);
    widget->setAutoFillBackground(false);
    imageLabel = Make<CClickableLabel>(widget, "imageLabel");
    imageLabel->setGeometry(3, 0, 45, 45);
    imageLabel->setCursor(Qt::PointingHandCursor);
    // Created after imageLabel on purpose of stacking: later siblings are drawn on top. At (33,
    // 30) it covers the lower right corner of the picture, which spans 3 to 47 across and 0 to 44
    // down.
    statusBtn = Make<QPushButton>(widget, "statusBtn");
    statusBtn->setGeometry(33, 30, 18, 18);
    statusBtn->setCursor(Qt::PointingHandCursor);
    statusBtn->setIconSize(QSize(18, 18));
    statusBtn->setFlat(true);
    column->addWidget(widget, 0, Qt::AlignHCenter);
    column->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed));
    chatsBtn = TabButton(toolWidget, "chatsBtn", false);
    chatsBtn->setCursor(Qt::PointingHandCursor);
    column->addWidget(chatsBtn, 0, Qt::AlignHCenter);
    docBtn = TabButton(toolWidget, "docBtn", true);
    docBtn->setCursor(Qt::PointingHandCursor);
    column->addWidget(docBtn);
    contactBtn = TabButton(toolWidget, "contactBtn", false);
    column->addWidget(contactBtn, 0, Qt::AlignHCenter);
    workspaceBtn = TabButton(toolWidget, "workspaceBtn", false);
    column->addWidget(workspaceBtn, 0, Qt::AlignHCenter);
    todoBtn = TabButton(toolWidget, "todoBtn", false);
    column->addWidget(todoBtn);
    // Takes up the spare height, which pushes sysBtn to the bottom of the column. The 300 is only
    // a preferred height and can shrink in a low window.
    column->addItem(new QSpacerItem(20, 300, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Made without TabButton, so it is neither checkable nor part of the exclusive group: pressing
    // it leaves the current tab checked.
    sysBtn = Make<CDbClickBtn>(toolWidget, "sysBtn");
    sysBtn->setFixedSize(65, 52);
    sysBtn->setFlat(true);
    column->addWidget(sysBtn, 0, Qt::AlignHCenter);
    column->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    horizontalLayout->addWidget(toolWidget);

    // The four pages.
    auto* mainLayout = Lay<QVBoxLayout>(nullptr, "mainLayout");
    mainStackedWidget = Make<QStackedWidget>(client, "mainStackedWidget");
    mainPage = Make<QWidget>(mainStackedWidget, "mainPage");
    auto* gridLayout = Lay<QGridLayout>(mainPage, "gridLayout");
    splitter = Make<QSplitter>(mainPage, "splitter");
    splitter->setOrientation(Qt::Horizontal);
    splitter->setFrameShape(QFrame::NoFrame);
    splitter->setLineWidth(1);
    splitter->setMidLineWidth(1);
    // With a width of 0 no handle is visible, but Qt lets the grab area overlap the neighbouring
    // widgets by a few pixels, so the panes can still be dragged.
    splitter->setHandleWidth(0);
    // Stops a pane from being dragged down to nothing; it halts at its minimum width instead.
    splitter->setChildrenCollapsible(false);
    // A QSplitter inserts widgets created as its children by itself, so there is no addWidget call
    // and the order of creation sets the order from left to right. The leading :: picks the global
    // CDialog, because a plain name inside a Ui member would be looked up in Ui first.
    dialogWidget = Make<::CDialog>(splitter, "dialogWidget");
    // The user can drag the list pane only between 250 and 316 pixels; further width goes to the
    // pane on the right.
    dialogWidget->setMinimumWidth(250);
    dialogWidget->setMaximumWidth(316);
    // The selectors reach only dialogWidget and its descendants, so #topWidget here does not touch
    // the topWidget of the user page. Where two rules of equal weight meet, the later one wins per
    // property: #searchWidget keeps the border and top margin of its first rule but takes the
    // background #f1f4f7 from the second.
    dialogWidget->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal{background:#ffffff;height:6px;}\n"
        "QScrollBar::handle:horizontal{background:#cccccc;border-radius:3px;height:6px;}\n"
        "QScrollBar::sub-line:horizontal,QScrollBar::add-line:horizontal{background:transparent;}\n"
        "QScrollBar:vertical{background:#ffffff;width:6px;}\n"
        "QScrollBar::handle:vertical{background:#cccccc;border-radius:3px;width:6px;min-height:15px;}\n"
        "QScrollBar::handle:vertical:hover{width:10px;background:rgba(0,0,0,50%);border-radius:3px;}\n"
        "QScrollBar::sub-line:vertical,QScrollBar::add-line:vertical{background:transparent;}\n"
        "#topWidget{background:#f1f4f7;}\n"
        "#bottomWidget{background:white;}\n"
        "#searchLineEdit{background:transparent;border:none;color:white;}\n"
        "#searchWidget{background:transparent;border:1px solid #e8e8e8;margin-top:14px;}\n"
        "#searchWidget{background:#f1f4f7;}\n"
        "#signLineEdit{background:transparent;border-radius:2px;color:grey;}\n"
        "#signLineEdit:hover{background:white;border-radius:2px;border:1px solid gray;}\n"
        "#signLineEdit:focus{background:white;color:black;border-radius:0px;border:none;}\n"
        "#dialogWidget{border-right:none;}\n"
        "QLabel#nameLabel{font-size:11pt;color:white;}\n"
        "#loading,#listView{border:none;background:rgb(245, 249, 253);}\n"
        "QLabel#loadingLabel{image:url(:/im_wnd/22000_031.gif);}\n"
        "#listView:item{height:35px;margin-left:10px;}"));
    // Second child of the splitter, and thus its right pane.
    layoutWidget = Make<QWidget>(splitter, "layoutWidget");
    auto* contentColumn = Lay<QVBoxLayout>(layoutWidget, "verticalLayout_11");
    // Stays empty in this method and, with no margins, takes no height until something is added to
    // it.
    titleBarLayout = Lay<QHBoxLayout>(nullptr, "titleBarLayout");
    contentColumn->addLayout(titleBarLayout);
    contentWidget = Make<QStackedWidget>(layoutWidget, "contentWidget");
    contentWidget->setMinimumSize(500, 470);
    contentWidget->setFocusPolicy(Qt::ClickFocus);
    contentWidget->setLineWidth(0);
    // Unlike the splitter, a stacked widget does not adopt its children as pages: each needs
    // addWidget, and the order of those calls gives the index. This one becomes 0 and defaultWnd
    // becomes 1.
    imWnd = new ::CIMWnd(contentWidget);
    imWnd->setObjectName(QStringLiteral("imWnd"));
    contentWidget->addWidget(imWnd);
    defaultWnd = Make<MoveableWidget>(contentWidget, "defaultWnd");
    auto* defaultLayout = Lay<QVBoxLayout>(defaultWnd, "verticalLayout_2");
    // Its pages are numbered by the addWidget calls below: 0 icon, 1 user, 2 session, 3
    // department, 4 system messages. A page inserted in between shifts the later numbers and the
    // index selected at the end.
    defaultStacked = Make<QStackedWidget>(defaultWnd, "defaultStacked");
    // The * rule makes everything inside this stack transparent. The two send buttons keep their
    // blue because an id selector outweighs *.
    defaultStacked->setStyleSheet(QStringLiteral(
        "*{\n\tbackground:transparent;\n}\n#sendBtn, #sessInfoTabSendBtn {\n        background-color: #1E83E9;\n"
        "        color: #ffffff;\n        font-size: 12px;\n        border-radius: 2px;\n}\n\n"
        "#sendBtn:hover, #sessInfoTabSendBtn:hover {\n        background-color: #3497FB;\n}\n"));
    iconDefaultPage = Make<QWidget>(defaultStacked, "iconDefaultPage");
    Lay<QVBoxLayout>(iconDefaultPage, "verticalLayout_13")->addItem(Expanding(true));
    defaultStacked->addWidget(iconDefaultPage);

    // User page.
    listClickedInfoPage = Make<QWidget>(defaultStacked, "listClickedInfoPage");
    listClickedInfoPage->setMinimumHeight(425);
    auto* userPage = Lay<QVBoxLayout>(listClickedInfoPage, "verticalLayout_3");
    // Pairs with the spacer added after lineWidget: both stretch alike and keep the block centred
    // vertically, while AlignHCenter centres it across.
    userPage->addItem(Expanding(true));
    lineWidget = Make<QWidget>(listClickedInfoPage, "lineWidget");
    // The width is pinned to 475 and the height may not pass 500, so spare height goes to the
    // spacers above and below.
    lineWidget->setMinimumSize(475, 0);
    lineWidget->setMaximumSize(475, 500);
    auto* lines = Lay<QVBoxLayout>(lineWidget, "verticalLayout_4", 5);
    topWidget = Make<QWidget>(lineWidget, "topWidget");
    topWidget->setFixedHeight(64);
    auto* top = Lay<QHBoxLayout>(topWidget, "horizontalLayout_3", 0, {1, 1, 1, 1});
    headImgLabel = Make<QLabel>(topWidget, "headImgLabel");
    headImgLabel->setFixedSize(64, 64);
    headImgLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    top->addWidget(headImgLabel);
    // The left margin of 16 separates the name column from the head picture, as the row itself has
    // no spacing.
    auto* nameColumn = Lay<QVBoxLayout>(nullptr, "verticalLayout_5", 0, {16, 0, 0, 0});
    userTitle = Make<QWidget>(topWidget, "userTitle");
    userTitle->setFixedHeight(20);
    auto* titleRow = Lay<QHBoxLayout>(userTitle, "horizontalLayout_4", 5);
    nameLineEdit = Make<QLineEdit>(userTitle, "nameLineEdit");
    ReadOnlyEdit(nameLineEdit);
    titleRow->addWidget(nameLineEdit);
    genderIcon = Make<QLabel>(userTitle, "genderIcon");
    genderIcon->setFixedSize(18, 18);
    titleRow->addWidget(genderIcon, 0, Qt::AlignLeft | Qt::AlignVCenter);
    titleRow->addItem(Expanding(false));
    nameColumn->addWidget(userTitle);
    auto* accountRowOuter = Lay<QHBoxLayout>(nullptr, "horizontalLayout_7", 4);
    auto* accountColumn = Lay<QVBoxLayout>(nullptr, "verticalLayout_6", 4);
    accountLineEdit = Make<QLineEdit>(topWidget, "accountLineEdit");
    ReadOnlyEdit(accountLineEdit);
    accountColumn->addWidget(accountLineEdit);
    auto* stateRow = Lay<QHBoxLayout>(nullptr, "horizontalLayout_8", 5);
    statusIcon = Make<QPushButton>(topWidget, "statusIcon");
    statusIcon->setFixedSize(14, 14);
    statusIcon->setIconSize(QSize(14, 14));
    // A picture of the presence: the pointer and the keys pass it by.
    statusIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusIcon->setFocusPolicy(Qt::NoFocus);
    stateRow->addWidget(statusIcon, 0, Qt::AlignVCenter);
    statusText = Make<QLabel>(topWidget, "statusText");
    stateRow->addWidget(statusText);
    // Absorbs the free width, so the two tool buttons added next sit at the right end of the row.
    stateRow->addItem(Expanding(false));
    favBtn = StateToolButton(topWidget, "favBtn", ":/orguserinfotip/18000_008.png");
    favBtn->setStyleSheet(
        QStringLiteral("        font-size: 13px;\n        background: #ffffff;\n\t\tbackground-color:ffffff;"));
    stateRow->addWidget(favBtn);
    onlineBtn = StateToolButton(topWidget, "onlineBtn", ":/orguserinfotip/18000_009.png");
    onlineBtn->setMinimumSize(0, 0);
    stateRow->addWidget(onlineBtn);
    accountColumn->addLayout(stateRow);
    accountRowOuter->addLayout(accountColumn);
    nameColumn->addLayout(accountRowOuter);
    top->addLayout(nameColumn);
    lines->addWidget(topWidget);
    lines->addItem(Fixed(20, 14));
    line = HLine(lineWidget, "line");
    lines->addWidget(line);
    lines->addItem(Fixed(20, 14));
    orgUserInfoWIdget_2 = Make<QScrollArea>(lineWidget, "orgUserInfoWIdget_2");
    orgUserInfoWIdget_2->setFixedHeight(295);
    orgUserInfoWIdget_2->setFrameShape(QFrame::NoFrame);
    // The scroll area resizes its contents to fit the viewport, so the geometry of 100 by 295
    // given to them below is only a starting size.
    orgUserInfoWIdget_2->setWidgetResizable(true);
    orgUserInfoWIdget_2->setStyleSheet(QStringLiteral(
        "QScrollArea {border:none;}\n\nQScrollBar:vertical { background: #F5F6F7; }\n\n"
        "QScrollBar::add-page:vertical\n{\n    background-color: #F5F6F7;\n}\n"
        "QScrollBar::sub-page:vertical\n{\n    background-color: #F5F6F7;\n}"));
    auto* contents = Make<QWidget>(orgUserInfoWIdget_2, "orgUserInfoWIdgetContents_2");
    contents->setGeometry(0, 0, 100, 295);
    // Hands the contents over to the scroll area. No member keeps them, so later code reaches them
    // through widget() or by object name.
    orgUserInfoWIdget_2->setWidget(contents);
    lines->addWidget(orgUserInfoWIdget_2);
    sendWidget = Make<QWidget>(lineWidget, "sendWidget");
    sendWidget->setMinimumHeight(42);
    // The margins are left, top, right, bottom: 40 above holds the button clear of the scroll
    // area. Of the 475 pixels of width, 465 remain between the side margins, and the button of 280
    // is centred in them with about 92 on each side.
    auto* sendRow = Lay<QHBoxLayout>(sendWidget, "horizontalLayout_9", 0, {5, 40, 5, 5});
    sendBtn = Make<QPushButton>(sendWidget, "sendBtn");
    sendBtn->setFixedSize(280, 33);
    sendRow->addWidget(sendBtn);
    lines->addWidget(sendWidget);
    userPage->addWidget(lineWidget, 0, Qt::AlignHCenter);
    userPage->addItem(Expanding(true));
    defaultStacked->addWidget(listClickedInfoPage);

    // Session page.
    sessInfoPage = Make<QWidget>(defaultStacked, "sessInfoPage");
    auto* sessPage = Lay<QVBoxLayout>(sessInfoPage, "verticalLayout_12");
    titleBarWidget = Make<QWidget>(sessInfoPage, "titleBarWidget");
    titleBarWidget->setFixedHeight(30);
    // The inner layout is free when made and is owned by the outer one as soon as addLayout
    // returns. No pointer is kept, so it can be found again only through the outer layout or by
    // its object name.
    Lay<QHBoxLayout>(titleBarWidget, "horizontalLayout_2")->addLayout(Lay<QHBoxLayout>(nullptr, "toolButtonHLayout_2"));
    sessPage->addWidget(titleBarWidget, 0, Qt::AlignTop);
    infoWidget = Make<QWidget>(sessInfoPage, "infoWidget");
    infoWidget->setMinimumSize(475, 0);
    // Same width as the user page's block, but without its limit on height, so this one fills the
    // page and its own spacers do the centring.
    infoWidget->setMaximumSize(475, kMax);
    auto* info = Lay<QVBoxLayout>(infoWidget, "verticalLayout_7", 20);
    info->addItem(Expanding(true));
    auto* headRow = Lay<QHBoxLayout>(nullptr, "horizontalLayout_11");
    sessHeadImg = Make<QLabel>(infoWidget, "sessHeadImg");
    sessHeadImg->setFixedSize(60, 60);
    headRow->addWidget(sessHeadImg);
    sessTipTitle = Make<QLineEdit>(infoWidget, "sessTipTitle");
    ReadOnlyEdit(sessTipTitle);
    headRow->addWidget(sessTipTitle);
    // The bottom margin of 5 together with AlignBottom lifts the button 5 pixels off the lower
    // edge of the row.
    auto* favRow = Lay<QHBoxLayout>(nullptr, "horizontalLayout_16", 0, {0, 0, 0, 5});
    sessFavBtn = StateToolButton(infoWidget, "sessFavBtn", ":/orguserinfotip/18000_003.png");
    // Must follow StateToolButton: it sets both limits to 28 and so replaces the maximum of 24 set
    // there.
    sessFavBtn->setFixedHeight(28);
    favRow->addWidget(sessFavBtn, 0, Qt::AlignBottom);
    headRow->addLayout(favRow);
    info->addLayout(headRow);
    auto* lineRow = Lay<QHBoxLayout>(nullptr, "horizontalLayout_13");
    sessTipInfoLine = HLine(infoWidget, "sessTipInfoLine");
    lineRow->addWidget(sessTipInfoLine);
    info->addLayout(lineRow);
    auto* membersRow = Lay<QHBoxLayout>(nullptr, "horizontalLayout_12");
    memberLabel = Make<QLabel>(infoWidget, "memberLabel");
    memberLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    membersRow->addWidget(memberLabel);
    sessNumberLabel = Make<QLabel>(infoWidget, "sessNumberLabel");
    membersRow->addWidget(sessNumberLabel);
    membersRow->addItem(Expanding(false));
    info->addLayout(membersRow);
    // Column 0 holds the caption, column 1 the title with the content below it. Cell (1, 0) stays
    // empty, so the content lines up under the title rather than under the caption.
    auto* grid = Lay<QGridLayout>(nullptr, "gridLayout_2");
    announcementLabel = Make<QLabel>(infoWidget, "announcementLabel");
    announcementLabel->setStyleSheet(QStringLiteral(
        "        font-size: 13px;\n        font-weight: 400;\n        color: rgb(160, 160, 160);\n        line-height: 36px;"));
    grid->addWidget(announcementLabel, 0, 0);
    // Shared by both announcement fields so that they look alike. Having no selector, the
    // declarations apply to the widget they are set on and to its children.
    const QString announcementSheet = QStringLiteral(
        "background-color:transparent;\n        font-size: 13px;\n        font-weight: 400;\n        line-height: 20px;");
    announcementTitleEdit = Make<QLineEdit>(infoWidget, "announcementTitleEdit");
    announcementTitleEdit->setMaximumHeight(20);
    ReadOnlyEdit(announcementTitleEdit);
    announcementTitleEdit->setStyleSheet(announcementSheet);
    grid->addWidget(announcementTitleEdit, 0, 1);
    announcementContentEdit = Make<QPlainTextEdit>(infoWidget, "announcementContentEdit");
    // Grows to at most 220 pixels; a longer announcement scrolls inside the field.
    announcementContentEdit->setMaximumHeight(220);
    // Repeats the steps of ReadOnlyEdit, which accepts only a QLineEdit.
    announcementContentEdit->setReadOnly(true);
    announcementContentEdit->setContextMenuPolicy(Qt::NoContextMenu);
    announcementContentEdit->setStyleSheet(announcementSheet);
    grid->addWidget(announcementContentEdit, 1, 1, Qt::AlignTop);
    info->addLayout(grid);
    info->addItem(Fixed(20, 10));
    auto* sendSessRow = Lay<QHBoxLayout>(nullptr, "horizontalLayout_15", 50);
    sessInfoTabSendBtn = Make<QPushButton>(infoWidget, "sessInfoTabSendBtn");
    sessInfoTabSendBtn->setFixedSize(278, 32);
    sendSessRow->addWidget(sessInfoTabSendBtn);
    info->addLayout(sendSessRow);
    info->addItem(Expanding(true));
    sessPage->addWidget(infoWidget, 0, Qt::AlignHCenter);
    defaultStacked->addWidget(sessInfoPage);

    // Department page.
    deptInfoPage = Make<QWidget>(defaultStacked, "deptInfoPage");
    // The first label aligns its text to the bottom and the second to the top, so the two lines
    // meet near the middle, 15 pixels apart. The bottom margin of 50 raises the pair by about 25.
    auto* dept = Lay<QVBoxLayout>(deptInfoPage, "verticalLayout_9", 15, {0, 0, 0, 50});
    deptLabel = Make<QLabel>(deptInfoPage, "deptLabel");
    deptLabel->setLineWidth(1);
    deptLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    dept->addWidget(deptLabel);
    deptUserNumLabel = Make<QLabel>(deptInfoPage, "deptUserNumLabel");
    deptUserNumLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    dept->addWidget(deptUserNumLabel);
    defaultStacked->addWidget(deptInfoPage);

    // System-message page.
    systemMessagePage = Make<QWidget>(defaultStacked, "systemMessagePage");
    systemMessagePage->setStyleSheet(QStringLiteral(
        "#messageLabel {\n        font-size: 12px;\n\t   color:rgb(160,160,160);\n        border-radius: 4px;\n"
        "        padding-left: 6px;\n        padding-top: 5px;\n        padding-right: 6px;\n"
        "        padding-bottom: 5px;\n}\n"));
    auto* sysPage = Lay<QVBoxLayout>(systemMessagePage, "verticalLayout_10");
    systemMessageContent = Make<QWidget>(systemMessagePage, "systemMessageContent");
    systemMessageContent->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The header keeps its 60 pixels when the page grows. It has to fit two rows of 20 plus
    // margins of 8 above and below, 56 in all.
    systemMessageContent->setFixedHeight(60);
    auto* sysHeadOuter = Lay<QHBoxLayout>(systemMessageContent, "horizontalLayout_20");
    // Lay would overwrite all four margins. Here the layout's own are read first, so that left and
    // right stay as they were and only top and bottom become 8.
    auto* sysHead = new QVBoxLayout();
    sysHead->setObjectName(QStringLiteral("verticalLayout_8"));
    sysHead->setSpacing(0);
    const QMargins defaults = sysHead->contentsMargins();
    sysHead->setContentsMargins(defaults.left(), 8, defaults.right(), 8);
    // The same left margin of 16 as in the unread row below keeps the two rows aligned.
    auto* titleLine = Lay<QHBoxLayout>(nullptr, "horizontalLayout_19", 4, {16, 0, 0, 0});
    sysSessionTitle = Make<QLabel>(systemMessageContent, "sysSessionTitle");
    sysSessionTitle->setFixedHeight(20);
    titleLine->addWidget(sysSessionTitle);
    titleLine->addItem(Expanding(false));
    sysHead->addLayout(titleLine);
    auto* unreadLine = Lay<QHBoxLayout>(nullptr, "horizontalLayout_18", 4, {16, 0, 0, 0});
    unreadLabel = Make<QLabel>(systemMessageContent, "unreadLabel");
    unreadLabel->setFixedHeight(20);
    unreadLabel->setIndent(1);
    unreadLine->addWidget(unreadLabel);
    markAllRead = Make<CTextButton>(systemMessageContent, "markAllRead");
    markAllRead->setCursor(Qt::PointingHandCursor);
    unreadLine->addWidget(markAllRead);
    unreadLine->addItem(Expanding(false));
    sysHead->addLayout(unreadLine);
    sysHeadOuter->addLayout(sysHead);
    sysPage->addWidget(systemMessageContent);
    appMsgList = new CTableView(systemMessagePage);
    appMsgList->setObjectName(QStringLiteral("appMsgList"));
    sysPage->addWidget(appMsgList);
    defaultStacked->addWidget(systemMessagePage);

    defaultLayout->addWidget(defaultStacked);
    contentWidget->addWidget(defaultWnd);
    contentColumn->addWidget(contentWidget);
    gridLayout->addWidget(splitter, 0, 0);
    mainStackedWidget->addWidget(mainPage);

    // This page and the two after it get no layout or content in this method; adding them in this
    // order fixes their indexes as 1, 2 and 3, after mainPage at 0.
    appPage = Make<QWidget>(mainStackedWidget, "appPage");
    mainStackedWidget->addWidget(appPage);
    docPage = Make<QWidget>(mainStackedWidget, "docPage");
    mainStackedWidget->addWidget(docPage);
    todoPage = Make<QWidget>(mainStackedWidget, "todoPage");
    mainStackedWidget->addWidget(todoPage);
    mainLayout->addWidget(mainStackedWidget);
    horizontalLayout->addLayout(mainLayout);

    // Has to come after all widgets are created, because it dereferences the member pointers
    // without checking them.
    retranslateUi(client);
    mainStackedWidget->setCurrentIndex(0);
    // Index 1 is defaultWnd, not imWnd, and index 1 of the stack inside it is the user page. The
    // window therefore starts on mainPage with the list on the left and a user page whose fields
    // are still empty.
    contentWidget->setCurrentIndex(1);
    defaultStacked->setCurrentIndex(1);
}

// Can be run again after a change of language, but it also resets the fields that hold data, so
// names, counts and states must be filled in again afterwards. The context "CMainWnd" has to match
// the one in the translation files; without a match the English source text is shown.
void Ui::CMainWnd::retranslateUi(QWidget* /*client*/)
{
    sendBtn->setText(QCoreApplication::translate("CMainWnd", "Send message"));
    sessTipTitle->setText(QStringLiteral("1212"));
    sessFavBtn->setToolTip(QCoreApplication::translate("CMainWnd", "Add to Common"));
    memberLabel->setText(QCoreApplication::translate("CMainWnd", "Members:"));
    announcementLabel->setText(QCoreApplication::translate("CMainWnd", "Announcement:"));
    sessInfoTabSendBtn->setText(QCoreApplication::translate("CMainWnd", "Send messages"));
    markAllRead->setText(QCoreApplication::translate("CMainWnd", "Mark as read"));
    // A braced list in a range-for needs one element type, so each pointer listed must be declared
    // with the same type; a label of a derived class would need its own line.
    for (QLabel* label : {headImgLabel, genderIcon, statusText, sessHeadImg, sessNumberLabel, deptLabel,
                          deptUserNumLabel, sysSessionTitle, unreadLabel}) {
        label->setText(QString());
    }
    for (QLineEdit* edit : {nameLineEdit, accountLineEdit, announcementTitleEdit}) {
        edit->setText(QString());
    }
    // Only the text is emptied; icons given to these buttons stay in place.
    favBtn->setText(QString());
    onlineBtn->setText(QString());
    statusIcon->setText(QString());
    statusBtn->setText(QString());
}


