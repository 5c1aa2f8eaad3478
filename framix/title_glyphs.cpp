#include "title_glyphs.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>
#include <utility>

namespace framix_detail {

namespace {

constexpr int kGlyphSize = 16;

// The one look of a title-bar button the application does not style: its glyph on the bar's own
// colour, a faint shade under the pointer and while pressed. Never a frame, whatever the state
// (the buttons are checkable, and a style's checked or sunken bevel reads as a dark corner).
const char kFlatLook[] =
    "QPushButton { border: none; background: transparent; padding: 0; }"
    "QPushButton:hover { background: rgba(0, 0, 0, 0.08); }"
    "QPushButton:pressed { background: rgba(0, 0, 0, 0.16); }";

bool StyledByName(const QWidget* w)
{
    const QString selector = QLatin1Char('#') + w->objectName();
    if (qApp->styleSheet().contains(selector)) {
        return true;
    }
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p->styleSheet().contains(selector)) {
            return true;
        }
    }
    return false;
}

} // namespace

void ApplyTitleGlyphs(QPushButton* minimize, QPushButton* maximize, QPushButton* close, bool restore)
{
    const std::pair<QPushButton*, const char*> glyphs[] = {
        {minimize, ":/images/minimizeBtnBlack_16.png"},
        {maximize, restore ? ":/images/restoreBlack_16.png" : ":/images/maximizeBtnBlack_16.png"},
        {close, ":/images/closeBtnBlack_16.png"},
    };
    const QString flat = QString::fromLatin1(kFlatLook);
    for (const auto& [button, glyph] : glyphs) {
        button->setIconSize(QSize(kGlyphSize, kGlyphSize));
        const bool styled = StyledByName(button);
        button->setIcon(styled ? QIcon() : QIcon(QString::fromLatin1(glyph)));
        button->setFlat(true);
        // A style sheet of the button's own set by someone else stays; only ours comes and goes.
        if (!styled && button->styleSheet().isEmpty()) {
            button->setStyleSheet(flat);
        } else if (styled && button->styleSheet() == flat) {
            button->setStyleSheet(QString());
        }
    }
}

} // namespace framix_detail
