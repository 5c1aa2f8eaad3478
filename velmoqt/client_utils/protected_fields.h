#pragma once

// Values the client must keep or recover exactly: the server's protected user fields, the
// password of the local databases, and the list of rca enterprises. Any thread.

#include <QByteArray>
#include <QList>
#include <QString>

namespace ClientUtils {

// The built-in values are the defaults of settings: the server enciphers with the field key,
// and every database on disk was created with the password, so both must stay as they are
// unless a deployment changes them on both sides. They are read from the "security" section of
// "security.ini" in the application data folder, when that file exists, on first use.
// A deployment or a test can also set them directly (before the databases are opened).
void SetDbPassword(const QString& password);
// A key of any length but 16 bytes is refused (logged) and the current one stays.
void SetServerFieldKey(const QByteArray& key);
// Reads "security/dbPassword" and "security/serverFieldKey" from the INI file; absent keys
// leave the current values.
void LoadSecuritySettings(const QString& iniPath);

// The clear text of a protected field (Base64 of AES-128-CBC with PKCS#7, its last four
// characters moved to the front); empty, with a log line, when it does not decipher.
QString DecryptServerField(const QString& text);
QString GetDbPassword();

struct RcaInfo {
    int entId = 0;
    int sortId = 0;
    QString name;
    bool show = false;
};

// Replaced as a whole each time the list arrives from the server.
void SetRcaEntList(const QList<RcaInfo>& list);
// The name of the first entry with the enterprise number; empty when there is none.
QString GetEntNameByBuin(int buin);
bool HasEntList();

} // namespace ClientUtils
