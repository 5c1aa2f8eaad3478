/*
 * Builds a frameless popup with a grid of clickable still emoticons and reports the chosen one by
 * its file name. The constructor creates the tab pages first, then fills the default page's grid
 * from the emoticon table, so _fillGrid relies on the m_grid and m_defaultScrollArea that _setupUi
 * stores. A click on a cell goes through _onAddEmotion, which hides the popup and emits the
 * choice. Two other routes hide it: the ActivationChange event seen by its own filter, and a focus
 * change to a foreign window, judged against the window showEvent remembered.
 */
#include "face_wnd.h"
#include "ui/shared/view_text.h"

#include "ui/shared/small_widgets.h"

#include "client_utils/gui/widget_helpers.h"
#include "data/sys_face_table.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kCellSide = 29;

// One page of the tab widget: a title row above a scroll area whose grid holds the cells.
struct FacePage {
    QWidget* page = nullptr;
    QScrollArea* scrollArea = nullptr;
    QGridLayout* grid = nullptr;
};

// layoutNames must hold seven object names in this order: page layout, title row layout, title
// label, scroll area, inner widget, inner layout, grid. They are read with at(), which does not
// tolerate a shorter list. The returned pointers are owned by the page's widget tree, not by
// FacePage.
FacePage BuildPage(QWidget* parent, const QString& prefix, const QString& title, int spacerWidth, int innerHeight,
    const QStringList& layoutNames)
{
    FacePage result;
    result.page = new QWidget(parent);
    result.page->setObjectName(prefix + QStringLiteral("Widget"));
    auto* pageLayout = new QVBoxLayout(result.page);
    pageLayout->setObjectName(layoutNames.at(0));
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QWidget(result.page);
    top->setObjectName(prefix + QStringLiteral("TopWidget"));
    top->setMinimumHeight(30);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setObjectName(layoutNames.at(1));
    topLayout->setSpacing(0);
    const QMargins margins = topLayout->contentsMargins();
    topLayout->setContentsMargins(margins.left(), margins.top(), margins.right(), 5);
    auto* label = new QLabel(title, top);
    label->setObjectName(layoutNames.at(2));
    topLayout->addWidget(label);
    topLayout->addSpacerItem(new QSpacerItem(spacerWidth, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pageLayout->addWidget(top);

    result.scrollArea = new QScrollArea(result.page);
    result.scrollArea->setObjectName(layoutNames.at(3));
    result.scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    result.scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    result.scrollArea->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it and, being resizable, adjusts the size given here.
    auto* inner = new QWidget;
    inner->setObjectName(layoutNames.at(4));
    inner->setGeometry(0, 0, 417, innerHeight);
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setObjectName(layoutNames.at(5));
    innerLayout->setSpacing(0);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    result.grid = new QGridLayout;
    result.grid->setObjectName(layoutNames.at(6));
    result.grid->setSpacing(0);
    result.grid->setContentsMargins(8, 0, 8, 0);
    innerLayout->addLayout(result.grid);
    result.scrollArea->setWidget(inner);
    pageLayout->addWidget(result.scrollArea);
    return result;
}

} // namespace

CFaceWnd::CFaceWnd(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setMouseTracking(true);
    _setupUi();
    // Index 1 is the custom page. removeTab takes it off the tab bar without deleting the widget,
    // which lives on in the widget tree; the default page keeps index 0.
    m_tabs->removeTab(1);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/face_wnd.qss"), this);
    _fillGrid();
    installEventFilter(this);
    // On X11 a popup never takes the focus, so Qt counts it active whatever the window manager
    // activates; another window taking the focus is the deactivation. The window it was opened
    // over is no other window: a window manager may hand that one the focus once more, late.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // A null focused window, which Qt reports when no window of the application has the focus,
        // is passed over here.
        if (isVisible() && focused && focused != windowHandle() && focused != m_openedOver) {
            hide();
        }
    });
}

void CFaceWnd::_setupUi()
{
    setObjectName(QStringLiteral("CFaceWnd"));
    setFixedSize(425, 340);
    setWindowTitle(tr("Emoticons"));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_6"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* base = new QWidget(this);
    base->setObjectName(QStringLiteral("baseWidget"));
    auto* baseLayout = new QVBoxLayout(base);
    baseLayout->setObjectName(QStringLiteral("verticalLayout"));
    baseLayout->setSpacing(0);
    baseLayout->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(base);

    m_tabs = new QTabWidget(base);
    m_tabs->setObjectName(QStringLiteral("faceTabWidget"));
    m_tabs->setTabPosition(QTabWidget::South);
    baseLayout->addWidget(m_tabs);

    const FacePage defaults = BuildPage(m_tabs, QStringLiteral("default"), tr("Default Stickers"), 427, 271,
        {QStringLiteral("verticalLayout_2"), QStringLiteral("horizontalLayout_2"), QStringLiteral("defaultTitleLabel"),
            QStringLiteral("defaultScrollArea"), QStringLiteral("defaultScrollAreaWidget"),
            QStringLiteral("verticalLayout_3"), QStringLiteral("gridLayout")});
    m_tabs->addTab(defaults.page, QIcon(QStringLiteral(":/im_wnd/17000_028_2x.png")), QString());
    const FacePage custom = BuildPage(m_tabs, QStringLiteral("custom"), tr("Custom Stickers"), 424, 267,
        {QStringLiteral("verticalLayout_4"), QStringLiteral("horizontalLayout"), QStringLiteral("customtitleLabel"),
            QStringLiteral("customScrollArea"), QStringLiteral("customscrollAreaWidget"),
            QStringLiteral("verticalLayout_5"), QStringLiteral("customGridLayout")});
    m_tabs->addTab(custom.page, QString());
    m_tabs->setCurrentIndex(0);
    m_defaultScrollArea = defaults.scrollArea;
    m_grid = defaults.grid;
}

void CFaceWnd::_fillGrid()
{
    // m_defaultScrollArea is declared as a QWidget, but _setupUi assigns a QScrollArea to it,
    // which is what makes this cast valid.
    static_cast<QScrollArea*>(m_defaultScrollArea)->verticalScrollBar()->setSingleStep(kCellSide);
    m_grid->setAlignment(Qt::AlignTop);
    int row = 0;
    int column = 0;
    for (const SysFaceInfo& face : GetSysFaceList()) {
        // Skipped entries leave before the counters move, so they cause no gaps in the grid.
        if (face.file.isEmpty() || face.file.contains(QLatin1String("gif"))) {
            continue;
        }
        auto* cell = new CSysFaceItem(this);
        cell->SetSysFace(face.file);
        cell->setToolTip(PlainToolTip(face.name));
        connect(cell, &CSysFaceItem::onSysFaceClicked, this, &CFaceWnd::_onAddEmotion);
        m_grid->addWidget(cell, row, column);
        // With 14 columns the fourteenth cell sits at row 0, column 13; the counter then reaches
        // 14 and the fifteenth goes to row 1, column 0.
        if (++column == kColumns) {
            column = 0;
            ++row;
        }
    }
}

void CFaceWnd::_onAddEmotion(QString emotionName)
{
    // Hidden first, so a receiver that moves the focus or opens something finds the popup already
    // gone.
    hide();
    emit onSysFaceItemClicked(emotionName);
}

bool CFaceWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        hide();
    }
    return QWidget::eventFilter(watched, event);
}

void CFaceWnd::showEvent(QShowEvent* event)
{
    QWindow* focused = QGuiApplication::focusWindow();
    // Read before setFocus runs, so that the earlier focus window is the one remembered. The
    // popup's own window is stored as null, and the QPointer turns null by itself if the
    // remembered window is destroyed.
    m_openedOver = focused != windowHandle() ? focused : nullptr;
    QWidget::showEvent(event);
    setFocus();
}

void CFaceWnd::paintEvent(QPaintEvent* event)
{
    // A plain widget draws its style-sheet background and border only through the primitive.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
