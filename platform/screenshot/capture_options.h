#pragma once

// The kit's options as the client sets them by index. Any thread; the picking window copies them
// when it opens.

#include <QColor>
#include <QString>
#include <QStringList>

namespace screenshot {

enum CaptureOption : int {
    kMaskAlpha = 3,       // 0-255: how much the area outside the selection is dimmed
    kBorderColor = 4,     // 0xRRGGBB of the selection's frame
    kTitle = 8,           // text: the window title
    kTextColor = 9,       // 0xRRGGBB of the size label and the buttons' texts
    kCaptions = 25,       // text: twelve captions separated by "|"; 9 is cancel, 10 is done
};

// The alpha of the black laid over the screen at the strongest dimming: half.
constexpr int kStrongestDim = 128;

struct CaptureOptions {
    int maskAlpha = 120;
    QColor borderColor = QColor(0xFF, 0xAE, 0x00);
    QString title;
    QColor textColor = Qt::white;
    QString cancelCaption = QStringLiteral("Cancel");
    QString doneCaption = QStringLiteral("Done");
};

// False for an index the kit does not know. Indices it knows without a use here are accepted.
bool SetOption(int index, qint64 number, const QString& text);
[[nodiscard]] CaptureOptions Options();

} // namespace screenshot
