#pragma once

// The client's one crash handler: installs the fatal-signal handler that writes "<id>.dmp" files
// into the dump folder, and sends the folder's dumps to the server. Dumps hold the process's
// memory (messages, tokens), so they leave the machine only over HTTPS, only after the user
// agreed (setUploadAllowed, a setting of the application) and only when something calls
// sendDumps. Made on first use from any thread; use it on the main thread.

#include "exception_handler.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <memory>

class QBreakpadHandler final : public QObject {
    Q_OBJECT

public:
    static QBreakpadHandler* instance();

    // A relative path is taken below the program's folder. Creates the folder and installs the
    // crash handler there; a folder that cannot be made installs nothing.
    void setDumpPath(const QString& path);
    [[nodiscard]] QString dumpPath() const { return m_dumpPath; }

    // Keeps the old address unless url is valid, not empty and https.
    void setUploadUrl(const QUrl& url);
    [[nodiscard]] QUrl uploadUrl() const { return m_uploadUrl; }
    // The user's answer to sending crash reports; false until set.
    void setUploadAllowed(bool allowed) { m_uploadAllowed = allowed; }
    [[nodiscard]] bool uploadAllowed() const { return m_uploadAllowed; }
    // The CAs the upload trusts; empty (the default) trusts the system's.
    void setCaCertificates(const QList<QSslCertificate>& certificates) { m_caCertificates = certificates; }

public slots:
    // Uploads every "*.dmp" of the dump folder at once, one uploader each, released when done.
    // Does nothing without a dump folder, an https address or the user's consent.
    void sendDumps();

signals:
    // One upload ended; succeeded when the server took the dump (which is then deleted).
    void dumpSent(QString abs_file_path, bool succeeded);

private:
    QBreakpadHandler() = default;
    ~QBreakpadHandler() override;

    std::unique_ptr<crashdump::ExceptionHandler> m_exceptionHandler;
    QString m_dumpPath;
    QUrl m_uploadUrl;
    bool m_uploadAllowed = false;
    QList<QSslCertificate> m_caCertificates;
};
