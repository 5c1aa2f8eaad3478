#pragma once

// Painting pieces shared by the session, contact and search list rows. Main thread.

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

class QFontMetrics;
class QPainter;

namespace ListRowPaint {

// The application font at a pixel size.
QFont PixelFont(int pixelSize);
// The outlined 28 x 14 tag of a group row ("ALL", "Dept", "RCA") with its top-left at topLeft;
// the painter's pen, font and hints are changed.
void PaintGroupTag(QPainter* painter, const QPoint& topLeft, const QString& text);
// The tag text of a group row: RCA before all-staff (2) and department (3) groups.
QString GroupTagText(const char* context, bool rca, int groupType);

// The text on one line: its line breaks become single spaces ("a\nb" reads "a b").
QString OneLine(const QString& text);

// QFontMetrics::elidedText at the right, without shaping more of a long text than the width can
// show: no visible glyph is narrower than a pixel. The text is put on one line first.
QString ElideRight(const QFontMetrics& metrics, const QString& text, int width);

// Draws one line of text in rect with the horizontal (left or right) and vertical (top, centre,
// bottom) alignment of flags, like QPainter::drawText with those flags and a single line, without
// the line-breaking layout: rows draw several texts each.
void DrawLine(QPainter* painter, const QRect& rect, int flags, const QString& text);

// The darkened copy of a picture (an offline user's avatar), made once per picture.
QPixmap DarkCopy(const QPixmap& picture);

// The presence badge drawn on a user's avatar: states 2 to 5 and 7 to 10 have one; offline (0),
// online (1) and states without a picture (6, unknown) have none.
QString StateBadgePath(int state);

} // namespace ListRowPaint
