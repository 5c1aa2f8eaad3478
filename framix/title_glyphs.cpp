#include "title_glyphs.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>
#include <utility>

namespace framix_detail {

namespace {

constexpr int kGlyphSize = 16;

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
    for (const auto& [button, glyph] : glyphs) {
        button->setIconSize(QSize(kGlyphSize, kGlyphSize));
        button->setIcon(StyledByName(button) ? QIcon() : QIcon(QString::fromLatin1(glyph)));
    }
}

} // namespace framix_detail
