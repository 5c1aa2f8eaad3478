/*
 * Posts one crash dump as a multipart form and deletes it from disk once the server has accepted
 * it. uploadDump opens the file, builds the form and starts the request; the rest arrives as
 * signals of the reply, ending in onUploadFinished, which settles the result, clears m_reply and
 * emits finished. A non-null m_reply therefore marks an upload under way.
 */
#include "qbreakpad_http_uploader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QMetaEnum>

namespace {

QHttpPart FieldPart(const char* name, const QByteArray& value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(value);
    return part;
}

} // namespace

QBreakpadHttpUploader::QBreakpadHttpUploader(const QUrl& url, QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_request(url)
{
}

QBreakpadHttpUploader::~QBreakpadHttpUploader()
{
    if (m_reply) {
        qWarning() << "m_reply is not NULL";
        m_reply->deleteLater();
    }
}

void QBreakpadHttpUploader::setSslConfiguration(const QSslConfiguration& configuration)
{
    // The request is handed over when uploadDump posts it, so this has to be called before.
    m_request.setSslConfiguration(configuration);
}

bool QBreakpadHttpUploader::uploadDump(const QString& abs_file_path)
{
    auto file = std::make_unique<QFile>(abs_file_path);
    // Nothing has been sent yet: the caller gets false and no finished signal.
    if (!file->open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray name = QCoreApplication::applicationName().toLatin1();
    const QByteArray version = QCoreApplication::applicationVersion().toLatin1();

    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(FieldPart("prod", name));
    form->append(FieldPart("ver", version));
    QHttpPart dump;
    dump.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"upload_file_minidump\"; filename=\"%1\"")
                       .arg(QFileInfo(abs_file_path).fileName()));
    dump.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    m_file = file.release();
    // setBodyDevice does not take ownership, and the file is read while the upload runs, so it has
    // to live as long as the form.
    m_file->setParent(form);
    dump.setBodyDevice(m_file);
    form->append(dump);
    m_path = abs_file_path;

    m_request.setHeader(QNetworkRequest::UserAgentHeader, name + '/' + version);
    m_reply = m_manager->post(m_request, form);
    // The form has to outlast the transfer; as the reply's child it goes, with the file, when the
    // reply does.
    form->setParent(m_reply);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &QBreakpadHttpUploader::onUploadProgress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &QBreakpadHttpUploader::onError);
    connect(m_reply, &QNetworkReply::finished, this, &QBreakpadHttpUploader::onUploadFinished);
    return true;
}

void QBreakpadHttpUploader::onUploadProgress(qint64 sent, qint64 total)
{
    qDebug("upload progress: %lld/%lld", static_cast<long long>(sent), static_cast<long long>(total));
}

void QBreakpadHttpUploader::onError(QNetworkReply::NetworkError err)
{
    // Only logs: finished follows an error as well, and the result is settled there.
    qDebug() << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(err);
}

void QBreakpadHttpUploader::onUploadFinished()
{
    if (!m_reply) {
        return;
    }
    const QString answer = QString::fromUtf8(m_reply->readAll());
    qDebug() << "Upload finished";
    qDebug() << "Answer: " << answer;
    // HTTP statuses such as 404 or 500 count as errors here too; the dump then stays on disk for a
    // later sendDumps.
    if (m_reply->error() != QNetworkReply::NoError) {
        qWarning("Upload error: %d - %s", static_cast<int>(m_reply->error()), qPrintable(m_reply->errorString()));
    } else {
        qDebug() << "Upload to " << m_request.url().toString() << " success!";
        m_file->close();
        // Set before finished is emitted, because the receiver reads succeeded() there.
        m_succeeded = true;
        if (!QFile::remove(m_path)) {
            qWarning() << "cannot delete the sent dump" << m_path;
        }
    }
    // The file belongs to the form, which goes with the reply.
    m_file = nullptr;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    emit finished(answer);
    reply->close();
    reply->deleteLater();
}
