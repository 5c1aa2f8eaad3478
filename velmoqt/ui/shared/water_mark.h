#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>

class QPaintDevice;

struct CWaterMarkImageInfo {
    QString path;
    QDateTime created;
    QDateTime modified;
};

// Renders the signed-in user's identity text ("line 1##line 2"), tilted and repeated, into
// "WaterMark.png" in the user's image folder. Built fresh by the caller for each image; CreateImage
// draws into an image, not a pixmap, so that a worker thread may run it.
class CWaterMark final {
public:
    CWaterMark();

    // width, height: the primary screen's available area. Empty info when the file was not written.
    CWaterMarkImageInfo CreateImage(int width, int height, const QString& text);
    // The tiling alone, onto any paint device of width x height.
    void Paint(QPaintDevice* device, int width, int height, const QString& text);

    // The grid of one image: the painter's shift along x, the steps and the counts.
    struct Grid {
        int translateX = 0;
        int stepX = 0;
        int stepY = 0;
        int columns = 0;
        int rows = 0;
        QString line1;
        QString line2;
    };
    [[nodiscard]] Grid Layout(int width, int height, const QString& text);

    // Where the image goes; by default the signed-in user's image folder.
    void SetImageDir(const QString& dir) { m_imageDir = dir; }

private:
    QFont m_font;
    QColor m_color{0, 0, 0, 20};
    int m_rotation = 330;
    int m_horizontalSpacing = 100;
    int m_verticalSpacing = 100;
    QString m_imageDir;
};
