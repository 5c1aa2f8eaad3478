#pragma once

// The two one-value settings files in "tmp" of the signed-in user's database folder that
// remember which organisation database was installed last. Any thread; each call opens the
// file afresh. Without a signed-in user reads give "" and writes do nothing.

#include <QString>
#include <QtGlobal>

QString ReadFileIdIni();
void WriteFileIdIni(const QString& value);
QString ReadFileVersionIni();
void WriteFileVersionIni(const QString& value);

// True when the volume of the path has room for size more bytes and is writable; false (and
// a debug line) otherwise. Callers report false as a lack of disk space.
bool IsRootStorageReadOnly(const QString& path, qint64 size);
// Whether the file at the path can be opened for reading.
bool IsFileReadable(const QString& path);
