/*
 * Draws the mention popup and turns clicks and key steps into a chosen row. The constructor builds
 * a frame around the list, joins the model and the delegate to it, and sends clicks on as signals.
 * AtListDelegate paints each row itself, leaving the base class just the background. The window
 * filters its own events to hide when another window becomes active.
 */
#include "at_user_wnd.h"

#include "ui/chat/widgets/participant_list.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The item height of 32px must stay equal to kRowHeight, from which the controller works out the
// popup's height.
const char* kPopupStyle =
    "#CAtUserWnd { border: none; background: white; }"
    "#atUserListView::item { height: 32px; background: white; }"
    "#atUserListView::item:hover, #atUserListView::item:selected { background: rgb(227,227,227); }"
    "QScrollBar:horizontal { background: #ffffff; height: 6px; }"
    "QScrollBar::handle:horizontal { background: #cccccc; border-radius: 3px; height: 6px; }"
    "QScrollBar:vertical { background: #ffffff; width: 6px; }"
    "QScrollBar::handle:vertical { background: #c5c6c9; border-radius: 3px; width: 6px; min-height: 15px; }"
    "QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }";
} // namespace

void AtListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.state &= ~QStyle::State_HasFocus;
    // With the text cleared, the base class paints the background and the selection only;
    // otherwise the name would be drawn twice.
    opt.text.clear();
    // The invalid index keeps the base class from reading the text out of the model again.
    QStyledItemDelegate::paint(painter, opt, QModelIndex());
    const auto info = index.data(kParticipantInfoRole).value<ParticipantItemInfo>();
    QFont font = QApplication::font();
    font.setPixelSize(13);
    // Font and pen are put back afterwards, since the view uses one painter for many rows.
    painter->save();
    painter->setFont(font);
    painter->setPen(Qt::black);
    // Ten pixels stay free on each side, which is the 20 taken off below: a row 138 wide leaves
    // 118 for the name before it is elided.
    const QRect text = option.rect.adjusted(10, 0, -10, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(info.name, Qt::ElideRight, option.rect.width() - 20));
    painter->restore();
}

CAtUserWnd::CAtUserWnd() : CTip(nullptr)
{
    setObjectName(QStringLiteral("CAtUserWnd"));
    // The width is fixed at 140. The height limits hold until the controller calls setFixedHeight,
    // which replaces both of them.
    resize(140, 93);
    setMinimumSize(140, 93);
    setMaximumSize(140, 5000);
    setWindowOpacity(1.0);
    setStyleSheet(QLatin1String(kPopupStyle));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("widget"));
    frame->setFixedWidth(140);
    // Has this plain widget draw the background and border from its style sheet.
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#widget {\n\tbackground-color: white;\n\tborder:1px solid rgb(227,227,227);\n}"));
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setSpacing(0);
    // The 10 above and below are the 20 the controller adds to the height of the rows; change them
    // together.
    inner->setContentsMargins(1, 10, 1, 10);
    m_list = new CParticipantListView(frame);
    m_list->setObjectName(QStringLiteral("atUserListView"));
    m_list->setStyleSheet(QStringLiteral("#atUserListView {\n\tborder:none;\n}"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A click on a row must not move the keyboard focus to the list.
    m_list->setFocusPolicy(Qt::NoFocus);
    inner->addWidget(m_list);
    m_model = new CParticipantItemModel(this);
    m_delegate = new AtListDelegate(this);
    m_list->SetDelegate(m_delegate);
    m_list->SetModel(m_model);
    installEventFilter(this);
    // A single click chooses a row too, so both signals go out as the same one.
    connect(m_list, &QListView::clicked, this, &CAtUserWnd::onUIItemDoubleClicked);
    connect(m_list, &QListView::doubleClicked, this, &CAtUserWnd::onUIItemDoubleClicked);
}

void CAtUserWnd::_select(int row)
{
    // A row beyond either end leaves no row current; the next step starts at row 0 again.
    m_list->setCurrentIndex(m_model->index(row, 0));
}

void CAtUserWnd::SelectNextItem()
{
    const int row = m_list->currentIndex().row();
    _select(row == -1 ? 0 : row + 1);
}

// With no row current this starts at row 0 as well, not at the last row. From row 0 it asks for
// row -1, which leaves no row current.
void CAtUserWnd::SelectPrevItem()
{
    const int row = m_list->currentIndex().row();
    _select(row == -1 ? 0 : row - 1);
}

bool CAtUserWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        // Keys are logged and not consumed: the event goes on to the base class below.
        if (event->type() == QEvent::KeyPress)
            ZLOG_INFO << "atUserWnd input:" << static_cast<QKeyEvent*>(event)->key();
        else if (event->type() == QEvent::ActivationChange && QApplication::activeWindow() != this)
            hide();
    }
    return CTip::eventFilter(watched, event);
}
