/*
 * Keeps a few window settings in an ini file, locates the helper programs and passes sound and
 * file-manager requests on. The settings getters and setters go through ReadKey and WriteKey,
 * which build a short-lived QSettings per call, so callers share no settings object. The helper
 * folder is shared between threads and is guarded by its mutex.
 */
#include "application_helpers.h"

#include "audio_player.h"

#include "client_utils/gui/link_helpers.h"

#include "core/log_message.h"
#include "platform/app_paths.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSettings>
#include <QUrl>
#include <QVariant>

namespace {

constexpr char kGroup[] = "default";

QMutex g_programDirMutex;
QString g_programDir;

// A missing key gives an invalid QVariant, which the getters convert to 0, an empty rectangle or
// false.
QVariant ReadKey(const char* key)
{
    QSettings settings(getLastOpenFolderIniPath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("%1/%2").arg(QLatin1String(kGroup), QLatin1String(key)));
}

void WriteKey(const char* key, const QVariant& value)
{
    // The destructor at the end of the scope writes the change to the file.
    QSettings settings(getLastOpenFolderIniPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("%1/%2").arg(QLatin1String(kGroup), QLatin1String(key)), value);
}

} // namespace

QString getLastOpenFolderIniPath()
{
    static const QString path = GetAppDataDir() + QStringLiteral("last_openfolder.ini");
    return path;
}

bool getDefaultAvatar()
{
    return ReadKey("DefaultAvatar").toInt() != 0;
}

void setDefaultAvatar(bool useDefault)
{
    // Has to stay a number: the getter uses toInt, which would turn the ini text "true" into 0.
    WriteKey("DefaultAvatar", useDefault ? 1 : 0);
}

QRect getMainWndRect()
{
    return ReadKey("rect").toRect();
}

void setMainWndRect(const QRect& rect)
{
    WriteKey("rect", rect);
}

bool getMainWndMaximized()
{
    return ReadKey("maximized").toBool();
}

void setMainWndMaximized(bool maximized)
{
    WriteKey("maximized", maximized);
}

void setHelperProgramDir(const QString& dir)
{
    QMutexLocker lock(&g_programDirMutex);
    g_programDir = dir;
}

QString getHelperProgramDir()
{
    {
        // The string is copied out under the lock. An empty folder, never set or set back to
        // empty, falls through to the application's own.
        QMutexLocker lock(&g_programDirMutex);
        if (!g_programDir.isEmpty()) {
            return g_programDir;
        }
    }
    return QCoreApplication::applicationDirPath();
}

QString getProcessPath(const QString& name)
{
    return QStringLiteral("%1/%2").arg(getHelperProgramDir(), name);
}

QString makeRandomId(int length)
{
    static const QString alphabet = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    QString id;
    id.reserve(qMax(0, length));
    for (int i = 0; i < length; ++i) {
        // bounded excludes its argument, so 36 characters give indexes 0 to 35. A length of zero
        // or less never gets here and gives an empty id.
        id.append(alphabet.at(static_cast<int>(QRandomGenerator::system()->bounded(alphabet.size()))));
    }
    return id;
}

void openFolderAndSelect(const QString& path)
{
    static const QString service = QStringLiteral("org.freedesktop.FileManager1");
    const QFileInfo file(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
        // The reply is not read, so an error from the service does not lead to the fallback below.
        bus.asyncCall(call);
        return;
    }
    ZLOG_INFO << "no file manager service, opening the folder of " << path;
    ClientUtils::OpenDesktopServicesUrl(QUrl::fromLocalFile(file.absolutePath()));
}

void playAudio(const QString& path)
{
    // Play toggles: a local file still sounding is stopped by this call, while a "qrc:" path
    // starts over.
    AudioPlayer::GetInstance()->Play(path, false);
}
