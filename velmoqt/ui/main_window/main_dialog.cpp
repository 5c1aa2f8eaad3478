/*
 * Builds the left panel's widget tree in code and switches the pages behind its Contacts tabs.
 * Ui::CDialog creates the widgets and fills three nested QStackedWidgets, whose page numbers
 * follow from the order of the addWidget calls. The CDialog constructor then works on the finished
 * tree: it sets texts, groups the tab buttons and connects the clicks. A click on a tab runs a
 * slot that selects a page by number and may emit a signal. The form's pointers are null until
 * setupUi has run, so nothing may use them earlier.
 */
#include "main_dialog.h"

#include "client_utils/user_texts.h"
#include "ui/contacts/favorite_sessions_list_view.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/recent_sess_list_view.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "tab_buttons.h"
#include "ui/shared/tip_wnd.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Passing owner to the constructor installs the layout on that widget, so call this once per
// widget: Qt refuses a second layout. The margins are set even when they are zero, because a
// top-level layout otherwise takes its margins from the platform style.
template <typename Layout>
Layout* MakeLayout(QWidget* owner, const char* name, int spacing, const QMargins& margins = {})
{
    auto* layout = new Layout(owner);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

// The parent owns the new widget, so nothing here deletes one. The object name is also what
// "#name" style sheet rules match, as the one for workSpaceWidget does.
template <typename W>
W* Make(QWidget* parent, const char* name)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The style sheet background gives the line its colour. The caller sets the thickness: a height of
// 1 for a horizontal line, a width of 1 for a vertical one.
QFrame* Line(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* frame = Make<QFrame>(parent, name);
    frame->setStyleSheet(QStringLiteral("background:#E3E3E3;"));
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

void FixHeight(QWidget* widget, int height)
{
    widget->setMinimumHeight(height);
    widget->setMaximumHeight(height);
}

} // namespace

// Call this once per panel, on a widget that has no layout yet. A second call would create a
// second set of widgets and overwrite the pointers to the first.
void Ui::CDialog::setupUi(QWidget* panel)
{
    if (panel->objectName().isEmpty()) {
        panel->setObjectName(QStringLiteral("CDialog"));
    }
    panel->resize(504, 572);
    panel->setMinimumSize(250, 455);
    panel->setMaximumWidth(580);
    // A click on an empty part of the panel takes the keyboard focus, so a text field being edited
    // loses it.
    panel->setFocusPolicy(Qt::ClickFocus);
    auto* outer = MakeLayout<QHBoxLayout>(panel, "horizontalLayout_2", 0);
    // Made by hand because it is nested: it has no owner until outer->addLayout(column) near the
    // end takes it over. Its widgets already have panel as their parent, so they can be added
    // before that.
    auto* column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);

    topWidget = Make<MoveableWidget>(panel, "topWidget");
    FixHeight(topWidget, 54);
    auto* topLayout = MakeLayout<QVBoxLayout>(topWidget, "verticalLayout_3", 0, {0, 16, 0, 0});
    searchWidget = Make<QWidget>(topWidget, "searchWidget");
    FixHeight(searchWidget, 34);
    auto* searchLayout = MakeLayout<QHBoxLayout>(searchWidget, "horizontalLayout_5", 8, {10, 0, 10, 0});
    searchLineEdit = Make<CMainSearchLineEdit>(searchWidget, "searchLineEdit");
    FixHeight(searchLineEdit, 24);
    searchLineEdit->setFocusPolicy(Qt::ClickFocus);
    searchLineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    searchLineEdit->setClearButtonEnabled(false);
    searchLayout->addWidget(searchLineEdit);
    advSearchBtn = Make<QPushButton>(searchWidget, "advSearchBtn");
    advSearchBtn->setFixedSize(24, 24);
    advSearchBtn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(20);
    advSearchBtn->setFont(arial);
    advSearchBtn->setCursor(Qt::PointingHandCursor);
    advSearchBtn->setFlat(true);
    // In a QDialog an auto-default button can be pressed by Enter; both settings keep Enter in the
    // search field from reaching this one.
    advSearchBtn->setAutoDefault(false);
    advSearchBtn->setDefault(false);
    advSearchBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(\":/im_wnd/17000_103@2x.png\");background:transparent;border-radius:4px;}\n"
        "QPushButton:hover{border-image:url(\":/im_wnd/17000_104@2x.png\");}\n"
        "QPushButton:pressed{border-image:url(\":/im_wnd/17000_104@2x.png\");}"));
    searchLayout->addWidget(advSearchBtn, 0, Qt::AlignVCenter);
    topLayout->addWidget(searchWidget);
    topLayout->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));
    column->addWidget(topWidget);

    // Page 0 is mainPage and page 1 is searchPage. Being a child of the stack does not make a
    // widget a page; addWidget does, and the order of those calls fixes the index.
    searchStackWidget = Make<QStackedWidget>(panel, "searchStackWidget");
    mainPage = Make<QWidget>(searchStackWidget, "mainPage");
    auto* mainLayout = MakeLayout<QVBoxLayout>(mainPage, "verticalLayout_2", 0);
    workspaceSwitchWidget = Make<QWidget>(mainPage, "workspaceSwitchWidget");
    auto* switchLayout = MakeLayout<QHBoxLayout>(workspaceSwitchWidget, "horizontalLayout_6", 0);
    stackedWidget = Make<QStackedWidget>(workspaceSwitchWidget, "stackedWidget");
    stackedWidget->setAutoFillBackground(false);

    chatsWidget = Make<QWidget>(stackedWidget, "chatsWidget");
    auto* chatsLayout = MakeLayout<QVBoxLayout>(chatsWidget, "verticalLayout_4", 0);
    signWidget = Make<MoveableWidget>(chatsWidget, "signWidget");
    // The bottom margin of 8 leaves 26 - 8 = 18 pixels for the row's content, which fits the
    // 14-pixel pen and lies within the signature field's range of 16 to 24.
    FixHeight(signWidget, 26);
    auto* signLayout = MakeLayout<QHBoxLayout>(signWidget, "horizontalLayout_8", 5, {10, 0, 10, 8});
    signImg = Make<QPushButton>(signWidget, "signImg");
    signImg->setFixedSize(14, 14);
    signImg->setIconSize(QSize(14, 14));
    signImg->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // A pencil beside the signature, not an empty button frame.
    signImg->setIcon(QIcon(QStringLiteral(":/main_wnd/sign_pen.png")));
    signImg->setFlat(true);
    // The pen never takes focus by a click, so clicking it while the signature is being edited
    // does not first end the focus there.
    signImg->setFocusPolicy(Qt::NoFocus);
    signImg->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:0px;}"));
    signLayout->addWidget(signImg);
    signLineEdit = Make<CSignLineEdit>(signWidget, "signLineEdit");
    signLineEdit->setMinimumHeight(16);
    signLineEdit->setMaximumHeight(24);
    signLineEdit->setFocusPolicy(Qt::ClickFocus);
    signLineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    signLineEdit->setFrame(true);
    signLineEdit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    signLayout->addWidget(signLineEdit);
    chatsLayout->addWidget(signWidget);
    frame_3 = Line(chatsWidget, "frame_3", QFrame::StyledPanel);
    FixHeight(frame_3, 1);
    chatsLayout->addWidget(frame_3);
    sessListView = Make<CRecentSessListView>(chatsWidget, "sessListView");
    sessListView->setContextMenuPolicy(Qt::NoContextMenu);
    chatsLayout->addWidget(sessListView);
    // Page 0 of stackedWidget; contactWidget becomes page 1 and workSpaceWidget page 2. Reordering
    // these calls would change which page the setCurrentIndex call at the end shows.
    stackedWidget->addWidget(chatsWidget);

    contactWidget = Make<QWidget>(stackedWidget, "contactWidget");
    auto* contactLayout = MakeLayout<QVBoxLayout>(contactWidget, "verticalLayout_6", 0);
    contactLayout->addItem(new QSpacerItem(20, 6, QSizePolicy::Minimum, QSizePolicy::Fixed));
    frame_2 = Line(contactWidget, "frame_2", QFrame::StyledPanel);
    FixHeight(frame_2, 1);
    contactLayout->addWidget(frame_2);
    contactTopWidget = Make<QWidget>(contactWidget, "contactTopWidget");
    FixHeight(contactTopWidget, 32);
    auto* tabsLayout = MakeLayout<QHBoxLayout>(contactTopWidget, "horizontalLayout", 0);
    orgTabBtn = Make<CUnderLineButton>(contactTopWidget, "orgTabBtn");
    QFont small = orgTabBtn->font();
    small.setPointSize(9);
    orgTabBtn->setFont(small);
    groundTabBtn = Make<CUnderLineButton>(contactTopWidget, "groundTabBtn");
    frequentTabBtn = Make<CUnderLineButton>(contactTopWidget, "frequentTabBtn");
    // The order in this list is the order of the tabs from left to right. It matches the contact
    // page numbers 0, 1 and 2 that the click slots use.
    for (CUnderLineButton* tab : {orgTabBtn, groundTabBtn, frequentTabBtn}) {
        FixHeight(tab, 32);
        tabsLayout->addWidget(tab);
    }
    contactLayout->addWidget(contactTopWidget);
    contactStackWidget = Make<QStackedWidget>(contactWidget, "contactStackWidget");
    // Without a selector the rule also reaches the widgets inside the stack, unless a style of
    // their own overrides it.
    contactStackWidget->setStyleSheet(QStringLiteral("background: transparent;"));
    orgWidget = Make<QWidget>(contactStackWidget, "orgWidget");
    auto* orgLayout = MakeLayout<QVBoxLayout>(orgWidget, "verticalLayout_7", 0);
    orgTreeView = Make<COrgTreeView>(orgWidget, "orgTreeView");
    orgTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    orgTreeView->setFrameShape(QFrame::NoFrame);
    orgTreeView->setFrameShadow(QFrame::Plain);
    orgTreeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    orgTreeView->setAutoScroll(false);
    orgTreeView->setSelectionBehavior(QAbstractItemView::SelectItems);
    orgTreeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A negative delay keeps branches from opening when something is dragged over them.
    orgTreeView->setAutoExpandDelay(-1);
    orgTreeView->setIndentation(20);
    // The user cannot expand or collapse a branch through the view's built-in handling; code can
    // still do so with expand() and collapse().
    orgTreeView->setItemsExpandable(false);
    orgTreeView->setAnimated(true);
    orgTreeView->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{background:#EBECED;}\n"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:#EBECED;}\n"
        "QScrollBar::handle:vertical{background:rgba(178,178,178,0.6);}\n"
        // The rows draw their own arrow: a branch with a style of its own keeps the platform's
        // plus box and dotted lines from being drawn beside it.
        "QTreeView::branch{background:transparent;}\n"
        "QTreeView::branch:selected,QTreeView::branch:hover{background:#EBECED;}"));
    orgLayout->addWidget(orgTreeView);
    contactStackWidget->addWidget(orgWidget);
    groundListView = Make<CFavoriteSessionsListView>(contactStackWidget, "groundListView");
    groundListView->setContextMenuPolicy(Qt::CustomContextMenu);
    contactStackWidget->addWidget(groundListView);
    frequentWidget = Make<QWidget>(contactStackWidget, "frequentWidget");
    auto* frequentLayout = MakeLayout<QVBoxLayout>(frequentWidget, "verticalLayout_8", 0);
    frequentTreeView = Make<COrgTreeView>(frequentWidget, "frequentTreeView");
    frequentTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    frequentLayout->addWidget(frequentTreeView);
    contactStackWidget->addWidget(frequentWidget);
    contactLayout->addWidget(contactStackWidget);
    stackedWidget->addWidget(contactWidget);

    workSpaceWidget = Make<QWidget>(stackedWidget, "workSpaceWidget");
    // The "#workSpaceWidget" selector limits the style to this widget, so children placed in it
    // later do not inherit the border and background rules.
    workSpaceWidget->setStyleSheet(
        QStringLiteral("#workSpaceWidget{border:none;background:rgb(245, 249, 253);outline:0px;}"));
    stackedWidget->addWidget(workSpaceWidget);
    switchLayout->addWidget(stackedWidget);
    mainLayout->addWidget(workspaceSwitchWidget);
    searchStackWidget->addWidget(mainPage);

    searchPage = Make<QWidget>(searchStackWidget, "searchPage");
    // An explicit direction, which children inherit, keeps this page from being mirrored under a
    // right-to-left interface language.
    searchPage->setLayoutDirection(Qt::LeftToRight);
    auto* searchPageLayout = MakeLayout<QVBoxLayout>(searchPage, "verticalLayout_5", 0);
    frame = Line(searchPage, "frame", QFrame::StyledPanel);
    FixHeight(frame, 1);
    searchPageLayout->addWidget(frame);
    searchStackWidget->addWidget(searchPage);
    column->addWidget(searchStackWidget);

    bottomWidget = Make<QWidget>(panel, "bottomWidget");
    // The returned pointer is not needed here: bottomWidget owns the layout, and it can be reached
    // through bottomWidget->layout().
    MakeLayout<QHBoxLayout>(bottomWidget, "horizontalLayout_7", 6, {10, 0, 10, 0});
    column->addWidget(bottomWidget);
    outer->addLayout(column);

    // This line goes into the outer horizontal layout, not the column, so it runs down the full
    // height of the panel's right edge.
    frame_4 = Line(panel, "frame_4", QFrame::NoFrame);
    frame_4->setFixedWidth(1);
    outer->addWidget(frame_4);

    // Needs the widgets above to exist, since it uses their pointers without a check.
    retranslateUi(panel);
    // The panel opens on mainPage, with the Contacts page (1) in front and its Org tree (0)
    // showing.
    searchStackWidget->setCurrentIndex(0);
    stackedWidget->setCurrentIndex(1);
    contactStackWidget->setCurrentIndex(0);
}

// The constructor sets its own window title after this has run, so a later call would put the
// title below back in its place.
void Ui::CDialog::retranslateUi(QWidget* panel)
{
    panel->setWindowTitle(QCoreApplication::translate("CDialog", "Velmo"));
    searchLineEdit->setPlaceholderText(QCoreApplication::translate("CDialog", "Search (Contacts, Chat sessions)"));
    signLineEdit->setPlaceholderText(QCoreApplication::translate("CDialog", "Edit work signature"));
    orgTabBtn->setText(QCoreApplication::translate("CDialog", "Org"));
    groundTabBtn->setText(QCoreApplication::translate("CDialog", "Group"));
    frequentTabBtn->setText(QCoreApplication::translate("CDialog", "Common"));
}

CDialog::CDialog(QWidget* parent) : QWidget(parent), ui(new Ui::CDialog), m_tabGroup(new QButtonGroup(this))
{
    ui->setupUi(this);
    setWindowTitle(ClientUtils::GetBrandImName(0));
    ui->groundTabBtn->SetText(tr("Group"));
    ui->frequentTabBtn->SetText(tr("Common"));
    ui->orgTabBtn->SetText(tr("Org"));
    m_tabGroup->addButton(ui->orgTabBtn);
    m_tabGroup->addButton(ui->groundTabBtn);
    m_tabGroup->addButton(ui->frequentTabBtn);
    m_tabGroup->setExclusive(true);
    // setChecked does not emit clicked, so selecting the first tab here runs none of the click
    // slots and opens no dropdown.
    ui->orgTabBtn->setChecked(true);
    QIcon dropdown;
    dropdown.addFile(QStringLiteral(":/main_wnd/org_dropdown_triangle_normal"), QSize(16, 16), QIcon::Normal, QIcon::Off);
    dropdown.addFile(QStringLiteral(":/main_wnd/org_dropdown_triangle_selected"), QSize(16, 16), QIcon::Selected,
                     QIcon::Off);
    ui->orgTabBtn->setIcon(dropdown);
    // Again with the icon, so the button is wide enough for both.
    ui->orgTabBtn->SetText(tr("Org"));
    ui->contactStackWidget->setCurrentIndex(0);
    connect(ui->orgTabBtn, &QPushButton::clicked, this, &CDialog::_onContactOrgDefault);
    // Passes the reason a real mouse click would give, so the field sees the same kind of focus
    // change as when it is clicked itself.
    connect(ui->signImg, &QPushButton::clicked, this, [this] { ui->signLineEdit->setFocus(Qt::MouseFocusReason); });
    connect(ui->groundTabBtn, &QPushButton::clicked, this, &CDialog::_onContactGround);
    connect(ui->frequentTabBtn, &QPushButton::clicked, this, &CDialog::_onContactFrequent);
}

// The form is a plain struct without a QObject parent, so it is deleted by hand. This frees only
// the pointers; the widgets are children of the panel and go later, in the base class destructor.
CDialog::~CDialog()
{
    delete ui;
}

// The first click from another tab only returns to the Org page; a click while that page is
// showing asks for the dropdown. A call from code follows the same rule and does not change which
// tab button is checked.
void CDialog::_onContactOrgDefault()
{
    // Has to be tested before the switch below; afterwards the index would be 0 on every click and
    // the dropdown would open each time.
    if (ui->contactStackWidget->currentIndex() == 0) {
        const QRect r = ui->orgTabBtn->rect();
        // QRect's bottom is top + height - 1. For a 32-pixel tab whose top is at global y = 200
        // that gives 231, and the 5 added next make it 236.
        QPoint pos = ui->orgTabBtn->mapToGlobal(r.bottomLeft());
        pos.ry() += 5;
        emit onOrgDropdown(pos);
    }
    ui->contactStackWidget->setCurrentIndex(0);
}

// The page changes before the signal goes out, so a directly connected receiver already finds the
// Group page in front. There is no check for the current page, so clicking the open tab emits
// again.
void CDialog::_onContactGround()
{
    ui->contactStackWidget->setCurrentIndex(1);
    emit onFavoriteGroupTabSel();
}

// Works as _onContactGround does, for page 2: switch first, then signal, and again on repeated
// clicks.
void CDialog::_onContactFrequent()
{
    ui->contactStackWidget->setCurrentIndex(2);
    emit onFreqTabSel();
}
