/*
 * Reads and deletes files by path, refusing an empty one; for both removers a target that is
 * already gone counts as success.
 */
#include "qztools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString QzTools::readAllFileContents(const QString& filename)
{
    QFile file(filename);
    if (filename.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

bool QzTools::removeDir(const QString& dir)
{
    // QDir would take an empty path as the working directory.
    if (dir.isEmpty()) {
        return false;
    }
    QDir folder(dir);
    if (!folder.exists()) {
        return true;
    }
    folder.removeRecursively();
    return !QFileInfo::exists(dir);
}

bool QzTools::removeFile(const QString& fullFileName)
{
    if (fullFileName.isEmpty()) {
        return false;
    }
    const QFileInfo info(fullFileName);
    // exists() follows links, so a dangling link needs isSymLink() to get as far as removal.
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    if (info.isDir() && !info.isSymLink()) {
        return false;
    }
    return QFile::remove(fullFileName);
}
