/*
 * Builds two popups in code instead of from a form file. CMainSearchWnd holds a stack of three
 * pages, addressed by bare index: 0 is the default page, 1 the results, 2 the page without
 * results. The constructor builds them, and then ResetSearchWnd, ShowResultPage and
 * ShowNoResultPage switch between them, resizing window and stack together because both have fixed
 * sizes. It follows the application's focus signal to know when to hide. CGlobalSearchEnterWnd is
 * a clickable tile that reports a click by signal and deletes itself once closed.
 */
#include "main_search_wnd.h"

#include "client_utils/gui/widget_helpers.h"
#include "main_search_list_view.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Installs the new layout on owner, so call it once per widget: Qt refuses a second layout on the
// same widget. Spacing and margins are zeroed because the style's defaults would otherwise add
// gaps.
QVBoxLayout* VLayout(QWidget* owner, const char* name)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The line's look comes from the style sheet passed in; the object name lets sheet rules address
// it.
QFrame* Line(QWidget* parent, const char* name, const QString& style)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);
    line->setStyleSheet(style);
    return line;
}

// Makes a list that serves as a one-row button: its height is fixed and both scroll bars and auto
// scroll are off, so the row cannot shift. The margins of 6 and 8 that the callers pass count
// inside the 60 pixels, leaving 46 for the row.
CMainSearchListView* EntryList(QWidget* parent, const char* name, const QString& style)
{
    auto* list = new CMainSearchListView(parent);
    list->setObjectName(QLatin1String(name));
    list->setFixedHeight(60);
    list->setStyleSheet(style);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setAutoScroll(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSpacing(0);
    return list;
}

// One tile of the default page: a picture over its name.
QWidget* Tile(QWidget* parent, const char* name, const char* layoutName, const char* imgName, const char* textName,
              const QString& text)
{
    auto* tile = new QWidget(parent);
    tile->setObjectName(QLatin1String(name));
    auto* layout = VLayout(tile, layoutName);
    auto* img = new QLabel(tile);
    img->setObjectName(QLatin1String(imgName));
    img->setFixedSize(22, 22);
    img->setAlignment(Qt::AlignCenter);
    layout->addWidget(img, 0, Qt::AlignHCenter);
    // The layout's own spacing is zero, so this fixed 8-pixel spacer is what separates the picture
    // from the name.
    layout->addSpacerItem(new QSpacerItem(20, 8, QSizePolicy::Fixed, QSizePolicy::Fixed));
    auto* label = new QLabel(text, tile);
    label->setObjectName(QLatin1String(textName));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return tile;
}

} // namespace

// The form comes before the style sheet and before the lookup of appWidget, which finds nothing
// until _buildForm has made the tiles. With a parent given, the window flags leave this a child
// widget, as they do not include Qt::Window.
CMainSearchWnd::CMainSearchWnd(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowFlag(Qt::WindowTitleHint, false);
    _buildForm();
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/mainsearchwnd.qss"), this);
    // Found by object name, so this string must match the one given to Tile in _buildForm. With
    // the tile hidden, the default page offers contacts and groups only.
    if (auto* app = findChild<QWidget*>(QStringLiteral("appWidget"))) {
        app->hide();
    }
    // The signal covers the whole application, not just this window; onFocusChanged sorts out
    // which changes matter. Qt drops the connection when either side is destroyed.
    connect(qApp, &QApplication::focusChanged, this, &CMainSearchWnd::onFocusChanged);
    // A child of the main window: hidden until the controller shows a result.
    hide();
}

CMainSearchWnd::~CMainSearchWnd() = default;

// The order of the addWidget calls on m_stack sets the page indexes 0, 1 and 2 that the other
// methods use as plain numbers. Moving or inserting a page means changing those numbers too.
void CMainSearchWnd::_buildForm()
{
    setObjectName(QStringLiteral("CMainSearchWnd"));
    setFixedSize(300, kFullHeight);
    // The window's white background comes with its style sheet file, set after the form: children
    // made under an earlier window sheet would keep ignoring the file's rules.
    setWindowTitle(tr("Unread"));
    auto* root = VLayout(this, "verticalLayout");

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setFixedSize(300, kFullHeight);
    m_stack->setStyleSheet(QStringLiteral("#stackedWidget {\n  background: white;\n  border:1px solid #cccccc;\n}"));
    root->addWidget(m_stack);

    auto* defaultPage = new QWidget(m_stack);
    defaultPage->setObjectName(QStringLiteral("defaultPage"));
    auto* defaultLayout = VLayout(defaultPage, "verticalLayout_6");
    auto* tipRow = new QHBoxLayout();
    tipRow->setObjectName(QStringLiteral("horizontalLayout"));
    tipRow->setSpacing(0);
    // Left, top and bottom are set here; the right margin stays at whatever the layout reports.
    tipRow->setContentsMargins(12, 16, tipRow->contentsMargins().right(), 30);
    auto* defaultTip = new QLabel(tr("Support search"), defaultPage);
    defaultTip->setObjectName(QStringLiteral("defaultTipLabel"));
    tipRow->addWidget(defaultTip);
    defaultLayout->addLayout(tipRow);
    auto* tiles = new QHBoxLayout();
    tiles->setObjectName(QStringLiteral("horizontalLayout_2"));
    tiles->setSpacing(0);
    tiles->addWidget(Tile(defaultPage, "contactWidget", "verticalLayout_3", "contactImg", "contactsText", tr("Contacts")));
    tiles->addWidget(Tile(defaultPage, "groupWidget", "verticalLayout_4", "groupImg", "groupText", tr("Group chat session")));
    tiles->addWidget(Tile(defaultPage, "appWidget", "verticalLayout_5", "appImg", "appText", tr("Enterprise application")));
    defaultLayout->addLayout(tiles);
    // The expanding spacer takes the height left over, which keeps the tip and the tiles at the
    // top of the page.
    defaultLayout->addSpacerItem(new QSpacerItem(20, 407, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_stack->addWidget(defaultPage);

    auto* searchPage = new QWidget(m_stack);
    searchPage->setObjectName(QStringLiteral("searchPage"));
    auto* searchLayout = VLayout(searchPage, "verticalLayout_2");
    m_searchList = new CMainSearchListView(searchPage);
    m_searchList->setObjectName(QStringLiteral("searchListView"));
    m_searchList->setStyleSheet(QStringLiteral("#searchListView {\n\tborder:none;\n}"));
    m_searchList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_searchList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_searchList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_searchList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    searchLayout->addWidget(m_searchList);
    searchLayout->addWidget(Line(searchPage, "line",
                                 QStringLiteral("margin-left: 12px;\nmargin-right: 12px;\ncolor: #F5F6F7;\nheight: 1px;")));
    // A widget can sit on one page only, so the result page and the no-result page each get their
    // own entry list, m_enter and m_enter2.
    m_enter = EntryList(searchPage, "global_search_enter", QStringLiteral("margin-top: 6px;\nmargin-bottom: 8px;"));
    searchLayout->addWidget(m_enter);
    m_stack->addWidget(searchPage);

    auto* noResultPage = new QWidget(m_stack);
    noResultPage->setObjectName(QStringLiteral("noResultPage"));
    noResultPage->setStyleSheet(QStringLiteral("#noResultPage {\n\tbackground:white;\n}\n\n"));
    auto* noResultLayout = VLayout(noResultPage, "verticalLayout_7");
    auto* tip = new QLabel(tr("No local search results..."), noResultPage);
    tip->setObjectName(QStringLiteral("tipLabel"));
    tip->setAlignment(Qt::AlignCenter);
    noResultLayout->addWidget(tip);
    noResultLayout->addWidget(
        Line(noResultPage, "line_2",
             QStringLiteral("margin-left: 12px;\nmargin-right: 12px;\ncolor: #F5F6F7;\nheight: 1px;\nopacity: 0.3;")));
    m_enter2 = EntryList(noResultPage, "global_search_enter2", QStringLiteral("margin-top: 6px;\nmargin-bottom: 8px;\n"));
    noResultLayout->addWidget(m_enter2);
    m_stack->addWidget(noResultPage);

    // The form starts on page 2 but at full height. ShowNoResultPage takes index 2 to mean that
    // the window is already shrunk and returns at once, so ResetSearchWnd has to run first, as the
    // controller's Init does.
    m_stack->setCurrentIndex(2);
}

// Brings back the starting state: full height, hidden, default page. The heights are set whatever
// the current page, because ShowNoResultPage may have shrunk them from 540 to 160.
void CMainSearchWnd::ResetSearchWnd()
{
    setFixedHeight(kFullHeight);
    m_stack->setFixedHeight(kFullHeight);
    if (isVisible()) {
        hide();
    }
    if (m_stack->currentIndex() != 0) {
        m_stack->setCurrentIndex(0);
    }
}

// Puts the same single row into both entry lists. Meant to run once per window, since it adds rows
// without clearing the lists.
void CMainSearchWnd::InitAdvancedSearchItems()
{
    SearchListItemInfo item;
    item.type = static_cast<int32_t>(SearchItemType::AdvancedSearch);
    m_enter->AddItem(item);
    m_enter2->AddItem(item);
}

void CMainSearchWnd::ShowResultPage()
{
    // isHidden looks at this widget's own hidden state, while isVisible would also be false
    // whenever a parent is not shown.
    if (isHidden()) {
        show();
    }
    // Undoes the 160-pixel height when a later answer brings hits after ShowNoResultPage.
    setFixedHeight(kFullHeight);
    m_stack->setFixedHeight(kFullHeight);
    if (m_stack->currentIndex() != 1) {
        m_stack->setCurrentIndex(1);
        // Replaces the sheet given to the stack in _buildForm with the text of the window's own
        // sheet. It runs only when the page really changes, which spares restyling the children at
        // each keystroke.
        m_stack->setStyleSheet(styleSheet());
    }
}

// Does not show the window itself; the controller has already called ShowResultPage when the
// search began. The early return makes repeated empty answers cost nothing.
void CMainSearchWnd::ShowNoResultPage()
{
    if (m_stack->currentIndex() == 2) {
        return;
    }
    setFixedHeight(kNoResultHeight);
    m_stack->setFixedHeight(kNoResultHeight);
    // The page keeps this height from now on; the other methods restore only the window and the
    // stack.
    m_stack->widget(2)->setFixedHeight(kNoResultHeight);
    m_stack->setCurrentIndex(2);
}

// Climbs from the newly focused widget through its parents, so focus on the popup or any
// descendant keeps it open. A null newone, as when the application loses the focus, skips the loop
// and hides it. Typing in a field that already has the focus changes no focus and so does not get
// here.
void CMainSearchWnd::onFocusChanged(QWidget* /*old*/, QWidget* newone)
{
    for (QWidget* widget = newone; widget; widget = widget->parentWidget()) {
        if (widget == this) {
            return;
        }
    }
    hide();
}

CGlobalSearchEnterWnd::CGlobalSearchEnterWnd(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // close() ends the tile's life, so keep no plain pointer to it past that. Qt defers the
    // deletion, which is why the tile may close itself from its own event handlers.
    setAttribute(Qt::WA_DeleteOnClose);
    hide();

    setObjectName(QStringLiteral("global_search_enter"));
    setFixedSize(230, 56);
    // A tile laid over the main window: opaque white whatever the window's style sheet says.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // A child widget does not paint its palette's window colour unless this is on.
    setAutoFillBackground(true);
    setWindowTitle(QCoreApplication::translate("global_search_enter", "Form"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* inner = new QWidget(this);
    inner->setObjectName(QStringLiteral("global_search_inner"));
    inner->setEnabled(true);
    auto* row = new QHBoxLayout(inner);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* icon = new QLabel(inner);
    icon->setObjectName(QStringLiteral("icon1"));
    icon->setMaximumSize(52, 56);
    icon->setMinimumSize(52, 56); // the picture fills what the margins leave: 32 x 32
    // The margins run top, right, bottom, left: 52 - 8 - 12 leaves 32 across and 56 - 12 - 12
    // leaves 32 down.
    icon->setStyleSheet(QStringLiteral(
        " border-image: url(:/im_wnd/20000_034.png);\n margin: 12px 8px 12px 12px;\nborder-radius: 4px;"));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setObjectName(QStringLiteral("verticalLayout"));
    texts->setSpacing(0);
    const QMargins margins = texts->contentsMargins();
    texts->setContentsMargins(margins.left(), 4, margins.right(), 2);
    auto* title = new QLabel(QCoreApplication::translate("global_search_enter", "Go to Advanced Search"), inner);
    title->setObjectName(QStringLiteral("title"));
    // The 2-pixel top margin below counts inside this limit, so the text has at most 14 pixels.
    title->setMaximumHeight(16);
    // No fixed text heights here: a 13-pixel line in a 13-pixel box loses its descenders.
    title->setStyleSheet(QStringLiteral("font-size: 13px;\nfont-weight: 400;\ncolor: #000000;\nmargin-top: 2px;\n"));
    auto* tips = new QLabel(QCoreApplication::translate("global_search_enter", "Find the chat log,file"), inner);
    tips->setObjectName(QStringLiteral("tips"));
    tips->setMaximumHeight(16);
    tips->setStyleSheet(QStringLiteral("font-size: 12px;\nfont-weight: 400;\ncolor: #7F7F7F;\nmargin-bottom: 1px;\n"));
    texts->addWidget(title);
    texts->addWidget(tips);
    row->addLayout(texts);
    outer->addWidget(inner);

    title->setAttribute(Qt::WA_TranslucentBackground);
    tips->setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlag(Qt::WindowTitleHint, false);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/imwnd.qss"), this);
    // The tile filters its own events, so eventFilter sees them before event() does. Events of its
    // child widgets do not pass through it.
    installEventFilter(this);
}

CGlobalSearchEnterWnd::~CGlobalSearchEnterWnd() = default;

// Closes the tile on an activation change unless the tile itself is the active window. As a child
// of the main window it never is, so there each of the three event types closes it. The base call
// returns false, and the event goes on to its normal handling.
bool CGlobalSearchEnterWnd::eventFilter(QObject* watched, QEvent* event)
{
    // A child widget hears of its window's activation changes as window (de)activations.
    const QEvent::Type type = event->type();
    const bool activation = type == QEvent::ActivationChange || type == QEvent::WindowActivate ||
                            type == QEvent::WindowDeactivate;
    if (activation && QApplication::activeWindow() != this) {
        close();
    }
    return QWidget::eventFilter(watched, event);
}

// Any mouse button counts as a click. The tile is only hidden here, not closed, so it still exists
// until a later close() or the end of its parent.
void CGlobalSearchEnterWnd::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    emit onClickToEnterGlobalSearch();
    hide();
}

void CGlobalSearchEnterWnd::focusOutEvent(QFocusEvent* /*event*/)
{
    close();
}
