#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QAbstractButton;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QWidget;

// Placing windows, style sheets, the member pickers' check box and presence icons. Main thread.

namespace ClientUtils {

// Item data role of a picker row's checked state (Qt::UserRole + 19).
constexpr int kCheckedRole = 275;

// Centres the widget on the whole area (not the available area) of the screen under the mouse.
void MoveToCursorScreenCenter(QWidget* widget);
// Centres the widget (normally a top-level window) over other, wherever other is on screen.
void MoveToParentCenter(QWidget* widget, QWidget* other);
// Shows a window in front, back from the task bar when it was minimized.
void ShowInFront(QWidget* window);
// The widget's style sheet becomes the whole text of the file, an empty text included.
void LoadStyleSheet(const QString& path, QWidget* widget);
// 16 x 16, 10 pixels in from the row's left edge, centred vertically (rounded toward the top).
QRect GetCheckBoxRect(const QStyleOptionViewItem& option);
// Paints the row's check box from the client's own picture by the row's kCheckedRole.
void DrawCheckBox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
// Icon size 14 x 14 and the presence icon of the state; unknown states keep the old icon.
void SetStateButtonIcon(int state, QAbstractButton* button);
// The texts' hinting: full at a whole device pixel ratio, none at a fractional one.
[[nodiscard]] QFont::HintingPreference TextHinting();

} // namespace ClientUtils
