/*
 * Shows short messages and provides two helper widgets: a line edit for a signature and a panel
 * that drags its window. A toast is a tip window turned into a child of the widget it covers,
 * filled, centred once and removed by a timer. The line edit keeps the full signature in m_sign
 * and shows an elided form when it isn't being edited, committing on loss of focus. The panel
 * passes drags and double clicks on to a chosen window, or to its own top-level window when none
 * is set.
 */
#include "tip_wnd.h"

#include "view_text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSelectAllDelayMs = 20;
// Every toast is one line high, the look of them all, whatever it says.
constexpr int kToastHeightPx = 40;

const char kToastStyle[] =
    "#TipWnd { background:white; }"
    "#tipWidget { background:rgba(0,0,0,0.6); border: 1px solid rgba(0,0,0,0.6); border-radius:4px; }"
    "#textEdit { font-size:14px; color:#ffffff; background:transparent; }";

} // namespace

// Returns null without a widget to cover. The toast belongs to over and is deleted with it, or
// after durationMs; with a duration of 0 or less it stays until someone removes it. A caller
// keeping the pointer must allow for that deletion, for example with a QPointer.
CTipWnd* ShowToast(QWidget* over, const QString& text, const QString& iconPath, int durationMs)
{
    if (over == nullptr) {
        return nullptr;
    }
    auto* tip = new CTipWnd();
    // Replaces the top-level flags set by the constructors, so the toast lies inside over instead
    // of being a window of its own.
    tip->setParent(over, Qt::Widget);
    tip->setContentsMargins(1, 1, 1, 1);
    // The order matters: SetText measures with the style sheet's font and adds the icon's width,
    // so both come first. The fixed height follows because SetText sets its own.
    tip->setStyleSheet(QString::fromLatin1(kToastStyle));
    tip->SetIcon(iconPath);
    tip->SetText(text, 0);
    tip->setFixedHeight(kToastHeightPx);
    tip->adjustSize();
    // In an area of 800 x 600 a toast of 200 x 40 lands at (300, 280). It is placed once and
    // doesn't follow later resizing.
    tip->move((over->width() - tip->width()) / 2, (over->height() - tip->height()) / 2);
    tip->show();
    tip->raise();
    if (durationMs > 0) {
        const QPointer<CTipWnd> guarded(tip);
        // With the toast as context object, the timer call is dropped if the toast is destroyed
        // earlier.
        QTimer::singleShot(durationMs, tip, [guarded] {
            if (guarded) {
                guarded->hide();
                guarded->deleteLater();
            }
        });
    }
    return tip;
}

CTip::CTip(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // overrideWindowFlags only records the flags without telling the window system, so it belongs
    // here, before a native window exists.
    overrideWindowFlags((windowFlags() & ~Qt::WindowTitleHint) | Qt::Tool | Qt::FramelessWindowHint |
                        Qt::WindowStaysOnTopHint);
}

CTipWnd::CTipWnd(QWidget* parent) : CTip(parent)
{
    // The toast's style sheet selects by the names TipWnd, tipWidget and textEdit; renaming one
    // drops its rules.
    setObjectName(QStringLiteral("TipWnd"));
    resize(282, 105);
    setWindowTitle(tr("Unread"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* tipWidget = new QWidget(this);
    tipWidget->setObjectName(QStringLiteral("tipWidget"));
    outer->addWidget(tipWidget);
    auto* inner = new QHBoxLayout(tipWidget);
    inner->setObjectName(QStringLiteral("horizontalLayout_3"));
    inner->setSpacing(0);
    inner->setContentsMargins(5, 0, 5, 0);
    m_iconTextLayout = new QHBoxLayout();
    m_iconTextLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_iconTextLayout->setSpacing(5);
    inner->addLayout(m_iconTextLayout);
    m_imgLabel = new QLabel(tipWidget);
    m_imgLabel->setObjectName(QStringLiteral("imgLabel"));
    m_textEdit = new QTextEdit(tipWidget);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setMinimumWidth(35);
    m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textEdit->setReadOnly(true);
    m_textEdit->setAlignment(Qt::AlignVCenter);
    m_iconTextLayout->addWidget(m_imgLabel);
    m_iconTextLayout->addWidget(m_textEdit);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    m_imgLabel->setStyleSheet(QStringLiteral("background:transparent;"));
    m_textEdit->setStyleSheet(QStringLiteral("background:transparent;"));
}

// A path containing ".gif" only selects the built-in loading movie; the path itself isn't opened.
// A picture that can't be loaded gives an empty label and an icon width of 0.
void CTipWnd::SetIcon(const QString& path)
{
    if (path.contains(QLatin1String(".gif"))) {
        if (m_loadingMovie == nullptr) {
            m_loadingMovie = new QMovie(QStringLiteral(":/im_wnd/20000_005_s16.gif"), QByteArray(), this);
        }
        m_imgLabel->setAttribute(Qt::WA_NoSystemBackground);
        m_imgLabel->setMovie(m_loadingMovie);
        // Decodes the first frame, without which currentImage() would have no width to report.
        m_loadingMovie->jumpToFrame(0);
        m_iconWidth = m_loadingMovie->currentImage().width();
        m_loadingMovie->start();
        return;
    }
    const QPixmap image(path);
    m_imgLabel->setFixedSize(image.size());
    m_imgLabel->setPixmap(image);
    m_iconWidth = image.width();
}

// Call after SetIcon, whose width enters the total. A maxWidth of 0 keeps the text on one line and
// widens the window to fit; another value wraps the text, measured in a scratch document.
void CTipWnd::SetText(const QString& text, int maxWidth)
{
    QTextDocument document;
    document.setPlainText(text);
    document.setDefaultFont(m_textEdit->font());
    document.setDefaultTextOption(m_textEdit->document()->defaultTextOption());
    QFont lineFont = QApplication::font();
    lineFont.setPixelSize(14);

    m_textEdit->setPlainText(text);
    m_textEdit->setFrameStyle(QFrame::NoFrame);
    QSizeF textSize;
    if (maxWidth != 0) {
        m_textEdit->setLineWrapMode(QTextEdit::WidgetWidth);
        document.setTextWidth(maxWidth - m_imgLabel->width() - 10);
        textSize = document.size();
    } else {
        // Measured in the font it is drawn in (the style sheet's, once polished) with the
        // document's margins, and never wrapped: measured otherwise, a line wider than the
        // application font's guess broke onto a hidden second line in some languages and scales.
        m_textEdit->ensurePolished();
        const qreal advance = QFontMetricsF(m_textEdit->font()).horizontalAdvance(text) +
                              2 * m_textEdit->document()->documentMargin();
        // Takes the larger of two measurements and rounds up, because the conversion to int below
        // cuts fractions: 100.4 must become 101, not 100.
        textSize = QSizeF(std::ceil(std::max(advance, qreal(QFontMetrics(lineFont).boundingRect(text).width()))),
                          QFontMetrics(lineFont).boundingRect(text).height());
        m_textEdit->setLineWrapMode(QTextEdit::NoWrap);
    }
    const int textWidth = static_cast<int>(textSize.width());
    const int textHeight = static_cast<int>(textSize.height());
    const QMargins margins = m_textEdit->contentsMargins();
    m_textEdit->setFixedWidth(textWidth + 4 * margins.left() + 10);
    // The two tens are the text edit's slack and the inner layout's side margins of 5 each. Text
    // 108, icon 16, spacing 5 and contents margins of 1 per side make 108 + 16 + 5 + 20 + 2 = 151.
    setFixedWidth(textWidth + m_iconWidth + m_iconTextLayout->spacing() + 10 + 10 + contentsMargins().left() +
                  contentsMargins().right());
    if (maxWidth != 0) {
        m_textEdit->setFixedHeight(textHeight + 10);
        setFixedHeight(textHeight);
    } else {
        setFixedHeight(textHeight + 9);
        m_textEdit->setFixedHeight(textHeight + 2 * margins.top() + 10);
    }
}

CSignLineEdit::CSignLineEdit(QWidget* parent) : QLineEdit(parent) {}

void CSignLineEdit::SetSign(const QString& sign)
{
    m_sign = sign;
    setToolTip(PlainToolTip(sign));
    // While the user is typing, the field's content isn't replaced.
    if (!hasFocus()) {
        _showElided();
    }
}

void CSignLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    setText(m_sign);
    // A mouse click gives focus first and places the cursor afterwards, which would clear a
    // selection made right here.
    QTimer::singleShot(kSelectAllDelayMs, this, &QLineEdit::selectAll);
}

void CSignLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (text() == m_sign) {
        return;
    }
    // Stored before the signal, and read again after it: a slot that calls SetSign with another
    // text sees that text shown.
    m_sign = text();
    emit editMySignDone(m_sign);
    _showElided();
    setToolTip(PlainToolTip(m_sign));
}

void CSignLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Losing focus runs focusOutEvent at once, and that is where the edit is committed.
        clearFocus();
    }
    QLineEdit::keyPressEvent(event);
}

void CSignLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    if (!hasFocus()) {
        _showElided();
    }
}

void CSignLineEdit::_showElided()
{
    // Elides from m_sign rather than the shown text, so a wider field brings cut characters back.
    m_shownText = fontMetrics().elidedText(m_sign, Qt::ElideRight, width());
    setText(m_shownText);
}

MoveableWidget::MoveableWidget(QWidget* parent) : QWidget(parent) {}

QWidget* MoveableWidget::_mainWindow() const
{
    return m_mainWindow != nullptr ? m_mainWindow : window();
}

void MoveableWidget::mousePressEvent(QMouseEvent* event)
{
    // Another cursor shape over the widget, such as a resize arrow, keeps the press from starting
    // a drag.
    if (rect().contains(event->pos()) && cursor().shape() == Qt::ArrowCursor) {
        m_dragging = true;
        m_pressPos = event->pos();
    }
    QWidget::mousePressEvent(event);
}

void MoveableWidget::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* main = _mainWindow();
    if (main->isMaximized()) {
        return;
    }
    if (cursor().shape() != Qt::ArrowCursor || !m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Pressed at (10, 10) and now at (25, 14), the window moves by (15, 4). This widget travels
    // along, so positions stay relative to the same press point and m_pressPos needs no update.
    main->move(main->pos() + event->pos() - m_pressPos);
}

void MoveableWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    m_releasePos = event->pos();
    QWidget::mouseReleaseEvent(event);
}

// A connected onToggleMaximized takes over the decision; otherwise the window is toggled here. The
// base handler would treat the double click as another press and could start a drag, so it isn't
// called.
void MoveableWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    Q_UNUSED(event)
    if (isSignalConnected(QMetaMethod::fromSignal(&MoveableWidget::onToggleMaximized))) {
        emit onToggleMaximized();
        return;
    }
    QWidget* main = _mainWindow();
    if (main->isMaximized()) {
        main->showNormal();
    } else {
        main->showMaximized();
    }
}

void MoveableWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A plain QWidget subclass doesn't draw its style sheet background by itself; this call does
    // it.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
