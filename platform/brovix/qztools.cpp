#include "qztools.h"

#include <QFile>

QString QzTools::readAllFileContents(const QString& filename)
{
    QFile file(filename);
    if (filename.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}
