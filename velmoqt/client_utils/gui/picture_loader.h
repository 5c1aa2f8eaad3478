#pragma once

// Pictures of messages shown off the interface thread: a picture is read (picvue/picture_reader.h,
// within the pixel budget) on the picture pool at the size it is shown at and handed back to the
// view; pictures already read are kept by file and size. Main thread.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QObject;

namespace ClientUtils {

// The picture of path read to fit box, when it was read before and the file did not change since.
[[nodiscard]] bool FindLoadedPicture(const QString& path, const QSize& box, QImage* image);

// Reads path to fit box on the picture pool, keeps it, and hands it to done unless context (a
// main-thread object) is gone by then. A null image when it cannot be read within the budget.
void LoadPictureLater(const QString& path, const QSize& box, QObject* context, std::function<void(const QImage&)> done);

// What a list shows in place of a picture over the budget: a grey card of size naming the
// picture's pixels, to be opened in the viewer.
[[nodiscard]] QImage TooLargePicture(const QSize& size, const QSize& pixels);

} // namespace ClientUtils
