/*
 * Carries a sign-in request through three steps: address caches are cleared on the calling thread,
 * the code is fetched and its picture saved on the task queue, and the main loop stores the path
 * and announces the uuid. The path is stored before the uuid goes out, so a listener that opens
 * the channel with that uuid finds the matching path once the connection is reported. Events of
 * the channel come back through AppModel and are passed on as this model's signals.
 */
#include "qrcode_model.h"

#include "app_model.h"

#include "core/log_message.h"
#include "core/task.h"
#include "model/api.h"
#include "platform/app_paths.h"
#include "qrcode_service.h"
#include "session_id.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <atomic>

namespace {

// Belongs to the process and not to a model, so a second QrcodeModel does not count as a first
// request again.
std::atomic<bool> g_firstRequest{true};

} // namespace

QrcodeModel::QrcodeModel()
    : m_delay([](std::function<void()> fn, int delayMs) { zr::RunOnMainLoopDelayed(std::move(fn), delayMs); })
{
    // Queued connections can carry ErrInfo only when the type is registered.
    qRegisterMetaType<ErrInfo>("ErrInfo");
}

QrcodeModel::~QrcodeModel() = default;

void QrcodeModel::Init(const std::shared_ptr<AppModel>& app)
{
    // Held weakly because the application model owns this object; a strong pointer would keep both
    // alive. app must not be null, since its signals are connected below.
    m_app = app;
    AppModel* source = app.get();
    connect(source, &AppModel::onQrConnected, this, [this] { emit onGetQrCodeFilePathSucc(m_filePath); });
    connect(source, &AppModel::onQrConnectFailed, this,
            [this](int32_t code, QString message) { emit onGetQrCodeFailed(ErrInfo{code, message}); });
    // Connected before the failure relay below, so directly connected listeners hear of the
    // disconnect first and of the failure second.
    connect(source, &AppModel::onQrDisConnected, this, &QrcodeModel::onQrDisConnected);
    // A code whose channel dropped (the server stopped) can no longer sign in: the page is told as
    // of a failure, rather than showing a dead code for good.
    connect(source, &AppModel::onQrDisConnected, this,
            [this] { emit onGetQrCodeFailed(ErrInfo{kQrChannelClosed, QStringLiteral("qr channel closed")}); });
    connect(source, &AppModel::onQrScan, this, &QrcodeModel::onQrScan);
    connect(source, &AppModel::onQrConfirm, this, &QrcodeModel::onQrConfirm);
}

bool QrcodeModel::TakeSwitchDns(bool switchDns)
{
    // The exchange runs on each call, so the first request uses up the flag whatever it passed.
    // Two calls with false give true, then false.
    return g_firstRequest.exchange(false) ? true : switchDns;
}

// The caches are cleared before the fetch is posted, so that the fetch does not start from old
// addresses. If the application model is gone, the stored DNS cache is still cleared and the fetch
// still runs.
void QrcodeModel::GetQrCode(bool switchDns)
{
    const bool flag = TakeSwitchDns(switchDns);
    if (const auto app = m_app.lock()) {
        if (const auto api = app->Api()) {
            api->ClearServerCache();
        }
    }
    zr_gen::Api::ClearDnsCacheStoreFile();
    auto self = shared_from_this();
    zr::PostTask([self, flag] { self->_fetchQrCode(flag); });
}

void QrcodeModel::ConnectQrCodeServer(const QString& uuid)
{
    zr::RunOnMainLoop([uuid = uuid.toStdString()] {
        if (const auto api = zr::GetApiInstance()) {
            api->ConnectQrCodeServer(uuid);
        }
    });
}

void QrcodeModel::_fetchQrCode(bool switchDns)
{
    // The switch has to come before the request below if that request is to use the new address.
    if (switchDns) {
        zr_gen::Api::SwitchDnsAddressIfNeed();
    }
    QString data;
    QString uuid;
    CServiceError error;
    auto self = shared_from_this();
    if (!QrcodeService().GetQrcodeData(data, uuid, error)) {
        // A failure is held back for 3000 ms, while a success is reported as soon as the main loop
        // runs. The captured self keeps the model alive through the wait.
        m_delay([self, error] { emit self->onGetQrCodeFailed(error); }, kFailureDelayMs);
        return;
    }
    const QString folder = GetQrcodeTmpDir();
    // Old pictures go before the new one is written: one saved 121 seconds ago is deleted, one
    // saved 90 seconds ago stays.
    RemoveOldQrCodeImg(folder, QDateTime::currentDateTime());
    const QString path = _saveQrCodeImg(data);
    // The path goes to the main thread with its own code, so that the one reported when a
    // channel connects is the latest saved.
    zr::RunOnMainLoop([self, uuid, path] {
        self->m_filePath = path;
        emit self->onGetQrCodeUuidSucc(uuid);
    });
}

void QrcodeModel::RemoveOldQrCodeImg(const QString& folder, const QDateTime& now)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return;
    }
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        // Linux keeps no creation time everywhere: the last change stands for it.
        if (entry.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0 &&
            entry.lastModified().msecsTo(now) > kPictureKeepMs) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

QString QrcodeModel::_saveQrCodeImg(const QString& base64)
{
    const QString folder = GetQrcodeTmpDir();
    // A new name for each picture keeps a fetch from overwriting one that may still be on show.
    const QString path = folder + QLatin1Char('/') + ClientUtils::CreateUuid() + QStringLiteral(".png");
    // Decoding first means that only a real PNG is written: other data gives a null image, whose
    // save fails.
    const QImage image = QImage::fromData(QByteArray::fromBase64(base64.toLocal8Bit()), "PNG");
    if (folder.isEmpty() || !image.save(path, "PNG")) {
        ZLOG_ERROR << "save qrcode png error";
    }
    return path;
}
