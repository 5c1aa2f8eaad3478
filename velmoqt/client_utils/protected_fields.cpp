/*
 * Keeps two pieces of process-wide state, each behind its own mutex: the security settings and the
 * enterprise list. The settings start from built-in defaults, and the first read loads the INI
 * file of the application data folder, unless a setter or LoadSecuritySettings ran earlier and so
 * marked them as loaded. Deciphering copies the key under the lock and does the slow work without
 * it.
 */
#include "protected_fields.h"

#include "core/log_message.h"
#include "platform/app_paths.h"
#include "qaesencryption.h"

#include <QFileInfo>
#include <QSettings>

#include <mutex>

namespace ClientUtils {

namespace {

const char kDefaultDbPassword[] = "fake_velmo_dbsecret";
const char kDefaultServerFieldKey[] = "PQRN27MDZEAF4LUC";
constexpr int kFieldKeyLength = 16;

struct SecuritySettings {
    QString dbPassword = QString::fromLatin1(kDefaultDbPassword);
    QByteArray serverFieldKey = QByteArray(kDefaultServerFieldKey);
    bool loaded = false;
};

std::mutex g_settingsMutex;
SecuritySettings g_settings;

// Runs with g_settingsMutex already held by the caller, as LoadFrom does; neither may lock it
// again, because std::mutex is not recursive.
void ApplyFieldKey(const QByteArray& key)
{
    if (key.size() != kFieldKeyLength) {
        ZLOG_WARNING << "server field key ignored: it must be 16 bytes, it has " << key.size();
        return;
    }
    g_settings.serverFieldKey = key;
}

void LoadFrom(const QString& iniPath)
{
    const QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.contains(QStringLiteral("security/dbPassword"))) {
        g_settings.dbPassword = ini.value(QStringLiteral("security/dbPassword")).toString();
    }
    if (ini.contains(QStringLiteral("security/serverFieldKey"))) {
        ApplyFieldKey(ini.value(QStringLiteral("security/serverFieldKey")).toString().toUtf8());
    }
}

// Caller holds g_settingsMutex.
const SecuritySettings& LoadedSettings()
{
    if (!g_settings.loaded) {
        // Set before the file is looked for, so that a missing file is not searched for again on
        // every later read.
        g_settings.loaded = true;
        const QString appData = GetAppDataDir();
        const QString iniPath = appData + QStringLiteral("security.ini");
        if (!appData.isEmpty() && QFileInfo::exists(iniPath)) {
            LoadFrom(iniPath);
        }
    }
    return g_settings;
}

std::mutex g_rcaMutex;
QList<RcaInfo> g_rcaList;

} // namespace

void SetDbPassword(const QString& password)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    // Keeps a later first read from loading security.ini over the value set here; the field key
    // then also stays as it is until it is set itself.
    g_settings.loaded = true;
    g_settings.dbPassword = password;
}

void SetServerFieldKey(const QByteArray& key)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_settings.loaded = true;
    ApplyFieldKey(key);
}

void LoadSecuritySettings(const QString& iniPath)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_settings.loaded = true;
    LoadFrom(iniPath);
}

QString GetDbPassword()
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return LoadedSettings().dbPassword;
}

QString DecryptServerField(const QString& text)
{
    QByteArray key;
    {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        key = LoadedSettings().serverFieldKey;
    }
    // Moves the first four characters back to the end: "WXYZabcd" becomes "abcdWXYZ".
    const QString rotated = text.mid(4) + text.left(4);
    // The application's local 8-bit encoding is UTF-8.
    const QByteArray cipherText = QByteArray::fromBase64(rotated.toUtf8());
    const QByteArray deciphered =
        QAESEncryption::Decrypt(QAESEncryption::AES_128, QAESEncryption::CBC, cipherText, key, key);
    const QByteArray plain = QAESEncryption::RemovePadding(deciphered);
    // An empty value is enciphered as one block of sixteen padding bytes, each 16, so an empty
    // result with this ending is genuine and is not logged as a failure.
    const bool emptyField = deciphered.size() == 16 && deciphered.back() == 16;
    if (plain.isEmpty() && !emptyField && !text.isEmpty()) {
        // The field's value is personal data: only its size goes to the log.
        ZLOG_WARNING << "protected field does not decipher, length " << text.size();
    }
    return QString::fromUtf8(plain);
}

void SetRcaEntList(const QList<RcaInfo>& list)
{
    std::lock_guard<std::mutex> lock(g_rcaMutex);
    if (&list == &g_rcaList) {
        return;
    }
    g_rcaList = list;
}

QString GetEntNameByBuin(int buin)
{
    std::lock_guard<std::mutex> lock(g_rcaMutex);
    for (const RcaInfo& info : g_rcaList) {
        if (info.entId == buin) {
            // The name is returned by value while the lock is held, since a new list may replace
            // the entries right afterwards.
            return info.name;
        }
    }
    return QString();
}

bool HasEntList()
{
    std::lock_guard<std::mutex> lock(g_rcaMutex);
    return !g_rcaList.isEmpty();
}

} // namespace ClientUtils
