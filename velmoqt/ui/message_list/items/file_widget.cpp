/*
 * Stores what a file or poll card has to show and paints all of it by hand, with no child widgets.
 * The setters keep their values in members, refresh the accessible description where its text may
 * change, and ask for a repaint; paintEvent then draws from those members alone. m_state picks the
 * layout: a fill with a transfer line, a folder-preparation line, or the size with a badge or
 * state text. Mouse and menu events change only the highlight and the press position, and
 * otherwise leave as signals for the owner to act on.
 */
#include "file_widget.h"

#include "msg_base_item.h"

#include "core/log_message.h"
#include "data/msg_type.h"
#include "platform/log_stream_qt.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>

namespace {

// Starts from the application font, so a changed family carries over. The size is set in pixels
// because everything in paintEvent is placed by fixed pixel offsets.
QFont PixelFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

constexpr QRgb kGrey = qRgb(127, 127, 127);

} // namespace

CFileWidget::CFileWidget(QWidget* parent) : QWidget(parent)
{
    EnsureMsgListResources();
    setCursor(Qt::PointingHandCursor);
    // Reserves a column for the speed by measuring a long sample. Remaining time and state text
    // start at 70 plus this width, so they do not shift as the speed text changes length.
    m_speedWidth = QFontMetrics(PixelFont(12)).horizontalAdvance(QStringLiteral("1024.00GB/s"));
}

QString CFileWidget::StateText(int state, bool isFolder, qint64 limitBytes)
{
    switch (state) {
    case kFileExpired:
        return tr("Server files expired");
    case kFileLocalDeleted:
        return isFolder ? tr("The local directory has been deleted") : tr("Local files has deleted");
    case kFileSendFailed:
        return tr("Upload failed");
    case kFileRecvFailed:
    case kFileRecvFailedNoRetry:
    case kFileSvrForbidden:
        return tr("Download failed");
    case kFileRecvCancel:
        return tr("Download cancelled");
    case kFileNetError:
        return tr("Network error");
    case kFileWaitReceipt:
        return tr("Waiting for receipt");
    case kFileSendCancel:
        return tr("Upload cancelled");
    case kFileOverLimit:
        // Whole mebibytes, rounded down: 104857600 bytes give 100, and 1572864 give 1.
        return tr("The file size exceeds %1M").arg(limitBytes / 1048576);
    case kFileCalcFolderSize:
        return tr("Calculating folder size...");
    case kFileZipFolder:
        return tr("Compressing folder...");
    case kFileEmptyFolder:
        return tr("Cannot send 0 byte folder");
    case kFileGroupSpaceFull:
        return tr("The group space is full");
    // Running and successful states, like unknown ones, have no line here; the empty string makes
    // the caller draw nothing.
    default:
        return {};
    }
}

void CFileWidget::SetState(int state, bool reserved, bool localReady, bool isFolder)
{
    m_state = state;
    m_reserved = reserved;
    m_localReady = localReady;
    m_isFolder = isFolder;
    // A phase belongs to one running transfer. Dropping it on leaving the running states keeps it
    // from reappearing in place of the speed in the next transfer.
    if (!_running()) {
        m_phase.clear();
    }
    _describe();
    // Every state shows at once: a card left painted as running after its transfer ended misleads.
    update();
}

void CFileWidget::SetProgress(int percent, const QString& speedText, const QString& remainText, int state)
{
    m_state = state;
    // No size is shown while a folder is measured or compressed. The old text is not kept, so
    // SetSizeText must be called again to bring a size back.
    if (state == kFileCalcFolderSize || state == kFileZipFolder) {
        m_sizeText.clear();
    }
    // Clamped because the fill width is computed straight from it: 130 is stored as 100 and -5 as
    // 0.
    m_progress = static_cast<float>(qBound(0, percent, 100));
    m_speedText = speedText;
    m_remainText = remainText;
    if (!_running()) {
        m_phase.clear();
    }
    _describe();
    update();
}

void CFileWidget::SetProgressPhase(const QString& phase)
{
    m_phase = phase;
    _describe();
    update();
}

bool CFileWidget::_running() const
{
    // Folder preparation counts as running, so it keeps its phase and is read out as progress,
    // although paintEvent draws no fill for it.
    return m_state == kFileRecving || m_state == kFileSending || m_state == kFileCalcFolderSize ||
           m_state == kFileZipFolder;
}

QString CFileWidget::ProgressText() const
{
    if (!_running()) {
        return QString();
    }
    const QString percent = QStringLiteral("%1%").arg(static_cast<int>(m_progress));
    if (m_state == kFileCalcFolderSize || m_state == kFileZipFolder) {
        const QString text = StateText(m_state, m_isFolder, m_uploadLimit);
        // Zero means nothing to report yet, so the percentage is left off; at 40 a folder being
        // compressed reads "Compressing folder... 40%".
        return m_progress > 0 ? text + QLatin1Char(' ') + percent : text;
    }
    if (!m_phase.isEmpty()) {
        return m_phase + QLatin1Char(' ') + percent;
    }
    // Empty parts are skipped so that no stray separators remain: 45 percent with a speed of
    // "2.00MB/s" and no remaining time gives "45%  2.00MB/s".
    QStringList parts{percent};
    if (!m_speedText.isEmpty()) {
        parts << m_speedText;
    }
    if (!m_remainText.isEmpty()) {
        parts << m_remainText;
    }
    return parts.join(QStringLiteral("  "));
}

// Reads the members, so callers store their new values before calling it.
void CFileWidget::_describe()
{
    // Painted, so said to screen readers (and to the whole-day test) this way.
    setAccessibleDescription(_running() ? ProgressText() : m_sizeText);
}

void CFileWidget::SetFileName(const QString& name, const QRect& rect)
{
    m_fileName = name;
    // Places more than the name: the size and state line hangs below its bottom edge. A rectangle
    // with top 10 and height 20 puts that baseline at 10 + 20 + 16 = 46.
    m_nameRect = rect;
    setAccessibleName(name);
    update();
}

void CFileWidget::SetSizeText(const QString& text)
{
    m_sizeText = text;
    _describe();
    update();
}

void CFileWidget::SetIconPath(const QString& path)
{
    m_iconPath = path;
    update();
}

void CFileWidget::SetCardHeight(int height)
{
    setFixedHeight(height);
    // paintEvent measures the fill and the transfer line by this member, so it has to follow the
    // fixed height.
    m_cardHeight = height;
}

void CFileWidget::_setHighlight(bool on)
{
    // Clicks, the menu calls and focus loss all come through here, so this one test covers every
    // route.
    if (!m_highlightOnClick) {
        return;
    }
    m_background = on ? QColor(240, 248, 255) : QColor(Qt::white);
    m_highlighted = on;
    update();
}

void CFileWidget::SetMenuHighlight()
{
    _setHighlight(true);
}

void CFileWidget::ClearMenuHighlight()
{
    _setHighlight(false);
}

void CFileWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(m_highlighted ? QPen(QColor(QStringLiteral("#007FFF"))) : QPen(Qt::NoPen));
    painter.setBrush(m_background);
    painter.drawRoundedRect(rect(), 1, 1);

    // A pixmap, not an image: the pixmap cache keeps the decoded icon from one paint to the next.
    QPixmap icon;
    const bool iconLoaded = !m_iconPath.isEmpty() && icon.load(m_iconPath, "PNG");
    if (!iconLoaded && !m_iconPath.isEmpty()) {
        // Repeated at each paint while the path fails to load; the card is then drawn without its
        // icon.
        ZLOG_WARNING << "load img fail" << m_iconPath;
    }
    // Called from each branch rather than once up front, because the progress fill must be painted
    // first or it would cover the icon. The save and restore keep the half opacity of an expired
    // file away from the text drawn later.
    auto drawIcon = [&] {
        if (iconLoaded) {
            painter.save();
            painter.setOpacity(m_state == kFileExpired ? 0.5 : 1.0);
            painter.drawPixmap(QRect(10, 10, 40, 40), icon);
            painter.restore();
        }
    };
    const int nameBottom = m_nameRect.top() + m_nameRect.height();
    // At 50 percent a 300-pixel card gets a fill of 150, while cards of 340 or more get 170, as
    // kFillWidth caps it.
    if (m_state == kFileRecving || m_state == kFileSending) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(204, 232, 255));
        // The fill spans the card as it is laid out, whatever its width.
        const qreal fill = m_progress / 100.0 * std::min(kFillWidth, width());
        painter.drawRoundedRect(QRectF(0, 0, fill, m_cardHeight), 1, 1);
        drawIcon();
        painter.setFont(PixelFont(12));
        painter.setPen(QColor(kGrey));
        const int baseline = m_cardHeight - 12;
        if (!m_phase.isEmpty()) {
            painter.drawText(QPoint(60, baseline), m_phase);
        } else {
            if (!m_speedText.isEmpty()) {
                painter.drawText(QPoint(60, baseline), m_speedText);
            }
            painter.drawText(QPoint(70 + m_speedWidth, baseline), m_remainText);
        }
        // How much has moved, at the card's right edge.
        const QString percent = QStringLiteral("%1%").arg(static_cast<int>(m_progress));
        // Measured with the font just set, so "5%" and "100%" both end 10 pixels before the right
        // edge.
        painter.drawText(QPoint(width() - 10 - painter.fontMetrics().horizontalAdvance(percent), baseline), percent);
    } else if (m_state == kFileCalcFolderSize || m_state == kFileZipFolder) {
        drawIcon();
        painter.setFont(PixelFont(12));
        painter.setPen(QColor(kGrey));
        painter.drawText(QPoint(60, nameBottom + 16), ProgressText());
    } else {
        drawIcon();
        painter.setFont(PixelFont(12));
        painter.setPen(QColor(kGrey));
        painter.drawText(QPoint(60, nameBottom + 16), m_sizeText);
        if (m_state == kFileSucc) {
            if (m_localReady) {
                // Overlaps the icon's lower right corner: the icon covers 10 to 50 on both axes,
                // the badge 38 to 54.
                painter.drawPixmap(QRect(38, 38, 16, 16), QPixmap(QString::fromLatin1(kBadge)));
            }
        } else {
            // Never past the card's edge: a long state in another language ends in an ellipsis.
            const int x = 70 + m_speedWidth;
            // The room left is what remains after the speed column and a 10-pixel margin, held at
            // zero on a card too narrow for it.
            const QString state = StateText(m_state, m_isFolder, m_uploadLimit);
            painter.drawText(QPoint(x, nameBottom + 16),
                             painter.fontMetrics().elidedText(state, Qt::ElideRight, qMax(0, width() - x - 10)));
        }
    }
    painter.setFont(PixelFont(14));
    painter.setPen(m_state == kFileExpired ? QColor(kGrey) : QColor(Qt::black));
    // Words stay whole (a vote's title); a name without spaces still breaks where it must.
    QTextOption nameOption(Qt::AlignLeft);
    nameOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(m_nameRect), m_fileName, nameOption);
    // One button gets the separator only, since StripDividers returns nothing for it; counts
    // outside 1 to 4 draw no strip at all.
    if (m_stripCount >= 1 && m_stripCount <= 4) {
        const int y0 = height() - 40;
        painter.setPen(QPen(QColor(QStringLiteral("#ededed")), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(1, y0, width() - 1, y0);
        for (const int x : StripDividers(width(), m_stripCount)) {
            painter.drawLine(x, y0 + 10, x, y0 + 26);
        }
    }
    if (!m_footerLabel.isEmpty()) {
        const int y = height() - 25;
        painter.setPen(QPen(QColor(QStringLiteral("#ededed")), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(1, y, width() - 1, y);
        painter.setFont(PixelFont(12));
        painter.setPen(QColor(QStringLiteral("#7f7f7f")));
        const QFontMetrics metrics(painter.font());
        // Right-aligned, so that a longer translation stays inside the card.
        const int x = width() - 1 - 8 - metrics.horizontalAdvance(m_footerLabel);
        painter.drawText(QPoint(x, y + 18), m_footerLabel);
        const QPixmap mark(m_footerIcon);
        // An empty or unreadable icon path gives a null pixmap, and the label then stands alone.
        // Otherwise the icon ends 8 pixels left of the text, with its last pixel row on the text's
        // baseline.
        if (!mark.isNull()) {
            painter.drawPixmap(x - mark.width() - 8, y + 18 - mark.height() + 1, mark);
        }
    }
}

void CFileWidget::SetButtonStrip(int count)
{
    m_stripCount = count;
    update();
}

// Cells use integer division, so the last one takes the remainder: width 340 with 3 buttons gives
// cells of 113 and dividers at 114 and 227.
std::vector<int> CFileWidget::StripDividers(int width, int count)
{
    std::vector<int> xs;
    if (count < 2 || count > 4) {
        return xs;
    }
    const int cell = width / count;
    for (int k = 1; k < count; ++k) {
        xs.push_back(k * cell + 1);
    }
    return xs;
}

void CFileWidget::SetFooter(const QString& label, const QString& iconPath)
{
    m_footerLabel = label;
    m_footerIcon = iconPath;
    update();
}

// Not passed to QWidget, whose handler ignores the press and would let it travel on to the parent.
void CFileWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->pos();
    }
}

void CFileWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The distance tells a drag from a click with a slight slip. With a threshold of 10, a move of
    // 6 across and 5 down counts as 11 and is a drag; 6 and 4 is not.
    if ((event->buttons() & Qt::LeftButton) &&
        (event->pos() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
        emit onStartDragFile();
    }
    QWidget::mouseMoveEvent(event);
}

void CFileWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The highlight comes in every state, but the click is reported only when the file is neither
    // expired nor moving bytes. Measuring or compressing a folder still reports it.
    _setHighlight(true);
    if (m_state != kFileExpired && m_state != kFileRecving && m_state != kFileSending) {
        emit onItemClicked();
    }
}

void CFileWidget::contextMenuEvent(QContextMenuEvent* /*event*/)
{
    // The card neither builds a menu nor highlights itself here; the highlight for a menu goes
    // through SetMenuHighlight and ClearMenuHighlight.
    emit onShowFileContextMenu(m_state);
}

void CFileWidget::focusOutEvent(QFocusEvent* event)
{
    // Focus can go while the pointer is still on the card, as when a menu opens, and the highlight
    // then stays. The event carries no position, so the global cursor is mapped into the card.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        _setHighlight(false);
    }
    QWidget::focusOutEvent(event);
}
