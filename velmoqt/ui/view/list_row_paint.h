#pragma once

// Painting pieces shared by the session, contact and search list rows. Main thread.

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace ListRowPaint {

// The application font at a pixel size.
QFont PixelFont(int pixelSize);
// The outlined 28 x 14 tag of a group row ("ALL", "Dept", "RCA") with its top-left at topLeft;
// the painter's pen, font and hints are changed.
void PaintGroupTag(QPainter* painter, const QPoint& topLeft, const QString& text);
// The tag text of a group row: RCA before all-staff (2) and department (3) groups.
QString GroupTagText(const char* context, bool rca, int groupType);

} // namespace ListRowPaint
