#pragma once

// Small helpers on local files: existence, parts of a path, size, the content key and the
// file-type icon. Any thread; GetFileMd5SizeKey reads the whole file, so large files belong
// on a worker.

#include <QString>
#include <QtGlobal>

#include <functional>

namespace ClientUtils {

bool IsFileExist(const QString& path);
// Absolute path of the folder that holds the path.
QString GetFileDirPath(const QString& path);
// After the last "." of the file name, case unchanged; empty when there is none.
QString GetFileSuffix(const QString& path);
QString GetFileName(const QString& path);
// 0 when nothing exists at the path.
qint64 GetFileSize(const QString& path);
// Creates only the last level: a missing parent makes it fail silently.
void MakeDirIfMissing(const QString& dirPath);
// "<md5 hex>-<size>"; the digest is empty when the file cannot be read.
QString GetFileMd5SizeKey(const QString& path);
// The same, telling read(bytes read so far) after each block; read answering false stops the
// reading, and the digest is then empty too.
QString GetFileMd5SizeKey(const QString& path, const std::function<bool(qint64 read)>& read);
// ":/im_wnd/..." icon of the file's type, or the folder icon for an existing folder.
QString GetFileTypeIcon(const QString& path);

} // namespace ClientUtils
