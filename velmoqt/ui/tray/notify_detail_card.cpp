#include "notify_detail_card.h"

#include "ui/shared/avatar_loader.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kCardWidth = 300;
constexpr int kCardHeight = 92;
constexpr int kAvatarSize = 60;
constexpr int kTitleWidth = 178;
constexpr int kTextWidth = 390;
constexpr int kCornerRadius = 3;

// The card's face: its white rounded frame with the avatar, title and text. A burst refreshes
// and moves cards many times a second and every move of the stack repaints them all; the face is
// drawn into a pixmap when its content changes and each repaint copies the part it needs. The
// labels keep the content and their place in the layout, hidden; only the close button is live.
class NotifyCardFace final : public QWidget {
public:
    explicit NotifyCardFace(QWidget* parent) : QWidget(parent) {}

    // The labels it draws; they stay hidden and keep their place in the layout.
    void SetLabels(const QList<QLabel*>& labels)
    {
        m_labels = labels;
        for (QLabel* label : labels) {
            QSizePolicy policy = label->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            label->setSizePolicy(policy);
            label->hide();
        }
    }

    // A label's content changed: only its place is drawn again, at the next paint (a card off the
    // screen is hidden and not painted: its refreshes cost nothing until it comes back).
    void Redraw(QLabel* label)
    {
        if (m_face.isNull()) {
            return; // drawn whole at the next paint
        }
        if (!m_changed.contains(label)) {
            m_changed.append(label);
        }
        update(label->geometry());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const qreal ratio = devicePixelRatioF();
        if (m_face.isNull() || m_face.devicePixelRatioF() != ratio || m_face.size() != size() * ratio) {
            m_face = Frame(size(), ratio);
            QPainter painter(&m_face);
            for (QLabel* label : m_labels) {
                DrawLabel(painter, label);
            }
            m_changed.clear();
        }
        if (!m_changed.isEmpty()) {
            QPainter painter(&m_face);
            for (QLabel* label : m_changed) {
                painter.fillRect(label->geometry(), Qt::white);
                DrawLabel(painter, label);
            }
            m_changed.clear();
        }
        // Between the rows of the rounded corners (and the row their smoothed edge reaches)
        // every pixel of the face is opaque: those rows are copied as they are, the rest blended.
        QPainter painter(this);
        const QRect middle = rect().adjusted(0, kCornerRadius + 1, 0, -kCornerRadius - 1);
        for (const QRect& part : event->region()) {
            const QRect opaque = part & middle;
            for (const QRect& piece : QRegion(part).subtracted(opaque)) {
                Copy(painter, piece, ratio);
            }
            if (!opaque.isEmpty()) {
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                Copy(painter, opaque, ratio);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
        }
    }

private:
    void Copy(QPainter& painter, const QRect& piece, qreal ratio) const
    {
        painter.drawPixmap(piece, m_face, QRectF(piece.topLeft() * ratio, piece.size() * ratio).toAlignedRect());
    }

    // The white rounded frame, the same for every card of a size: drawn once, copied for each.
    static QPixmap Frame(const QSize& size, qreal ratio)
    {
        const QString key = QStringLiteral("notify-card-frame-%1x%2@%3").arg(size.width()).arg(size.height()).arg(ratio);
        QPixmap frame;
        if (!QPixmapCache::find(key, &frame)) {
            frame = QPixmap(size * ratio);
            frame.setDevicePixelRatio(ratio);
            frame.fill(Qt::transparent);
            QPainter painter(&frame);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QColor(0xd6, 0xdc, 0xe6));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                                    kCornerRadius);
            painter.end();
            QPixmapCache::insert(key, frame);
        }
        return frame.copy();
    }

    static void DrawLabel(QPainter& painter, QLabel* label)
    {
        const QRect at = label->geometry();
        if (const QPixmap* picture = label->pixmap(); picture && !picture->isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(at, *picture);
            return;
        }
        label->ensurePolished();
        painter.setFont(label->font());
        const int wrap = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
        label->style()->drawItemText(&painter, at, int(label->alignment()) | wrap, label->palette(), true,
                                     label->text(), QPalette::WindowText);
    }

    QList<QLabel*> m_labels;
    QList<QLabel*> m_changed; // drawn again into the picture at the next paint
    QPixmap m_face;
};

// The close button: one 30-pixel cell of the glyph picture, the top one at rest, the middle one
// under the pointer, the bottom one while pressed, scaled to the button.
class CardCloseButton final : public QPushButton {
public:
    explicit CardCloseButton(QWidget* parent) : QPushButton(parent)
    {
        // A card never takes the keyboard focus, nor its button.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, Glyph(isDown() ? 2 : (underMouse() ? 1 : 0)));
    }
    void enterEvent(QEvent* event) override
    {
        update();
        QPushButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QPushButton::leaveEvent(event);
    }

private:
    // The cell of a state, scaled to the button once: each card's button copies it.
    QPixmap Glyph(int row) const
    {
        const qreal ratio = devicePixelRatioF();
        const QString key = QStringLiteral("notify-card-close-%1-%2x%3@%4").arg(row).arg(width()).arg(height()).arg(ratio);
        QPixmap glyph;
        if (!QPixmapCache::find(key, &glyph)) {
            const QPixmap cell = QPixmap(QStringLiteral(":/common_res/20000_006_1x.png")).copy(60, row * 30, 30, 30);
            glyph = cell.scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            glyph.setDevicePixelRatio(ratio);
            QPixmapCache::insert(key, glyph);
        }
        return glyph;
    }
};

} // namespace

CNotifyDetialCard::CNotifyDetialCard(QWidget* parent, const RecentSessShowInfo& info, bool isAtMe, int closeInterval)
    : QWidget(parent), m_showInfo(info), m_isAtMe(isAtMe), m_closeInterval(closeInterval)
{
    setObjectName(QStringLiteral("CNewMsgTipWnd"));
    setFixedSize(kCardWidth, kCardHeight);
    setWindowTitle(tr("Unread"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* tipWidget = new NotifyCardFace(this);
    m_face = tipWidget;
    tipWidget->setObjectName(QStringLiteral("newMsgTipWidget"));
    tipWidget->setMinimumSize(kCardWidth, kCardHeight);
    grid->addWidget(tipWidget);
    auto* row = new QHBoxLayout(tipWidget);
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    row->setSpacing(0);
    row->setContentsMargins(16, 0, 0, 0);
    m_sessPicLabel = new QLabel(tipWidget);
    m_sessPicLabel->setObjectName(QStringLiteral("sessPicLabel"));
    m_sessPicLabel->setFixedSize(kAvatarSize, kAvatarSize);
    // The avatar pixmap comes round already.
    row->addWidget(m_sessPicLabel);
    auto* column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("verticalLayout_3"));
    column->setSpacing(0);
    column->setContentsMargins(12, 2, 2, 2);
    row->addLayout(column);
    auto* top = new QHBoxLayout();
    top->setObjectName(QStringLiteral("horizontalLayout"));
    auto* titleColumn = new QVBoxLayout();
    titleColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    titleColumn->setSpacing(0);
    titleColumn->setContentsMargins(0, 16, 0, 0);
    m_sessTitleLabel = new QLabel(tipWidget);
    m_sessTitleLabel->setObjectName(QStringLiteral("sessTitleLabel"));
    m_sessTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Titles and messages come from other users.
    m_sessTitleLabel->setTextFormat(Qt::PlainText);
    titleColumn->addWidget(m_sessTitleLabel);
    top->addLayout(titleColumn);
    top->addSpacerItem(new QSpacerItem(151, 37, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* closeColumn = new QVBoxLayout();
    closeColumn->setObjectName(QStringLiteral("verticalLayout"));
    closeColumn->setSpacing(0);
    m_closeBtn = new CardCloseButton(tipWidget);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(32, 32);
    closeColumn->addWidget(m_closeBtn);
    closeColumn->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    top->addLayout(closeColumn);
    column->addLayout(top);
    auto* bottom = new QHBoxLayout();
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottom->setSpacing(0);
    bottom->setContentsMargins(0, style()->pixelMetric(QStyle::PM_LayoutTopMargin), 12, 16);
    // Stands in for the chat window's two-line tip text until that widget exists.
    m_msgTextEdit = new QLabel(tipWidget);
    m_msgTextEdit->setObjectName(QStringLiteral("msgTextEdit"));
    m_msgTextEdit->setFixedSize(196, 32);
    m_msgTextEdit->setTextFormat(Qt::PlainText);
    m_msgTextEdit->setWordWrap(true);
    m_msgTextEdit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bottom->addWidget(m_msgTextEdit);
    tipWidget->SetLabels({m_sessPicLabel, m_sessTitleLabel, m_msgTextEdit});
    column->addLayout(bottom);
    // Only the frame paints the white ground; the widgets on it leave it transparent, so a
    // repaint fills each pixel once rather than once per widget. The texts' looks are set on the
    // labels, not by a style sheet of each card: a burst makes dozens of cards, and each sheet
    // was parsed and matched against every widget of its card.
    QFont titleFont = m_sessTitleLabel->font();
    titleFont.setPixelSize(14);
    m_sessTitleLabel->setFont(titleFont);
    QFont textFont = m_msgTextEdit->font();
    textFont.setPixelSize(12);
    m_msgTextEdit->setFont(textFont);
    QPalette textPalette = m_msgTextEdit->palette();
    textPalette.setColor(QPalette::WindowText, QColor(0x7f, 0x7f, 0x7f));
    m_msgTextEdit->setPalette(textPalette);

    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_sessId = info.sessionId;
    m_peerGid = info.peerGid;
    installEventFilter(this);
    m_cardSize = size();
    m_closed = false;
    setFixedWidth(kCardWidth);
    connect(m_closeBtn, &QPushButton::clicked, this, &CNotifyDetialCard::_onNotifyClosed);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &CNotifyDetialCard::_onNotifyClosed);
    m_closeTimer.start(m_closeInterval);
    _show(info);
}

void CNotifyDetialCard::_show(const RecentSessShowInfo& info)
{
    // A burst refreshes a card many times with the same avatar and title: only what changed is
    // made again (the avatar's round pixmap and the elided texts cost more than the label).
    auto* face = static_cast<NotifyCardFace*>(m_face);
    if (!m_shown || info.avatarPath != m_shownAvatar) {
        // No path gives no picture; the loader would first look for a file by an empty name.
        m_sessPicLabel->setPixmap(info.avatarPath.isEmpty() ? QPixmap()
                                                            : AvatarLoader::GetRoundPixmap(info.avatarPath, kAvatarSize));
        m_shownAvatar = info.avatarPath;
        face->Redraw(m_sessPicLabel);
    }
    const QString text = m_isAtMe ? tr("[You're mentioned]") + QLatin1Char(' ') + info.lastMsgText : info.lastMsgText;
    if (!m_shown || text != m_shownText) {
        // Elided in the card's font, wider than the label's: what is left fits the label's two
        // wrapped lines, which lose the room at their breaks.
        m_msgTextEdit->setText(m_face->fontMetrics().elidedText(text, Qt::ElideRight, kTextWidth));
        m_shownText = text;
        face->Redraw(m_msgTextEdit);
    }
    if (!m_shown || info.title != m_shownTitle) {
        m_sessTitleLabel->ensurePolished();
        m_sessTitleLabel->setText(m_sessTitleLabel->fontMetrics().elidedText(info.title, Qt::ElideRight, kTitleWidth));
        m_shownTitle = info.title;
        face->Redraw(m_sessTitleLabel);
    }
    m_shown = true;
}

void CNotifyDetialCard::RestartCloseTimer()
{
    m_closeTimer.start(m_closeInterval);
}

void CNotifyDetialCard::UpdateCard(const RecentSessShowInfo& info, bool isAtMe)
{
    // A click opens what the card shows now, not what it first showed.
    m_showInfo = info;
    m_sessId = info.sessionId;
    m_peerGid = info.peerGid;
    m_isAtMe = isAtMe;
    // A card its stack hid off the screen takes the newest record when it is shown again.
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        m_showPending = true;
        return;
    }
    _show(info);
}

void CNotifyDetialCard::showEvent(QShowEvent* event)
{
    if (m_showPending) {
        m_showPending = false;
        _show(m_showInfo);
    }
    QWidget::showEvent(event);
}

void CNotifyDetialCard::_onNotifyClosed()
{
    if (m_closed) {
        return;
    }
    emit onNotifyClosed(this);
    m_closed = true;
}

bool CNotifyDetialCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit onNewMsgTipShowDetail(this, m_showInfo.sessionId);
    }
    return QWidget::eventFilter(watched, event);
}

void CNotifyDetialCard::enterEvent(QEvent* event)
{
    if (!m_closed) {
        m_closeTimer.stop();
    }
    QWidget::enterEvent(event);
}

void CNotifyDetialCard::leaveEvent(QEvent* event)
{
    m_closeTimer.start(kLeaveCloseMs);
    QWidget::leaveEvent(event);
}
