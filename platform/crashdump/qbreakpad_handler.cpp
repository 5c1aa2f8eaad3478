/*
 * Ties the writing of crash dumps to sending them later. setDumpPath picks the folder and installs
 * the fatal-signal handler on it; sendDumps, a separate step, gives each dump found there to an
 * uploader whose end comes back as dumpSent. Both rely on m_dumpPath, which stays empty until a
 * folder is known to exist.
 */
#include "qbreakpad_handler.h"

#include "qbreakpad_http_uploader.h"
#include "signal_safe_writer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QSslConfiguration>

namespace {

// Inside the signal handler of a failing process: write(2) only.
bool OnMinidumpWritten(const char* dumpFolder, const char* id, void*, bool succeeded)
{
    crashdump::SignalSafeWriter(2)
        .Text(succeeded ? "Succeed to write minidump" : "Failed to write minidump")
        .Text(", dump path: ")
        .Text(dumpFolder)
        .Text("/")
        .Text(id)
        .Text("\n");
    return succeeded;
}

} // namespace

QBreakpadHandler* QBreakpadHandler::instance()
{
    // Once only, even when two threads ask first at the same time.
    static QBreakpadHandler* const handler = [] {
        auto* made = new QBreakpadHandler;
        if (QCoreApplication::instance()) {
            // The first caller may be on another thread; the slots and the uploaders' network
            // events belong on the application's.
            made->moveToThread(QCoreApplication::instance()->thread());
        }
        return made;
    }();
    return handler;
}

QBreakpadHandler::~QBreakpadHandler() = default;

void QBreakpadHandler::setDumpPath(const QString& path)
{
    QString folder = path;
    // With the program in /opt/app, "../dumps" becomes /opt/dumps.
    if (QDir::isRelativePath(folder)) {
        folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + folder);
    }
    QDir().mkpath(folder);
    if (!QDir(folder).exists()) {
        qDebug("Failed to set dump path which not exists: %s", folder.toLocal8Bit().constData());
        return;
    }
    // Stored only once the folder exists, so a failed call leaves the earlier path and handler in
    // force.
    m_dumpPath = folder;
    // One handler per process: the old one puts back its predecessors before the new one installs.
    m_exceptionHandler.reset();
    m_exceptionHandler =
        std::make_unique<crashdump::ExceptionHandler>(folder.toLocal8Bit().toStdString(), &OnMinidumpWritten, nullptr);
}

void QBreakpadHandler::setUploadUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty()) {
        return;
    }
    if (url.scheme() != QLatin1String("https")) {
        qWarning() << "crash dumps go over https only, address refused:" << url.scheme();
        return;
    }
    m_uploadUrl = url;
}

void QBreakpadHandler::sendDumps()
{
    if (m_dumpPath.isEmpty()) {
        return;
    }
    if (!m_uploadAllowed || m_uploadUrl.scheme() != QLatin1String("https")) {
        qDebug() << "crash dumps stay on this machine: no consent or no https address";
        return;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!m_caCertificates.isEmpty()) {
        // This replaces the default list rather than adding to it, so the system's CAs no longer
        // count.
        tls.setCaCertificates(m_caCertificates);
    }
    const QStringList names = QDir(m_dumpPath).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    for (const QString& name : names) {
        qDebug() << "Sending " << name;
        const QString path = m_dumpPath + QLatin1Char('/') + name;
        auto* uploader = new QBreakpadHttpUploader(m_uploadUrl, this);
        uploader->setSslConfiguration(tls);
        connect(uploader, &QBreakpadHttpUploader::finished, this, [this, uploader, path] {
            emit dumpSent(path, uploader->succeeded());
            // The uploader is still emitting at this point, so the event loop releases it later.
            uploader->deleteLater();
        });
        // False means the file did not open: finished will not come, so neither will dumpSent, and
        // the uploader is freed here.
        if (!uploader->uploadDump(path)) {
            delete uploader;
        }
    }
}
