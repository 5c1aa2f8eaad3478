#pragma once

// Posts one crash dump as a multipart form: "prod" (the application name), "ver" (its version)
// and "upload_file_minidump" (the file, application/octet-stream), with the User-Agent
// "<name>/<version>". The dump file is deleted once the server accepted it. One upload per
// object. Main thread (the thread that owns it).

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

class QBreakpadHttpUploader final : public QObject {
    Q_OBJECT

public:
    explicit QBreakpadHttpUploader(const QUrl& url, QObject* parent = nullptr);
    ~QBreakpadHttpUploader() override;

    // The TLS settings of the upload (the trusted CAs); set before uploadDump.
    void setSslConfiguration(const QSslConfiguration& configuration);
    // After finished: whether the server accepted the dump.
    [[nodiscard]] bool succeeded() const { return m_succeeded; }

signals:
    // The server's answer body, after success or failure.
    void finished(QString answer);

public slots:
    // False, and nothing sent (finished never comes), when the file cannot be opened.
    bool uploadDump(const QString& abs_file_path);

private slots:
    void onUploadProgress(qint64 sent, qint64 total);
    void onError(QNetworkReply::NetworkError err);
    void onUploadFinished();

private:
    QNetworkAccessManager* m_manager;
    QNetworkRequest m_request;
    QPointer<QNetworkReply> m_reply;
    QFile* m_file = nullptr;
    QString m_path;
    bool m_succeeded = false;
};
