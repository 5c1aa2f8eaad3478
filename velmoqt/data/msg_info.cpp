/*
 * Fills a message record from one server object and derives the forms other layers ask for: the
 * Base64 text of a send request, the path to open, the send time as text, and the content of a
 * notice. ParseFromJson sets the envelope fields first and decodes the content last, because the
 * decoding reads the ids. The getters compute from the current fields at each call.
 */
#include "msg_info.h"

#include "compact_json.h"
#include "json_read.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>

// Meant for a fresh record: with contentParsed already set the new content would stay undecoded,
// and receiptMap is added to, not cleared.
void CMsgInfo::ParseFromJson(const QJsonObject& object)
{
    sessionId = JsonRaw(object.value(QLatin1String("sessionId")));
    msgId = JsonToMsgId(object.value(QLatin1String("msgId")));
    sender = JsonToInt64(object.value(QLatin1String("sender")));
    sendTime = JsonToInt64(object.value(QLatin1String("sendTime")));
    content = QString::fromUtf8(QByteArray::fromBase64(JsonRaw(object.value(QLatin1String("content"))).toLatin1()));
    isDelete = false;
    const auto receiptIt = object.constFind(QLatin1String("receipt"));
    if (receiptIt != object.constEnd()) {
        const QJsonObject receipts = receiptIt->toObject();
        for (auto it = receipts.constBegin(); it != receipts.constEnd(); ++it) {
            bool ok = false;
            // A key that is not a decimal number is skipped instead of being stored as member 0.
            const qint64 gid = it.key().toLongLong(&ok, 10);
            if (ok) {
                receiptMap.insert(gid, it.value().toBool());
            }
        }
        receipt = QStringLiteral("-");
    }
    ParseContent();
}

QString CMsgInfo::GetBase64Content() const
{
    return QString::fromLatin1(content.toUtf8().toBase64());
}

QString CMsgInfo::GetLocalFilePath() const
{
    if (fileInfo.isFolder && !fileInfo.folderPath.isEmpty() && QFileInfo::exists(fileInfo.folderPath)) {
        return fileInfo.folderPath;
    }
    return fileInfo.filePath;
}

QString CMsgInfo::GetSendTimeStr() const
{
    return QDateTime::fromSecsSinceEpoch(sendTime / 1000).toString(QStringLiteral("yyyy/MM/dd hh:mm"));
}

QString CMsgInfo::BuildOptNoticeContent(qint64 gid, int32_t optType, const std::vector<QString>& texts)
{
    if (texts.size() < 8) {
        return QString();
    }
    const auto runs = [](const QString& text) {
        return QJsonArray{QJsonObject{{QStringLiteral("txt"), text}}};
    };
    QJsonObject object;
    object.insert(QStringLiteral("msgType"), kMsgTypeOptNotice);
    object.insert(QStringLiteral("optType"), optType);
    object.insert(QStringLiteral("en-us"), runs(texts[2]));
    object.insert(QStringLiteral("zh-cn"), runs(texts[0]));
    object.insert(QStringLiteral("zh-hk"), runs(texts[1]));
    object.insert(QStringLiteral("ja"), runs(texts[3]));
    // The "gids" object must come first: _decodeOptNotice applies a gid list to the entries that
    // follow it.
    object.insert(QStringLiteral("others"),
        QJsonArray{
            QJsonObject{{QStringLiteral("gids"), QJsonArray{QJsonValue(gid)}}},
            QJsonObject{{QStringLiteral("en-us"), runs(texts[6])}},
            QJsonObject{{QStringLiteral("zh-cn"), runs(texts[4])}},
            QJsonObject{{QStringLiteral("zh-hk"), runs(texts[5])}},
            QJsonObject{{QStringLiteral("ja"), runs(texts[7])}},
        });
    return ToCompactJson(object);
}
