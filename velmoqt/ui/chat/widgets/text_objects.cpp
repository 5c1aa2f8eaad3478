/*
 * Measures and paints the inline objects of a rich text document. RegisterTextObjects ties one
 * handler to each object type; the document layout then asks intrinsicSize for the room an object
 * needs and later calls drawObject with the rectangle it reserved. What an object shows comes from
 * the properties of its character format, whose meaning differs by type. One handler serves all
 * objects of its type in an editor, so nothing about a single object may be kept between calls.
 */
#include "text_objects.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include "client_utils/file_helpers.h"
#include "client_utils/gui/rich_text_render.h"
#include "client_utils/outside_text.h"
#include "client_utils/time_text.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>

using namespace ClientUtils;

namespace {

constexpr qreal kCardWidth = 340;
constexpr qreal kCardHeight = 62;
// Text starts 60 from the card's left edge, so it ends at 331 and leaves 9 of the 340 free. Both
// lines, at 11 to 31 and 31 to 51, together match the height of the 40-pixel icon.
constexpr int kCardTextWidth = 271;

QFont AppFont(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

// The card's frame and icon; an icon that cannot be read leaves its place empty.
void DrawCard(QPainter* painter, const QRectF& rect, const QString& iconPath)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QColor(227, 227, 227), 1));
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(rect, 2, 2);
    QImage icon;
    // The format is fixed, so an icon path must lead to PNG data. The image is read again on every
    // paint, and a failure is logged each time.
    if (icon.load(iconPath, "PNG")) {
        painter->drawImage(QRectF(rect.x() + 11, rect.y() + 11, 40, 40), icon);
    } else {
        ZLOG_WARNING << "load img fail, icon file: " << iconPath;
    }
}

// The text is shortened with the metrics of the very font and width it is drawn with; a different
// font in either place would cut it too early or too late.
void DrawFirstLine(QPainter* painter, const QRectF& rect, const QString& text, Qt::TextElideMode elide)
{
    const QFont font = AppFont(14);
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(QRectF(rect.x() + 60, rect.y() + 11, kCardTextWidth, 20), Qt::AlignLeft | Qt::TextWrapAnywhere,
        QFontMetrics(font).elidedText(text, elide, kCardTextWidth));
}

QRectF SecondLine(const QRectF& rect)
{
    return QRectF(rect.x() + 60, rect.y() + 31, kCardTextWidth, 20);
}

void DrawSecondLine(QPainter* painter, const QRectF& rect, const QString& text)
{
    painter->setFont(AppFont(12));
    painter->setPen(QColor(127, 127, 127));
    painter->drawText(SecondLine(rect), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Measuring and drawing both take the font from here, so the reserved width fits the painted text.
// Without the property both fall back to the default font.
QFont MentionFont(const QTextFormat& format)
{
    return format.hasProperty(kRichTextProperty3) ? qvariant_cast<QFont>(format.property(kRichTextProperty3)) : QFont();
}

} // namespace

QSizeF AtTextObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const QFontMetrics metrics(MentionFont(format));
    // The slot is 4 lower than the font: a font height of 19 reserves 15. drawObject moves its box
    // down by the same 4, so the bottom of the text lands at 19. Change both together.
    return QSizeF(metrics.horizontalAdvance(format.property(kRichTextProperty1).toString()), metrics.height() - 4);
}

void AtTextObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format)
{
    painter->setFont(MentionFont(format));
    painter->setPen(QColor(0, 127, 255));
    const QRect target(int(rect.x()), int(rect.y()) + 4, int(rect.width()), int(rect.height()));
    painter->drawText(target, Qt::AlignLeft | Qt::AlignBottom, format.property(kRichTextProperty1).toString());
}

QSizeF CardTextObject::intrinsicSize(QTextDocument*, int, const QTextFormat&)
{
    return QSizeF(kCardWidth, kCardHeight);
}

void FileTextObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format)
{
    const QString path = format.property(kRichTextProperty1).toString();
    const bool folder = format.property(kRichTextProperty3).toBool();
    // Overwritten by each file object drawn, so StoredSize() depends on the paint order.
    m_fileSize = format.property(kRichTextProperty2).toInt();
    painter->save();
    DrawCard(painter, rect, folder ? QStringLiteral(":/im_wnd/400_043_40.png") : GetFileTypeIcon(path));

    // The middle goes, so that the name's end (its type) stays visible. A name read from disk is
    // outside text: its direction controls could show another type than the real one.
    DrawFirstLine(painter, rect, CleanOutsideText(QFileInfo(path).fileName(), OutsideField::FileName),
        Qt::ElideMiddle);

    // The disk decides here: a directory gets no size line, an existing file shows its present
    // size, and a missing one the size stored in the format. With 2048 stored and 4096 on disk the
    // card shows 4096, and 2048 once the file is gone.
    const QFileInfo info(path);
    if (!info.isDir()) {
        DrawSecondLine(painter, rect, FormatFileSize(info.exists() ? info.size() : m_fileSize));
    }
    painter->restore();
}

// A parent that is not a QTextEdit leaves m_edit null, and the width then comes from the document.
ReplyTextObject::ReplyTextObject(QObject* parent)
    : TextObjectHandler(parent)
    , m_edit(qobject_cast<QTextEdit*>(parent))
{
}

// Takes the left margin for both sides: an editor 300 wide with a left margin of 4 gives 292. A
// document without a set text width reports -1, so callers clamp the result at 0.
int ReplyTextObject::_editWidth(QTextDocument* doc) const
{
    if (m_edit) {
        return m_edit->width() - 2 * m_edit->contentsMargins().left();
    }
    return doc ? int(doc->textWidth()) : 0;
}

QSizeF ReplyTextObject::intrinsicSize(QTextDocument* doc, int, const QTextFormat&)
{
    return QSizeF(qMax(0, _editWidth(doc) - 8), 28);
}

void ReplyTextObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format)
{
    painter->save();
    painter->fillRect(rect, QColor(0xeb, 0xec, 0xed));
    const QFont font = AppFont(14);
    painter->setFont(font);
    painter->setPen(QColor(95, 95, 95));
    const QString text = QStringLiteral("\" ") + format.property(kRichTextProperty1).toString();
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(0, _editWidth(doc) - 5));
    // TextSingleLine turns line breaks in the quoted text into spaces, so it stays on the one bar.
    painter->drawText(rect.translated(10, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}

void RemoteDesktopObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format)
{
    painter->save();
    DrawCard(painter, rect, m_iconPath);
    DrawFirstLine(painter, rect, format.property(kRichTextProperty5).toString(), Qt::ElideRight);
    DrawSecondLine(painter, rect, format.property(kRichTextProperty6).toString());
    painter->restore();
}

void RegisterTextObjects(QTextEdit* edit)
{
    // Handlers belong to this layout, not to the editor, so another document starts without them
    // and its objects would take no room and stay unpainted. The layout does not own the handlers;
    // their parent, the editor, does.
    QAbstractTextDocumentLayout* layout = edit->document()->documentLayout();
    layout->registerHandler(kAtTextObject, new AtTextObject(edit));
    layout->registerHandler(kFileTextObject, new FileTextObject(edit));
    layout->registerHandler(kReplyTextObject, new ReplyTextObject(edit));
    layout->registerHandler(kRemoteDesktopObject, new RemoteDesktopObject(edit));
}
