// CWorkspaceService: the remote-assistance signalling server and its relay credentials.

#include "workspace_service.h"

#include "client_utils/untrusted_json.h"
#include "client_cipher_http.h"
#include "service_context.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "qaesencryption.h"
#include "zr_gen/api.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

// The number of characters moved at each end of the text, counted in Base64 characters, not in
// decoded bytes, so the move must be undone before decoding.
constexpr int kRotation = 4;
constexpr int kKeyBytes = 32;
constexpr int kIvBytes = 16;

// The server moves the last characters of its Base64 texts to the front; this undoes it.
QString Unrotate(const QString& text)
{
    // "abcdefghWXYZ" arrives as "WXYZabcdefgh" and is put back here. A text of four characters or
    // fewer, the empty one included, comes back unchanged.
    return text.mid(kRotation) + text.left(kRotation);
}

QString Base64Of(const QString& value)
{
    // Base64 of the UTF-8 bytes holds neither blanks nor line breaks, so each value stays one
    // item. An empty value gives an empty item.
    return QString::fromLatin1(value.toUtf8().toBase64());
}

} // namespace

QString CWorkspaceService::SignalServerAuthority(const QString& fullUrl)
{
    QString authority =
        QUrl(fullUrl).toString(QUrl::RemoveScheme | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // With the scheme removed, QUrl still writes the two slashes in front of the host.
    if (authority.startsWith(QLatin1String("//"))) {
        authority.remove(0, 2);
    }
    return authority;
}

QByteArray CWorkspaceService::SignalKeyOfId(const QString& id)
{
    const QByteArray key = QByteArray::fromBase64(Unrotate(id).toLatin1());
    // fromBase64 skips characters it does not know instead of failing, so a damaged or missing id
    // shows up only as a wrong length. The log gets the size, never the key.
    if (key.size() != kKeyBytes) {
        ZLOG_ERROR << "signal server key refused: " << key.size() << " bytes";
        return {};
    }
    return key;
}

bool CWorkspaceService::DecryptSignalData(const QString& data, const QByteArray& key, QJsonDocument& plainDocument)
{
    const QByteArray cipherText = QByteArray::fromBase64(Unrotate(data).toLatin1());
    // The initialisation vector is the first 16 bytes of the key itself, so the key must have
    // passed the length check of SignalKeyOfId.
    const QByteArray plain = QAESEncryption::RemovePadding(QAESEncryption::Decrypt(
        QAESEncryption::AES_256, QAESEncryption::CBC, cipherText, key, key.left(kIvBytes)));
    if (plain.isEmpty()) {
        return false;
    }
    // True means only that bytes came out; whether they form a JSON object is for the caller to
    // check.
    plainDocument = ClientUtils::ParseUntrustedJson(plain);
    return true;
}

bool CWorkspaceService::GetSignalServerInfo(QStringList& arguments, QStringList& secretArguments)
{
    const auto context = GetServiceContext();
    const auto api = context ? context->Api() : nullptr;
    if (!api) {
        return false;
    }
    // No request is made to this path here: it serves to obtain the full URL, of which only the
    // authority is kept.
    const QString uri = QStringLiteral("/v3/api/zrdns/server.list?buin=%1&server=rasignal").arg(context->GetBuin());
    const QString authority = SignalServerAuthority(QString::fromStdString(api->GetFullUrl(uri.toStdString())));

    const CCipherHttpRsp keyReply = CCipherHttp::Post(QStringLiteral("/v3/api/rasignal/dec.key"), {}, false);
    if (!keyReply.IsSuccess()) {
        return false;
    }
    const QString id = keyReply.json.value(QLatin1String("id")).toString();
    // Handed out at run time and never stored.
    const QByteArray key = SignalKeyOfId(id);
    if (key.isEmpty()) {
        return false;
    }
    // The second request depends on the first: the id goes back exactly as received, still
    // rotated, while the key derived from it opens the answer.
    const CCipherHttpRsp infoReply =
        CCipherHttp::Post(QStringLiteral("/v3/api/rasignal/server.info"), {{QStringLiteral("id"), id}}, false);
    if (!infoReply.IsSuccess()) {
        return false;
    }
    QJsonDocument plain;
    if (!DecryptSignalData(infoReply.json.value(QLatin1String("data")).toString(), key, plain)) {
        ZLOG_ERROR << "signal server data do not decipher";
        return false;
    }
    // Counts as success with both lists untouched, so true alone does not promise any arguments.
    if (!plain.isObject()) {
        return true;
    }
    const QJsonObject relay = plain.object();
    // A missing field reads as an empty text, which keeps every option paired with a value.
    const auto text = [&relay](const char* name) { return relay.value(QLatin1String(name)).toString(); };
    arguments << QStringLiteral("--rasignalServerAddr") << Base64Of(authority) << QStringLiteral("--turnServerAddr")
              << Base64Of(text("turnServerAddr")) << QStringLiteral("--stunServerAddr")
              << Base64Of(text("stunServerAddr")) << QStringLiteral("--turnAccount") << Base64Of(text("turnAccount"));
    secretArguments << QStringLiteral("--turnPassword") << Base64Of(text("turnPassword"));
    return true;
}
