#pragma once

#include <QString>

#include <functional>
#include <string>

// Every file of the client lives below "velmoqt/" in the user's documents folder. These functions
// build the paths, create the folders their callers need, and keep the key of the signed-in user
// ("buin-gid-account") that names the per-user folders. Folder results end in "/" unless said.
// Any thread.

// The documents folder followed by "/"; empty when none is known.
QString GetDocumentsDir();
// Documents + "velmoqt/", created when missing; empty without a documents folder.
QString GetAppDataDir();
// App data + "log/", created when missing.
QString GetLogDir();
// The log folder (created when missing) + "Client.log".
QString GetLogFilePath();
// App data + "crashrpt" (no trailing "/", not created).
QString GetCrashDumpDir();
// App data + "qrcodeTmp", created when missing, absolute, no trailing "/".
QString GetQrcodeTmpDir();
QString GetServerSettingIniPath();
// Documents + "velmoqt/upgrade/", not created.
QString GetUpgradeDir();

// Relative to the documents folder (the core library's storage root).
QString GetCloudDnsStorePath();
QString GetTmpDnsStorePath();

// Main thread, at each successful sign-in.
void SetCurrentUserKey(const QString& buin, qint64 gid, const QString& account);
// "buin-gid-account", or empty when buin or account is empty or gid is 0.
QString GetCurrentUserKey();
// App data + the current user key (no trailing "/"); empty without a key.
QString GetUserDataDir();
// "velmoqt/" + the current user key + "/cloud.dns.store"; empty without a key.
QString GetCurrentUserCloudDnsStorePath();
QString GetUserCloudDnsStorePath(const QString& buin, qint64 gid, const QString& account);
QString GetUserAvatarDir(const QString& buin, qint64 gid, const QString& account);
QString GetUserDnsStorePath(const QString& buin, qint64 gid, const QString& account);

// Resolves a REST path to its full URL on the signed-in enterprise's server; empty when the core
// library refuses (no account signed in). The application model installs it once the core library
// exists; until then there is no URL.
using RestUrlResolver = std::function<QString(const std::string& restPath)>;
// own: the application model installs it with its contexts at each sign-in
void SetRestUrlResolver(RestUrlResolver resolver);

// The crash-report upload address; empty before sign-in.
QString GetCrashUploadUrl();

// Chat data must not be readable by other local users, whatever the umask: folders of the
// client are 0700, its databases, logs, side files and caches 0600.
// Creates dir and every missing folder above it with mode 0700 and sets dir itself to 0700 when
// it already exists. False when dir is empty or cannot be made. Any thread.
bool MakePrivateDir(const QString& dir);
// Sets an existing file to mode 0600 (owner read and write only); false when it cannot.
bool MakePrivateFile(const QString& path);
