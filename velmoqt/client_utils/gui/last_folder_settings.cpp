/*
 * Keeps two remembered folders in an INI file; the accessor pairs differ only in their key. With
 * no data folder, reads give an empty text and writes are dropped.
 */
#include "client_utils/gui/last_folder_settings.h"

#include "platform/app_paths.h"

#include <QSettings>

namespace {

QString SettingsPath()
{
    // Formed on each call: the documents folder can change while the process runs (tests).
    const QString appData = GetAppDataDir();
    // The name is appended directly, so the folder text has to end with a separator.
    return appData.isEmpty() ? QString() : appData + QStringLiteral("last_openfolder.ini");
}

QString ReadValue(const QString& key)
{
    const QString path = SettingsPath();
    if (path.isEmpty()) {
        return QString();
    }
    return QSettings(path, QSettings::IniFormat).value(key).toString();
}

void WriteValue(const QString& key, const QString& value)
{
    const QString path = SettingsPath();
    if (path.isEmpty()) {
        return;
    }
    // The value reaches the file when this local object is destroyed on return.
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(key, value);
}

} // namespace

QString getLastOpenPath()
{
    return ReadValue(QStringLiteral("default/path"));
}

void setLastOpenPath(const QString& path)
{
    WriteValue(QStringLiteral("default/path"), path);
}

QString getDefaultSavePath()
{
    return ReadValue(QStringLiteral("default/defaultSavePath"));
}

void setDefaultSavePath(const QString& path)
{
    WriteValue(QStringLiteral("default/defaultSavePath"), path);
}
