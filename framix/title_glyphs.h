#pragma once

class QPushButton;

// The library's own glyphs on the minimise, maximise and close buttons of a title bar: the
// default look, given to each button that no style sheet in effect (the application's, the
// button's or an ancestor's) names by its object name. Main thread.
namespace framix_detail {

// restore: the maximise button shows the restore glyph.
void ApplyTitleGlyphs(QPushButton* minimize, QPushButton* maximize, QPushButton* close, bool restore);

} // namespace framix_detail
