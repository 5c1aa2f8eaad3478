#pragma once

#include "framix_global.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>

// A widget that paints a soft drop shadow of the given width around its contents, from a
// nine-slice image generated once at construction. Main thread.
class FRAMIX_EXPORT CShadowWidget : public QWidget {
    Q_OBJECT

public:
    using Slices = std::array<QRect, 9>;

    // The flag is accepted for callers that pass the dialog's maximisable flag; it changes nothing.
    CShadowWidget(int shadowSize, bool, QWidget* parent);
    ~CShadowWidget() override;

    // The shadow image for a shadow width: (2a + 10) pixels square, alpha growing toward the frame.
    static QImage MakeShadowImage(int shadowSize);
    // Cuts a rectangle into nine slices, row by row, with the given corner sizes; false (and no
    // slices written) when the rectangle is too small for them.
    static bool SplitNine(const QRect& rect, int cornerX, int cornerY, Slices& slices);

    const QImage& shadowImage() const;
    const Slices& sourceSlices() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct ImageBlock {
        QImage image;
        Slices sources;
    };
    ImageBlock* m_block;
    int m_shadowSize;
};
