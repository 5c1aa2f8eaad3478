#pragma once

// Process-wide frame metrics shared by every CFramelessHelper and by the shadow dialog's title
// bar. Main thread.
namespace framix_detail {

unsigned int& SharedBorderWidth();
unsigned int& SharedTitleHeight();

// Where the grab point lands on a maximised window that a drag restores to restoredWidth: pressed
// offsetX from the left of a window pressWidth wide, it keeps its distance from the nearer edge,
// or its share of the width in the middle.
int RestoreDragOffsetX(int offsetX, int pressWidth, int restoredWidth);

} // namespace framix_detail
