#include "mini_sess_wnd.h"

#include "ui/shared/avatar_loader.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char kWndStyle[] = R"(
* { background-color: white; }
#CMiniSessWnd { background-color: transparent; }
QPushButton { color: #0066CC; background: transparent; border: none; }
QPushButton:hover { color: #0050a0; background: transparent; text-decoration: underline; }
QPushButton:pressed { color: #0a3561; background: transparent; }
#miniSessListView { border: none; }
#miniSessWndTitle { font-size: 13px; font-family: "Microsoft YaHei UI"; font-weight: bold; color: #7F7F7F; }
#miniSessWndBorder { border: 1px solid #E3E3E3; border-radius: 4px; }
QListView#miniSessListView { background-color: white; }
QListView#miniSessListView::item { height: 50px; background: transparent; color: black; border: none; }
QListView#miniSessListView::item:hover { background-color: #E3E3E3; }
)";

const char kScrollBarStyle[] = R"(
QScrollBar::handle:vertical { background-color: rgba(178, 178, 178, 0.6); }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background-color: transparent; }
)";

QFont PixelFont(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

MiniSessInfo MiniSessInfo::From(const RecentSessShowInfo& info)
{
    MiniSessInfo row;
    row.isNoDisturb = info.noDisturb;
    row.isAtMe = info.atMe;
    row.hasUncheckedAnnounce = info.announcePending;
    row.lastMsgTime = info.time;
    row.sessionId = info.sessionId;
    row.avatarPath = info.avatarPath;
    row.title = info.title;
    row.text = info.lastMsgText;
    row.unreadCount = info.unreadCount;
    return row;
}

MiniSessInfo MiniSessInfo::Of(const QModelIndex& index)
{
    const QVariant data = index.data(kRole);
    return data.canConvert<MiniSessInfo>() ? data.value<MiniSessInfo>() : MiniSessInfo();
}

QVariant MiniSessListModel::data(const QModelIndex& index, int role) const
{
    return QStandardItemModel::data(index, role);
}

MiniSessListDelegate::Badge MiniSessListDelegate::BadgeFor(qint64 unreadCount, const QRectF& row)
{
    if (unreadCount < 10) {
        return {QRectF(row.right() - 25, row.top() + 8, 19, 17), QString::number(unreadCount)};
    }
    if (unreadCount < 100) {
        return {QRectF(row.right() - 30, row.top() + 8, 23, 17), QString::number(unreadCount)};
    }
    return {QRectF(row.right() - 40, row.top() + 8, 31, 17), QStringLiteral("99+")};
}

void MiniSessListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    if (!index.isValid()) {
        return;
    }
    painter->save();
    const MiniSessInfo info = MiniSessInfo::Of(index);
    QStyleOptionViewItem base(option);
    base.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, base, index);
    if (info.isNoDisturb) {
        painter->restore();
        return;
    }

    QRectF r(option.rect);
    r.setWidth(r.width() - 1);
    r.setHeight(r.height() - 1);
    const QRect avatar(int(r.left() + 10), int(r.top() + 5), 40, 40);
    const QRect name(avatar.right() + 10, int(r.top() + 5), int(r.width() - avatar.right() + 10), 20);
    QRect text(avatar.right() + 10, name.bottom(), int(r.width() - avatar.right() - 10 - 20), 20);

    const QFont font12 = PixelFont(12);
    const QFontMetrics metrics(font12);
    QString title = metrics.elidedText(info.title, Qt::ElideRight, int(r.width() - 30));
    QString body = metrics.elidedText(info.text, Qt::ElideRight, text.width());

    if (info.isAtMe || info.hasUncheckedAnnounce) {
        const QString prefix = tr("[You're mentioned]");
        const int w = metrics.boundingRect(prefix + QStringLiteral(" ")).width() + 1;
        painter->setFont(font12);
        painter->setPen(QColor(QStringLiteral("#ff3636")));
        painter->drawText(QRect(avatar.right() + 10, name.bottom(), w, 20),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(prefix, Qt::ElideRight, text.width()));
        const QString shown = info.hasUncheckedAnnounce ? tr("Announcement is pending confirmation") : body;
        body = metrics.elidedText(shown, Qt::ElideRight, text.width() - w);
        text = QRect(avatar.right() + 10 + w, name.bottom(), int(r.width() - avatar.right() - 10 - 20 - w), 20);
    }

    if (!info.avatarPath.isEmpty()) {
        painter->drawPixmap(avatar, AvatarLoader::GetRoundPixmap(info.avatarPath, 38));
    }

    const QFont font14 = PixelFont(14);
    painter->setFont(font14);
    painter->setPen(QColor(QStringLiteral("#010101")));
    title = QFontMetrics(font14).elidedText(title, Qt::ElideRight, 152);
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);

    painter->setFont(font12);
    painter->setPen(QColor(QStringLiteral("#7F7F7F")));
    body.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, body);

    if (info.unreadCount > 0) {
        const Badge badge = BadgeFor(info.unreadCount, r);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(QColor(QStringLiteral("#FF3636")));
        painter->setPen(QColor(QStringLiteral("#FF3636")));
        painter->setFont(font12);
        const qreal radius = badge.rect.height() / 2;
        painter->drawRoundedRect(badge.rect, radius, radius);
        painter->setPen(Qt::white);
        painter->drawText(badge.rect, Qt::AlignCenter, badge.label);
    }
    painter->restore();
}

CMiniSessListView::CMiniSessListView(QWidget* parent)
    : QListView(parent), m_model(new MiniSessListModel(this))
{
    setModel(m_model);
    setItemDelegate(new MiniSessListDelegate(this));
}

// The scroll bar shows only while the pointer is inside; by policy, so that a new layout of the
// rows does not bring it back.
void CMiniSessListView::enterEvent(QEvent* event)
{
    if (verticalScrollBar()->maximum() > 0) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    QListView::enterEvent(event);
}

void CMiniSessListView::leaveEvent(QEvent* event)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QListView::leaveEvent(event);
}

CMiniSessWnd::CMiniSessWnd(QWidget* parent) : QWidget(parent)
{
    qRegisterMetaType<MiniSessInfo>("MiniSessInfo");
    setObjectName(QStringLiteral("CMiniSessWnd"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::CoverWindow);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    resize(310, 117);
    setMinimumSize(310, 0);
    setMaximumSize(310, 16777215);
    setWindowTitle(tr("Unread"));
    setStyleSheet(QString::fromLatin1(kWndStyle));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("miniSessWndBorder"));
    border->setFrameShape(QFrame::StyledPanel);
    border->setFrameShadow(QFrame::Raised);
    grid->addWidget(border, 0, 0);

    auto* column = new QVBoxLayout(border);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto* titleRow = new QHBoxLayout();
    titleRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    titleRow->setContentsMargins(8, 10, titleRow->contentsMargins().right(), 5);
    m_title = new QLabel(border);
    m_title->setObjectName(QStringLiteral("miniSessWndTitle"));
    m_title->setTextFormat(Qt::PlainText);
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    titleRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(titleRow);

    m_listView = new CMiniSessListView(border);
    m_listView->setObjectName(QStringLiteral("miniSessListView"));
    m_listView->setFixedHeight(50);
    m_listView->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    m_listView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listView->setAutoScrollMargin(16);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setProperty("showDropIndicator", false);
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->setMovement(QListView::Static);
    m_listView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_listView);

    auto* buttonRow = new QHBoxLayout();
    buttonRow->setObjectName(QStringLiteral("horizontalLayout"));
    buttonRow->setSpacing(0);
    buttonRow->setContentsMargins(13, 5, 5, 5);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_stopFlashBtn = new QPushButton(tr("Cancel the flashing"), border);
    m_stopFlashBtn->setObjectName(QStringLiteral("stopFlashBtn"));
    m_stopFlashBtn->setCursor(Qt::PointingHandCursor);
    buttonRow->addWidget(m_stopFlashBtn);
    column->addLayout(buttonRow);

    auto* shadow = new QGraphicsDropShadowEffect(border);
    shadow->setOffset(0, 0);
    shadow->setColor(Qt::gray);
    shadow->setBlurRadius(30);
    border->setGraphicsEffect(shadow);
    grid->setContentsMargins(20, 20, 20, 0);

    connect(m_stopFlashBtn, &QPushButton::clicked, this, &CMiniSessWnd::stopFlash);
}

void CMiniSessWnd::SetUnreadCount(int count)
{
    m_title->setText(tr("New message(%1)").arg(count));
}

void CMiniSessWnd::SetListHeight(int height)
{
    m_listView->setFixedHeight(height);
    // A hidden window's layouts and their items keep their last measures until told.
    for (QWidget* widget = m_listView->parentWidget(); widget != nullptr && widget != this;
         widget = widget->parentWidget()) {
        if (QLayout* inner = widget->layout()) {
            inner->invalidate();
        }
        widget->updateGeometry();
    }
    if (QLayout* outer = layout()) {
        outer->invalidate();
    }
    resize(width(), sizeHint().height());
}
