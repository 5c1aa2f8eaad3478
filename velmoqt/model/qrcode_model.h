#pragma once

// QR-code sign-in: fetches a new QR code from the enterprise server (on the core library's task
// queue), saves its picture under the QR folder for the login page, opens the core library's QR
// channel for its uuid and relays the channel's events. Main thread, except the fetch task.
// Owned by AppModel.

#include "err_info.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AppModel;

class QrcodeModel final : public QObject, public std::enable_shared_from_this<QrcodeModel> {
    Q_OBJECT

public:
    QrcodeModel();
    ~QrcodeModel() override;

    // Once, by the application model whose QR signals the model relays.
    void Init(const std::shared_ptr<AppModel>& app);
    // Fetches a new code; the first call of the process lets the core library switch its DNS
    // address whatever switchDns says.
    void GetQrCode(bool switchDns);
    void ConnectQrCodeServer(const QString& uuid);

    // The flag the fetch uses: true for the process's first request, else switchDns.
    static bool TakeSwitchDns(bool switchDns);
    // Deletes the "png" files (any case; not folders or links) of folder changed more than
    // 120000 ms before now.
    static void RemoveOldQrCodeImg(const QString& folder, const QDateTime& now);
    // Runs fn after delayMs on the main thread; tests replace it to see the failure delay.
    using Delay = std::function<void(std::function<void()> fn, int delayMs)>;
    // own: a timer when empty; tests step it
    void SetDelayForTest(Delay delay) { m_delay = std::move(delay); }

    static constexpr int kFailureDelayMs = 3000;
    // The failure a dropped channel reports (onGetQrCodeFailed): a network failure's code.
    static constexpr int kQrChannelClosed = -2;
    static constexpr qint64 kPictureKeepMs = 120000;

signals:
    // A code could not be fetched, its channel not opened, or its channel dropped.
    void onGetQrCodeFailed(ErrInfo errInfo);
    void onGetQrCodeUuidSucc(QString qrUuid);
    // The path of the picture of the latest code, once its channel connected.
    void onGetQrCodeFilePathSucc(QString filePath);
    void onQrDisConnected();
    void onQrScan(int32_t buin, qint64 gid, QString chsName, int32_t gender);
    void onQrConfirm(int32_t action);
    void onGetQrcodeSucc(QString);

private:
    // On the task queue.
    void _fetchQrCode(bool switchDns);
    // The path written, or empty when the picture could not be saved.
    static QString _saveQrCodeImg(const QString& base64);

    std::weak_ptr<AppModel> m_app;
    QString m_filePath; // main thread only: set when a fetch's result arrives there
    Delay m_delay;
};
