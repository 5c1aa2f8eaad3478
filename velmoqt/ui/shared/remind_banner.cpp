/*
 * Holds two small display widgets: a clickable one-line reminder strip with an icon, a caption and
 * a shortened text, and a frameless window that shows an enlarged picture with a shadow. The strip
 * builds its layout and style once in its constructor; later calls change only the text, and a
 * click is reported as a signal. Its width follows the parent's, checked on each paint. The
 * picture window has a fixed size and takes new pictures through SetPixmap.
 */
#include "remind_banner.h"

#include "custom_shadow_effect.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

// In pixels of the tip label's font, not characters; longer texts end in an ellipsis.
constexpr int kTipTextWidth = 280;
// How much narrower than its parent the banner is: a parent 743 wide gives a banner of 733.
constexpr int kBannerInset = 10;

} // namespace

CRemindBanner::CRemindBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CRemindBanner"));
    resize(733, 56);
    setMinimumHeight(56);
    setMaximumSize(16777215, 56);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("background: #FFFFFF;\nopacity: 1;\nborder-radius: 4px;"));
    setWindowTitle(tr("Form"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setStyleSheet(QStringLiteral("border-radius: 4px;"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(m_frame);
    auto* inner = new QHBoxLayout(m_frame);
    inner->setObjectName(QStringLiteral("horizontalLayout"));
    inner->setSpacing(0);
    inner->setContentsMargins(10, 0, 10, 0);
    m_iconLabel = new QLabel(m_frame);
    m_iconLabel->setObjectName(QStringLiteral("label_2"));
    m_iconLabel->setFixedSize(30, 30);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/im_wnd/ic.png")));
    m_label = new QLabel(m_frame);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setMinimumSize(0, 0);
    m_label->setMaximumWidth(150);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setStyleSheet(QStringLiteral("font-size: 14px;\nfont-family: Microsoft YaHei UI-Regular, Microsoft YaHei UI;\n"
                                          "font-weight: 400;\ncolor: #198CFF;\nline-height: 22px;"));
    m_tipLabel = new QLabel(m_frame);
    m_tipLabel->setObjectName(QStringLiteral("tipLabel"));
    // Announcement texts come from other users.
    m_tipLabel->setTextFormat(Qt::PlainText);
    m_tipLabel->setStyleSheet(QStringLiteral("font-size: 12px;\nfont-family: Microsoft YaHei UI-Regular, Microsoft YaHei UI;\n"
                                             "font-weight: 400;\ncolor: #000000;\nline-height: 20px;\n"));
    inner->addWidget(m_iconLabel);
    inner->addWidget(m_label);
    inner->addWidget(m_tipLabel);

    overrideWindowFlags((windowFlags() & ~Qt::WindowTitleHint) | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(Qt::gray);
    shadow->setBlurRadius(10);
    // The frame takes ownership of the effect, and a widget holds one effect at a time.
    m_frame->setGraphicsEffect(shadow);
    // Leaves the shadow's blur of 10 room inside the banner, outside the frame. Of the 56 pixels
    // of height 36 remain for the frame, enough for the 30 pixel icon.
    outer->setContentsMargins(10, 10, 10, 10);
    m_label->setText(tr("Pending confirmation"));
    // Applies the style sheet's font now; otherwise the width below would be measured with the
    // default font.
    m_label->ensurePolished();
    // Fits the translated caption plus 30 spare pixels: a text 130 wide gives 160. A fixed width
    // sets both limits, so it replaces the maximum of 150 set above.
    m_label->setFixedWidth(m_label->fontMetrics().boundingRect(m_label->text()).width() + 30);
    if (parent != nullptr) {
        setFixedWidth(parent->width() - kBannerInset);
        move(parent->mapToGlobal(QPoint(5, 0)));
    }
}

void CRemindBanner::SetTipText(const QString& text)
{
    // Keeps the text as given; only the copy shown is trimmed, joined and cut.
    m_text = text;
    QString shown = text.trimmed();
    // Line breaks are removed without a space in their place, so "a\nb" shows as "ab".
    shown.remove(QLatin1Char('\n'));
    // The elision must measure with the style sheet's 12px font, which the label has only once it
    // is polished.
    m_tipLabel->ensurePolished();
    m_tipLabel->setText(m_tipLabel->fontMetrics().elidedText(shown, Qt::ElideRight, kTipTextWidth));
}

void CRemindBanner::mouseReleaseEvent(QMouseEvent* event)
{
    // Clicks on the icon and the labels arrive here too, since plain labels leave mouse events to
    // their parent.
    if (event->button() == Qt::LeftButton) {
        emit onClick();
    }
}

void CRemindBanner::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    if (parentWidget() != nullptr && width() != parentWidget()->width() - kBannerInset) {
        // Runs only when the widths differ: the resize brings another paint, which then finds them
        // equal and stops.
        setFixedWidth(parentWidget()->width() - kBannerInset);
    }
    raise();
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass with its own paintEvent must draw this primitive itself, or the style
    // sheet's background and border do not appear.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

CBigAvatarLabel::CBigAvatarLabel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CBigAvatarLabel"));
    setFixedSize(300, 300);
    setMouseTracking(true);
    setWindowTitle(tr("Form"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(10);
    // Of the 300 pixels each way, 280 are left for the label and, with its margin of 1, 278 for
    // the picture.
    layout->setContentsMargins(10, 10, 10, 10);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setMargin(1);
    layout->addWidget(m_label);
    setAutoFillBackground(true);
    // Makes the area around the label see-through, so that the shadow blends into whatever lies
    // behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto* shadow = new CustomShadowEffect();
    shadow->setBlurRadius(20);
    shadow->setDistance(1);
    shadow->setColor(QColor(0, 0, 0, 60));
    // The effect was made without a parent; the label takes ownership here and deletes it.
    m_label->setGraphicsEffect(shadow);
}

void CBigAvatarLabel::SetPixmap(const QPixmap& pixmap)
{
    // The label does not scale its contents, so the caller supplies the picture at the size it
    // should appear.
    m_label->setPixmap(pixmap);
}
