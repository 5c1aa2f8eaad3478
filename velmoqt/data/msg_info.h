#pragma once

#include "content_segments.h"
#include "msg_type.h"
#include "record_text.h"
#include "user_info.h"

#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

struct AtGidToName {
    qint64 atGid = 0;
    QString atName; // as shown after "@"
};

// The local facts of the file or picture a message carries (the columns of the file table).
struct LocalFileInfo {
    bool hasDown = false;
    bool isFolder = false;
    int32_t imgWidth = 0;
    int32_t imgHeight = 0;
    int32_t fileState = kFileNone; // E_FILE_STATE, owned by the file model
    int32_t time = 0; // seconds of a voice or video message
    int32_t hash = 0;
    int32_t compress = 2; // 0 for files of kLargeFileSize and more
    double msgId = 0.0;
    QString sessionId;
    QString fileId;
    QString filePath;
    QString folderPath;
    QString fileName;
    qint64 fileSize = 0;
    QString reqId;
};

// The untranslated rendering of a message's content.
struct PlainContentInfo {
    QString text;
    UISegmentList segments;
};

// Why a message's content could not be shown as what it claims to be. The record then keeps the
// content text exactly as received and shows a placeholder run and summary in its place.
enum class ContentError : int32_t {
    None = 0,
    NotJson = 1, // the content is not a JSON object
    UnknownType = 2, // a message kind this client does not know
    MissingFields = 3, // the fields that make up the kind are absent
    TooLarge = 4, // the server's reply for this one message was over the reply size cap
};

// One chat message as every layer sees it: built from server JSON, a database row or what the
// user composed; copied freely between threads (segments are shared between copies, never
// changed after decoding). Not synchronised: each thread works on its own copy.
class CMsgInfo final {
public:
    // Fills the record from one message object of a server reply, then decodes the content.
    // Members the object does not carry (sender name and the like) are left as they are.
    void ParseFromJson(const QJsonObject& object);
    // Decodes `content` once: segments, summary and file facts, then rewrites `content` as
    // compact JSON with sorted keys. Clear the flag (and `text`, `segments`) to decode again.
    void ParseContent();
    void SetContentParsed(bool parsed) { contentParsed = parsed; }
    // Copies the file or picture facts of `content` into `fileInfo`.
    void InitFileInfoFromContent();
    // The form in which send requests carry the content: Base64 of its UTF-8 bytes.
    [[nodiscard]] QString GetBase64Content() const;
    // The unpacked folder of a folder message while it exists, else the file path.
    [[nodiscard]] QString GetLocalFilePath() const;
    // Local "yyyy/MM/dd hh:mm" of the send time, milliseconds dropped.
    [[nodiscard]] QString GetSendTimeStr() const;
    [[nodiscard]] bool HasImage() const { return hasImage; }
    void SetHasImage(bool has) { hasImage = has; }
    // The one-line summary; other layers call it the content string.
    [[nodiscard]] const QString& ContentString() const { return text; }
    [[nodiscard]] bool IsContentValid() const { return contentError == ContentError::None; }
    // The content JSON as an object, read by the untrusted-content parser (the one every view uses);
    // empty when decoding refused the content as not JSON, which is then not read again.
    [[nodiscard]] QJsonObject ContentObject() const;

    // Content of an operation notice (a poke): texts are zh-cn, zh-hk, en-us, ja for every reader,
    // then the same four for the user gid. Fewer than eight texts give an empty string.
    static QString BuildOptNoticeContent(qint64 gid, int32_t optType, const std::vector<QString>& texts);
    // The row shown for a message the server could not send whole: its id and a "too large" text,
    // never stored, so that a later opening asks for it again.
    static CMsgInfo TooLargePlaceholder(const QString& sessionId, qint64 msgId);

    // Decoding steps (see ParseContent); content may gain keys.
    void BuildSegments(QJsonObject& content, UISegmentList& segments, bool untranslated);
    void ParseRichText(const QJsonObject& content, QString& summary, UISegmentList& segments, bool mentionForm,
        bool untranslated);

    QString reqId; // request id (GUID) of a message made on this client
    QString sessionId = kEmptyText;
    qint64 parentMsgId = -1; // an unsent message is shown after this server message id
    double msgId = 0.0; // 0 until the server gave an id; local ids may be fractional
    qint64 subMsgId = 0; // position inside a forwarded chat record, from 1
    qint64 sender = 0;
    CUserInfo senderInfo;
    QString searchStr = kEmptyText;
    QString content; // content JSON text
    bool adminRevoke = false;
    bool isMyselfAdmin = false;
    int32_t msgType = kMsgTypeNone;
    qint64 sendTime = 0; // ms since 1970-01-01 UTC
    int32_t sendState = 1; // 1 being sent, 2 failed
    QString failReason; // the server's words when it refused the send; kept with the unsent row
    bool isDelete = false;
    QString entLogoFilePath;
    QString receipt = kEmptyText; // "-" once a receipt object came from the server
    int32_t readState = 0; // of voice, pop-up and SMS kinds; 0 unread
    QString senderName;
    QString senderAccount;
    QString senderAvatar = kEmptyText;
    QString text; // the one-line summary ("contentString")
    UISegmentList segments;
    int32_t sessType = -1; // type of the message's session, copied before sending
    LocalFileInfo fileInfo;
    PlainContentInfo plainInfo;
    QMap<qint64, bool> receiptMap; // member gid -> has read
    bool notifySelf = false;
    std::vector<AtGidToName> atGidToName;
    bool contentParsed = false;
    bool hasImage = false;
    ContentError contentError = ContentError::None;

private:
    void _appendPlaceholder(QString& summary, UISegmentList& segments, bool untranslated) const;
    bool _parseImageInfo(const QJsonObject& object);
    // contentIsOwn: content was parsed from `content`, so the file facts can be read from it.
    void _buildSegments(QJsonObject& content, UISegmentList& segments, bool untranslated, bool contentIsOwn);
    void _decodeFile(QJsonObject& content, QString& summary, UISegmentList& segments, bool isFolder,
        bool untranslated, QJsonObject& received);
    void _decodeChatRecord(const QJsonObject& content, QString& summary, UISegmentList& segments, bool untranslated);
    void _decodeOptNotice(const QJsonObject& content, QString& summary, UISegmentList& segments);
    void _decodeLinkCard(const QJsonObject& content, QString& summary, UISegmentList& segments);
    void _decodeEntMail(QJsonObject& content, QString& summary, UISegmentList& segments);
    void _initFileInfo(const QJsonObject& content);
};

using CMsgInfoList = std::vector<CMsgInfo>;

Q_DECLARE_METATYPE(CMsgInfo)
Q_DECLARE_METATYPE(CMsgInfoList)
