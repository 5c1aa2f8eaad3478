/*
 * Stores single values in INI files below the signed-in user's database folder, and checks whether
 * a volume or a file can be used. The public readers and writers share one path builder, so an
 * empty path means nobody is signed in and ends the call before QSettings sees it. Nothing is
 * cached between calls.
 */
#include "data_folder_ini.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include "platform/app_paths.h"
#include "app_context.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>

namespace {

// Empty while nobody is signed in: a path built from an empty folder would name a file at the
// root of the file system.
QString IniPath(const char* fileName)
{
    const auto context = ClientUtils::GetAppContext();
    const QString dbDir = context ? context->GetDbDir() : QString();
    if (dbDir.isEmpty()) {
        return QString();
    }
    // The folder comes without a closing slash, so fileName has to start with one.
    return dbDir + QLatin1String(fileName);
}

QString ReadIniValue(const char* fileName, const char* key)
{
    const QString path = IniPath(fileName);
    if (path.isEmpty()) {
        return QString();
    }
    return QSettings(path, QSettings::IniFormat).value(QLatin1String(key)).toString();
}

void WriteIniValue(const char* fileName, const char* key, const QString& value)
{
    const QString path = IniPath(fileName);
    if (path.isEmpty()) {
        ZLOG_WARNING << "no signed-in user, not written:" << fileName;
        return;
    }
    MakePrivateDir(QFileInfo(path).absolutePath());
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QLatin1String(key), value);
        settings.sync();
    }
    // The inner scope has ended the QSettings object by now, so it cannot write the file again
    // after this step.
    MakePrivateFile(path);
}

} // namespace

QString ReadFileIdIni()
{
    return ReadIniValue("/tmp/fileid.ini", "fileId");
}

void WriteFileIdIni(const QString& value)
{
    WriteIniValue("/tmp/fileid.ini", "fileId", value);
}

QString ReadFileVersionIni()
{
    return ReadIniValue("/tmp/fileversion.ini", "version");
}

void WriteFileVersionIni(const QString& value)
{
    WriteIniValue("/tmp/fileversion.ini", "version", value);
}

bool IsRootStorageReadOnly(const QString& path, qint64 size)
{
    // The volume that will hold the path: that of its nearest existing folder.
    QFileInfo existing(path.isEmpty() ? QDir::rootPath() : path);
    // The path need not exist yet: for "/r/a/b" with only "/r" present the climb stops at "/r".
    // The root is its own parent, which ends the loop.
    while (!existing.exists() && existing.absoluteFilePath() != existing.absolutePath()) {
        existing = QFileInfo(existing.absolutePath());
    }
    QStorageInfo storage(existing.absoluteFilePath());
    if (!storage.isValid()) {
        storage = QStorageInfo::root();
    }
    if (storage.isReadOnly()) {
        ZLOG_WARNING << "the receive folder's disk is read-only";
        return false;
    }
    // A size of 0 or less asks only whether the volume is writable; free space equal to size is
    // enough.
    if (size > 0 && storage.bytesAvailable() < size) {
        ZLOG_WARNING << "bytesAvailable:" << storage.bytesAvailable() << " size:" << size;
        return false;
    }
    return true;
}

bool IsFileReadable(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}
