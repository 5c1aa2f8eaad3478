#include "list_row_paint.h"

#include "client_utils/user_texts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>

#include "client_utils/gui/image_helpers.h"

namespace ListRowPaint {

QFont PixelFont(int pixelSize)
{
    // Painters ask for the same few fonts on every row: handing out copies of one font per size
    // keeps the font engine it found, instead of looking it up again for a fresh font.
    static QFont base;
    static QHash<int, QFont> fonts;
    const QFont application = QApplication::font();
    if (!(application == base)) {
        base = application;
        fonts.clear();
    }
    auto found = fonts.find(pixelSize);
    if (found == fonts.end()) {
        QFont font = application;
        font.setPixelSize(pixelSize);
        found = fonts.insert(pixelSize, font);
    }
    return *found;
}

void PaintGroupTag(QPainter* painter, const QPoint& topLeft, const QString& text)
{
    const QRect tag(topLeft, QSize(28, 14));
    QFont font = PixelFont(10);
    font.setStyleStrategy(QFont::PreferAntialias);
    painter->setFont(font);
    QPen pen(QColor(QStringLiteral("#3681cc")));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHints(QPainter::Antialiasing |
                            QPainter::Qt4CompatiblePainting);
    painter->drawRoundedRect(QRectF(tag).translated(0.5, 0.5), 2, 2, Qt::AbsoluteSize);
    painter->setPen(QColor(QStringLiteral("#0066cc")));
    painter->drawText(tag, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// The tag texts of both lists, for the translation tools.
[[maybe_unused]] const char* const kTagTexts[] = {
    QT_TRANSLATE_NOOP("CRecentSessItemDelegate", "RCA"),  QT_TRANSLATE_NOOP("CRecentSessItemDelegate", "ALL"),
    QT_TRANSLATE_NOOP("CRecentSessItemDelegate", "Dept"), QT_TRANSLATE_NOOP("CFavoriteSessionsItemDelegate", "RCA"),
    QT_TRANSLATE_NOOP("CFavoriteSessionsItemDelegate", "ALL"), QT_TRANSLATE_NOOP("CFavoriteSessionsItemDelegate", "Dept"),
};

QString GroupTagText(const char* context, bool rca, int groupType)
{
    if (rca) {
        return QCoreApplication::translate(context, "RCA");
    }
    if (groupType == 2) {
        return QCoreApplication::translate(context, "ALL");
    }
    if (groupType == 3) {
        return QCoreApplication::translate(context, "Dept");
    }
    return QString();
}

QString OneLine(const QString& text)
{
    // The lines of a message read on as words: each break becomes one space.
    QString line;
    line.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator) {
            pendingSpace = !line.isEmpty();
            continue;
        }
        if (pendingSpace && !c.isSpace() && !line.at(line.size() - 1).isSpace()) {
            line.append(QLatin1Char(' '));
        }
        pendingSpace = false;
        line.append(c);
    }
    return line;
}

QString ElideRight(const QFontMetrics& metrics, const QString& shown, int width)
{
    const QString text = OneLine(shown);
    const int limit = qMax(0, width) + 8;
    if (text.size() <= limit) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    // The cut text still ends in an ellipsis where it is too long, as the whole would.
    return metrics.elidedText(text.left(limit) + QChar(0x2026), Qt::ElideRight, width);
}

void DrawLine(QPainter* painter, const QRect& rect, int flags, const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    const QFontMetrics metrics(painter->font());
    int x = rect.left();
    if (flags & Qt::AlignRight) {
        x = rect.right() + 1 - metrics.horizontalAdvance(text);
    }
    int y = rect.top() + metrics.ascent();
    if (flags & Qt::AlignVCenter) {
        y = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    } else if (flags & Qt::AlignBottom) {
        y = rect.bottom() + 1 - metrics.descent();
    }
    // The texts come elided to their rectangles: no clip needed.
    painter->drawText(QPoint(x, y), text);
}

QPixmap DarkCopy(const QPixmap& picture)
{
    if (picture.isNull()) {
        return picture;
    }
    // The loader hands out one pixmap per picture; its cache key changes when the file does.
    const QString key = QStringLiteral("velmo-dark:") + QString::number(picture.cacheKey());
    QPixmap dark;
    if (!QPixmapCache::find(key, &dark)) {
        dark = ClientUtils::DarkenPixmap(picture);
        QPixmapCache::insert(key, dark);
    }
    return dark;
}

QString StateBadgePath(int state)
{
    const bool pictured = (state >= 2 && state <= 5) || (state >= 7 && state <= 10);
    return pictured && ClientUtils::HasStateBadge(state) ? ClientUtils::GetStateBadgeIconPath(state, false) : QString();
}

} // namespace ListRowPaint
