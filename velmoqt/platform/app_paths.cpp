#include "platform/app_paths.h"

#include "native/system/documents_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <sys/stat.h>

namespace {

constexpr char kAppFolder[] = "velmoqt/";
constexpr char kCrashUploadPath[] = "/v3/api/zrview/crash/upload";

struct UserKey {
    QString buin;
    qint64 gid = 0;
    QString account;
};

QMutex g_userKeyMutex;
UserKey g_userKey;

QMutex g_resolverMutex;
RestUrlResolver g_restUrlResolver;

// Key parts come from the server and the login form: "/" and "\" would let them leave the
// data folder, so they are percent-encoded (with "%" itself, to keep keys distinct).
QString EncodeKeyPart(const QString& part)
{
    QString encoded;
    encoded.reserve(part.size());
    for (const QChar c : part) {
        if (c == QLatin1Char('%')) {
            encoded += QLatin1String("%25");
        } else if (c == QLatin1Char('/')) {
            encoded += QLatin1String("%2F");
        } else if (c == QLatin1Char('\\')) {
            encoded += QLatin1String("%5C");
        } else {
            encoded += c;
        }
    }
    return encoded;
}

QString MakeUserKey(const QString& buin, qint64 gid, const QString& account)
{
    if (buin.isEmpty() || account.isEmpty() || gid == 0) {
        return {};
    }
    return EncodeKeyPart(buin) + QLatin1Char('-') + QString::number(gid) + QLatin1Char('-') + EncodeKeyPart(account);
}

// base + sub, with sub created when missing; empty when base is empty.
QString EnsureSubDir(const QString& base, const QString& sub)
{
    if (base.isEmpty()) {
        return {};
    }
    // The documents folder is the user's own; only the client's folders below it are private.
    QDir().mkpath(base);
    const QString dir = base + sub;
    MakePrivateDir(dir);
    return dir;
}

// base + rest; empty when base is empty, so that no relative path escapes.
QString Join(const QString& base, const QString& rest)
{
    return base.isEmpty() ? QString() : base + rest;
}

// prefix + the user's key + suffix; empty without a key.
QString UserPath(const QString& prefix, const QString& key, const QString& suffix)
{
    return key.isEmpty() ? QString() : Join(prefix, key + suffix);
}

} // namespace

QString GetDocumentsDir()
{
    return Join(velmo::native::DocumentsDir(), QStringLiteral("/"));
}

QString GetAppDataDir()
{
    // The XDG documents folder itself may not exist yet on a fresh account: create the whole path.
    return EnsureSubDir(GetDocumentsDir(), QLatin1String(kAppFolder));
}

QString GetLogDir()
{
    return EnsureSubDir(GetAppDataDir(), QStringLiteral("log/"));
}

QString GetLogFilePath()
{
    return Join(GetLogDir(), QStringLiteral("Client.log"));
}

QString GetCrashDumpDir()
{
    return Join(GetAppDataDir(), QStringLiteral("crashrpt"));
}

QString GetQrcodeTmpDir()
{
    const QString dir = EnsureSubDir(GetAppDataDir(), QStringLiteral("qrcodeTmp/"));
    return dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString GetServerSettingIniPath()
{
    return Join(GetAppDataDir(), QStringLiteral("serverSetting.ini"));
}

QString GetUpgradeDir()
{
    return Join(GetDocumentsDir(), QLatin1String(kAppFolder) + QStringLiteral("upgrade/"));
}

QString GetCloudDnsStorePath()
{
    return QLatin1String(kAppFolder) + QStringLiteral("cloud.dns.store");
}

QString GetTmpDnsStorePath()
{
    return QLatin1String(kAppFolder) + QStringLiteral("tmp.dns.store");
}

void SetCurrentUserKey(const QString& buin, qint64 gid, const QString& account)
{
    QMutexLocker lock(&g_userKeyMutex);
    g_userKey = UserKey{buin, gid, account};
}

QString GetCurrentUserKey()
{
    QMutexLocker lock(&g_userKeyMutex);
    return MakeUserKey(g_userKey.buin, g_userKey.gid, g_userKey.account);
}

QString GetUserDataDir()
{
    return UserPath(GetAppDataDir(), GetCurrentUserKey(), QString());
}

QString GetCurrentUserCloudDnsStorePath()
{
    return UserPath(QLatin1String(kAppFolder), GetCurrentUserKey(), QStringLiteral("/cloud.dns.store"));
}

QString GetUserCloudDnsStorePath(const QString& buin, qint64 gid, const QString& account)
{
    return UserPath(QLatin1String(kAppFolder), MakeUserKey(buin, gid, account), QStringLiteral("/cloud.dns.store"));
}

QString GetUserAvatarDir(const QString& buin, qint64 gid, const QString& account)
{
    return UserPath(GetAppDataDir(), MakeUserKey(buin, gid, account), QStringLiteral("/avatar/"));
}

QString GetUserDnsStorePath(const QString& buin, qint64 gid, const QString& account)
{
    return UserPath(GetAppDataDir(), MakeUserKey(buin, gid, account),
                    QLatin1Char('/') + EncodeKeyPart(buin) + QStringLiteral(".dns.store"));
}

bool MakePrivateDir(const QString& dir)
{
    if (dir.isEmpty()) {
        return false;
    }
    // Folders that are made here get their mode at once, so no other user ever sees into them.
    QStringList missing;
    QString at = QDir::cleanPath(QDir(dir).absolutePath());
    while (!QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at) {
            break;
        }
        at = parent;
    }
    if (missing.isEmpty()) {
        missing.append(at);
    }
    for (const QString& folder : missing) {
        const QByteArray name = QFile::encodeName(folder);
        ::mkdir(name.constData(), 0700);
        // chmod, not the mkdir mode alone: the umask may have taken bits the owner needs.
        if (!QFileInfo(folder).isDir() || ::chmod(name.constData(), 0700) != 0) {
            return false;
        }
    }
    return true;
}

bool MakePrivateFile(const QString& path)
{
    return !path.isEmpty() && ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

void SetRestUrlResolver(RestUrlResolver resolver)
{
    QMutexLocker lock(&g_resolverMutex);
    g_restUrlResolver = std::move(resolver);
}

QString GetCrashUploadUrl()
{
    RestUrlResolver resolver;
    {
        QMutexLocker lock(&g_resolverMutex);
        resolver = g_restUrlResolver;
    }
    return resolver ? resolver(kCrashUploadPath) : QString();
}
