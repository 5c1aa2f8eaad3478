#include "sqlcipher_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// build_plugin_dir.c, written by the build.
extern "C" const char velmo_build_plugin_dir[];

namespace velmo::sqlcipher {

namespace {

// SQLite's result code for "file is encrypted or is not a database".
constexpr int kNotADatabase = 26;

void AddIfPresent(const QString& folder)
{
    if (QFileInfo(folder + QStringLiteral("/sqldrivers")).isDir())
        QCoreApplication::addLibraryPath(QDir::cleanPath(folder));
}

} // namespace

void RegisterPluginPath()
{
    AddIfPresent(QString::fromUtf8(velmo_build_plugin_dir));
    // Added last so that it comes first: an installed program prefers its own copy.
    if (QCoreApplication::instance())
        AddIfPresent(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
}

bool IsWrongKeyError(const QSqlError& error)
{
    return error.type() == QSqlError::ConnectionError && error.nativeErrorCode() == QString::number(kNotADatabase);
}

} // namespace velmo::sqlcipher
