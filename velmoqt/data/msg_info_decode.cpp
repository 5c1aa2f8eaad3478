// Content decoding of CMsgInfo: content JSON -> segments, summary and local file facts.
#include "msg_info.h"

#include "client_utils/untrusted_json.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "compact_json.h"
#include "core/log_message.h"
#include "json_read.h"
#include "record_context.h"
#include "sys_face_table.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <vector>

namespace {

// Content may nest messages inside messages; peers choose the depth, so it is capped.
constexpr int kMaxNestDepth = 4;
// Counted per thread, so messages decoded at the same time on other threads do not use up each
// other's depth.
thread_local int t_nestDepth = 0;

// Holds one nesting level for the scope it lives in, so an early return gives the level back too.
// Not copyable, since a copy would count down twice for one count up.
class NestGuard final {
public:
    NestGuard() { ++t_nestDepth; }
    ~NestGuard() { --t_nestDepth; }
    NestGuard(const NestGuard&) = delete;
    NestGuard& operator=(const NestGuard&) = delete;
    // Asked before a guard is made. With a cap of 4, depths 0 to 3 may still go one level down, so
    // an outer message can hold four levels of inner ones.
    static bool Full() { return t_nestDepth >= kMaxNestDepth; }
};

// The untranslated form is the source text itself, so the same literal serves as the lookup key in
// the "QObject" context and as the plain wording.
QString Tr(const char* text, bool untranslated)
{
    return untranslated ? QString::fromUtf8(text) : QCoreApplication::translate("QObject", text);
}

using ClientUtils::OutsideField;

// The string reader of content: every string the sender chose passes the cleaner of outside text,
// as one bounded line unless the field says otherwise.
QString Text(const QJsonObject& object, const char* key, OutsideField field = OutsideField::Line)
{
    return JsonText(object.value(QLatin1String(key)), field);
}

// File names have a cleaning rule of their own; names that are shown or kept in fileInfo go
// through here so that both agree.
QString FileName(const QJsonObject& object, const char* key)
{
    return Text(object, key, OutsideField::FileName);
}

// An id, address or payload parsed again, kept exactly as sent.
QString Raw(const QJsonObject& object, const char* key)
{
    return JsonRaw(object.value(QLatin1String(key)));
}

// Fractions are cut, not rounded: 640.7 and "640.7" both give 640. A value that is not a number
// gives 0.
int TruncInt(const QJsonValue& value)
{
    return static_cast<int>(JsonTruncToInt64(value));
}

// Cuts at the first ".zip", not the last, and is case-sensitive: "docs.zip" gives "docs" and
// "a.zip.zip" gives "a". A name without it comes back whole.
QString BeforeFirstZip(const QString& name)
{
    const int at = name.indexOf(QLatin1String(".zip"));
    return at < 0 ? name : name.left(at);
}

// An absent key reads as an undefined value, which is not an array, so absent, wrongly typed and
// empty all give false.
bool IsNonEmptyArray(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isArray() && !value.toArray().isEmpty();
}

// Needs no checks by the caller: a missing or empty "text" array gives an undefined element, which
// turns into an empty object.
QJsonObject FirstTextObject(const QJsonObject& content)
{
    return content.value(QLatin1String("text")).toArray().at(0).toObject();
}

// Online documents arrive with their facts under "operationInfo" of the first "text" object or
// directly in it; both layouts are read.
QJsonObject OnlineDocObject(const QJsonObject& content)
{
    const QJsonObject first = FirstTextObject(content);
    const QJsonValue info = first.value(QLatin1String("operationInfo"));
    return info.isObject() ? info.toObject() : first;
}

// A file's id: "fileId" in some layouts, "id" in others (the packer writes "id").
QString FileIdOf(const QJsonObject& object)
{
    const QString fileId = Raw(object, "fileId");
    return fileId.isEmpty() ? Raw(object, "id") : fileId;
}

std::shared_ptr<UITxtSegment> TextRun(const QString& text)
{
    auto run = std::make_shared<UITxtSegment>();
    run->text = text;
    return run;
}

// A picture object {"id", "name", "width", "height", "size", "isGif"}; width and height may be
// fractional.
std::shared_ptr<UIImageSegment> ImageSegment(const QJsonObject& img)
{
    auto image = std::make_shared<UIImageSegment>();
    image->id = Raw(img, "id");
    image->name = FileName(img, "name");
    image->width = TruncInt(img.value(QLatin1String("width")));
    image->height = TruncInt(img.value(QLatin1String("height")));
    image->size = JsonTruncToInt64(img.value(QLatin1String("size")));
    image->isGif = img.value(QLatin1String("isGif")).toInt();
    return image;
}

// Lower case because the language keys of notices are written that way, as in
// BuildOptNoticeContent ("zh-cn", "en-us").
QString LangKey(const IRecordContext& context)
{
    return context.LangCode().toLower();
}

// text without every occurrence of needle, taken from the left without overlaps (as
// QString::remove does), in one walk over both (the library's search can cost their product).
// False when needle does not occur or is empty.
bool RemoveOccurrences(QString& text, const QString& needle)
{
    const int m = needle.size();
    if (m == 0 || m > text.size()) {
        return false;
    }
    // border[i] is the length of the longest proper prefix of needle that also ends at position i:
    // "abab" gives 0, 0, 1, 2. After a mismatch it tells how much of the match survives, so the
    // walk over text never steps back.
    std::vector<int> border(static_cast<size_t>(m), 0);
    for (int i = 1, k = 0; i < m; ++i) {
        while (k > 0 && needle.at(i) != needle.at(k)) {
            k = border[static_cast<size_t>(k - 1)];
        }
        if (needle.at(i) == needle.at(k)) {
            ++k;
        }
        border[static_cast<size_t>(i)] = k;
    }
    QString kept;
    int copiedTo = 0;
    bool found = false;
    // k is the number of needle characters matched up to and including position i. It is below m
    // at the top of each round, because a full match resets it, so needle.at(k) stays in range.
    for (int i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && text.at(i) != needle.at(k)) {
            k = border[static_cast<size_t>(k - 1)];
        }
        if (text.at(i) == needle.at(k)) {
            ++k;
        }
        if (k == m) {
            if (!found) {
                kept.reserve(text.size() - m);
                found = true;
            }
            // Copies what lies between the previous match and this one. With text "xabab" and
            // needle "ab" the first match ends at i = 2, so 2 + 1 - 2 - 0 = 1 character, "x", is
            // kept; the second match at i = 4 adds 0.
            kept.append(text.constData() + copiedTo, i + 1 - m - copiedTo);
            copiedTo = i + 1;
            // Starting over from 0 and not from the border is what rules out overlaps: "aaa"
            // without "aa" leaves "a".
            k = 0;
        }
    }
    // The tail after the last match is still to be copied. Without a match text is left untouched
    // and nothing was allocated for the copy.
    if (found) {
        kept.append(text.constData() + copiedTo, text.size() - copiedTo);
        text = kept;
    }
    return found;
}

} // namespace

void CMsgInfo::ParseContent()
{
    if (contentParsed) {
        return;
    }
    // Set before the work, so a content that fails is not tried again and its placeholder is not
    // appended twice.
    contentParsed = true;
    QJsonParseError error{};
    QJsonDocument document = ClientUtils::ParseUntrustedJson(content.toUtf8(), &error);
    if (!document.isObject()) {
        // This path ends before the file facts are read: there is no object to read them from, and
        // fileInfo keeps what it had.
        contentError = ContentError::NotJson;
        ZLOG_WARNING << "content is not a JSON object, sessionId:" << sessionId.toStdString()
                     << " msgId:" << static_cast<qint64>(msgId) << " msgType:" << msgType
                     << " error:" << error.errorString().toStdString();
        _appendPlaceholder(text, segments, false);
        return;
    }
    QJsonObject object = document.object();
    document = QJsonDocument(); // the object is changed below; sharing would copy it
    // Passes the member text and segments as targets; both are appended to, which is why a second
    // decoding needs them cleared first.
    _buildSegments(object, segments, false, true);
    // A content that did not decode stays exactly as received.
    if (contentError == ContentError::None) {
        // The object may have gained keys while decoding, such as the type, compression and size
        // of a file about to be sent, so the rewritten text is also what a send request then
        // carries.
        content = ToCompactJson(object, content.size());
    }
}

QJsonObject CMsgInfo::ContentObject() const
{
    if (contentError == ContentError::NotJson) {
        return {};
    }
    // Parses the text anew at each call, so a caller that needs several fields should hold on to
    // the object.
    return ClientUtils::ParseUntrustedJson(content.toUtf8()).object();
}

CMsgInfo CMsgInfo::TooLargePlaceholder(const QString& sessionId, qint64 msgId)
{
    CMsgInfo msg;
    msg.sessionId = sessionId;
    msg.msgId = static_cast<double>(msgId);
    msg.msgType = kMsgTypeText;
    // Marked as decoded because the record has no content: ParseContent would otherwise find no
    // JSON object and add the unknown-message placeholder after this text.
    msg.contentParsed = true;
    msg.contentError = ContentError::TooLarge;
    msg.text = Tr("[This message is too large to show]", false);
    msg.segments.push_back(TextRun(msg.text));
    return msg;
}

// Appends one run and the same words to the summary; what the two already hold stays in front.
void CMsgInfo::_appendPlaceholder(QString& summary, UISegmentList& list, bool untranslated) const
{
    const QString placeholder = Tr("[Unknown Message! Please update client to view]", untranslated);
    list.push_back(TextRun(placeholder));
    summary += placeholder;
}

// The object given may differ from the member content, so the file facts are read from the
// member's own text afterwards instead of from this object.
void CMsgInfo::BuildSegments(QJsonObject& content, UISegmentList& list, bool untranslated)
{
    _buildSegments(content, list, untranslated, false);
}

// Settles the message type, lets the type's case fill the list and a local summary, replaces an
// empty result by the placeholder, then adds the summary to text or plainInfo.text and reads the
// file facts. The order matters: the facts are chosen by msgType, which the file case may still
// change. The list and the summary target are appended to, so the caller clears them for a fresh
// result.
void CMsgInfo::_buildSegments(QJsonObject& content, UISegmentList& list, bool untranslated, bool contentIsOwn)
{
    QString summary;
    // A type already set on the record wins over the one in the content; the content is asked only
    // while the record has none.
    if (msgType == kMsgTypeNone && content.contains(QLatin1String("msgType"))) {
        msgType = content.value(QLatin1String("msgType")).toInt();
    }
    const bool isFolder = content.value(QLatin1String("isFolder")).toBool();
    // The list may hold segments from before, so only its growth shows whether this content
    // produced something.
    const size_t segmentsBefore = list.size();
    bool missingFields = false;
    // The file facts are those of the content as received; only an unsent file's decoding changes
    // what they read, and it keeps the content as it was.
    QJsonObject received;

    switch (msgType) {
    case kMsgTypeText:
    case kMsgTypeTextImage:
        ParseRichText(content, summary, list, false, untranslated);
        break;
    case kMsgTypeAtReferenceOld:
    case kMsgTypeRichText: {
        ParseRichText(content, summary, list, true, untranslated);
        // Gathers the mentioned ids and, from the runs, the mentioned names. The segment is added
        // even when both sets are empty, so views can meet one that mentions nobody.
        auto at = std::make_shared<UIAtSegment>();
        for (const QJsonValue& gid : JsonArray(content.value(QLatin1String("atUser")))) {
            at->gids.insert(JsonToInt64(gid));
        }
        for (const QJsonValue& run : JsonArray(content.value(QLatin1String("text")))) {
            const QJsonValue names = run.toObject().value(QLatin1String("atList"));
            if (names.isArray()) {
                for (const QJsonValue& name : JsonArray(names)) {
                    at->names.insert(JsonText(name));
                }
            }
        }
        list.push_back(at);
        const QJsonValue referenceValue = content.value(QLatin1String("reference"));
        if (!referenceValue.isUndefined() && !referenceValue.isNull()) {
            const QJsonObject reference = referenceValue.toObject();
            // The quoted message is decoded into the quote's own text and segments, so its words
            // stay out of this message's summary. The quote goes to the front of the list, before
            // the runs of the answer.
            auto quote = std::make_shared<UIReferenceSegment>();
            quote->senderName = Text(reference, "senderName");
            quote->time = JsonToInt64(reference.value(QLatin1String("time")));
            quote->sender = JsonToInt64(reference.value(QLatin1String("sender")));
            quote->msgId = JsonToMsgId(reference.value(QLatin1String("msgId")));
            quote->sessionId = Raw(reference, "sessionId");
            ParseRichText(reference, quote->text, quote->segments, true, untranslated);
            list.insert(list.begin(), quote);
        }
        break;
    }
    case kMsgTypeFile:
    case kMsgTypeFileAlt:
    case kMsgTypeLargeFile:
        _decodeFile(content, summary, list, isFolder, untranslated, received);
        break;
    case kMsgTypeVoice:
        // Voice, video and calls add no segment; the non-empty summary is what keeps them from
        // being taken for a content without its fields.
        summary = Tr("[Voice]", untranslated);
        break;
    case kMsgTypeVideo:
        summary = Tr("[Video]", untranslated);
        break;
    case kMsgTypeCall:
        summary = Tr("[Voice/video call]", untranslated);
        break;
    case kMsgTypeBroadcast:
    case kMsgTypeSystem:
        // Called for the segments: the summary it gathers is overwritten by the title just below.
        ParseRichText(content, summary, list, false, untranslated);
        // Read through the writing operator, as always: the rewritten content keeps a null title.
        summary = JsonText(content[QLatin1String("title")]);
        break;
    case kMsgTypeSms:
        // Only the summary is built for this kind; the list gets no segments.
        for (const QJsonValue& run : JsonArray(content.value(QLatin1String("text")))) {
            summary += JsonText(run.toObject().value(QLatin1String("txt")), OutsideField::Body);
        }
        break;
    case kMsgTypeChatRecord:
        _decodeChatRecord(content, summary, list, untranslated);
        break;
    case kMsgTypeContentText: {
        const QJsonObject textObject = content.value(QLatin1String("text")).toObject();
        std::vector<SysFaceTextPiece> pieces;
        SplitSysFaceText(Text(textObject, "content", OutsideField::Body), pieces);
        for (const SysFaceTextPiece& piece : pieces) {
            // A piece of kind 2 holds a face code; other pieces are literal text and go into the
            // list and the summary unchanged.
            if (piece.kind == 2) {
                auto face = std::make_shared<UISysFaceSegment>();
                face->code = piece.text;
                list.push_back(face);
                summary += untranslated ? QStringLiteral("[Sticker]") : GetSysFaceText(piece.text);
            } else {
                list.push_back(TextRun(piece.text));
                summary += piece.text;
            }
        }
        break;
    }
    case kMsgTypeImage: {
        if (!content.contains(QLatin1String("img"))) {
            missingFields = true;
            break;
        }
        const QJsonObject img = content.value(QLatin1String("img")).toObject();
        auto image = ImageSegment(img);
        list.push_back(image);
        // The size has to be taken here: the later pass in _parseImageInfo sets the id, name,
        // width and height but not the size.
        fileInfo.fileName = image->name;
        fileInfo.fileId = image->id;
        fileInfo.fileSize = image->size;
        fileInfo.msgId = msgId;
        fileInfo.sessionId = sessionId;
        summary = Tr("[Image]", untranslated);
        hasImage = true;
        break;
    }
    case kMsgTypeAppNews: {
        if (!IsNonEmptyArray(content, "mpnews")) {
            missingFields = true;
            break;
        }
        auto news = std::make_shared<UINewsSegment>();
        for (const QJsonValue& value : JsonArray(content.value(QLatin1String("mpnews")))) {
            const QJsonObject article = value.toObject();
            NewsItem item;
            item.title = Text(article, "title");
            item.mediaId = Raw(article, "mediaId");
            item.digest = Text(article, "digest");
            item.url = Raw(article, "articleId");
            // The first article alone gives the summary, as title, line break and digest. The
            // others appear only in the segment.
            if (news->items.empty()) {
                summary = item.title + QLatin1Char('\n') + item.digest;
            }
            news->items.push_back(item);
        }
        list.push_back(news);
        break;
    }
    case kMsgTypeAppFile: {
        if (!content.contains(QLatin1String("file"))) {
            missingFields = true;
            break;
        }
        const QJsonObject file = content.value(QLatin1String("file")).toObject();
        auto segment = std::make_shared<UIFileSegment>();
        segment->name = FileName(file, "name");
        segment->size = JsonTruncToInt64(file.value(QLatin1String("size")));
        segment->id = Raw(file, "id");
        summary = Tr("[File]", untranslated) + QLatin1Char(' ') + segment->name;
        list.push_back(segment);
        break;
    }
    case kMsgTypeLinkCard:
        if (!IsNonEmptyArray(content, "exlink")) {
            missingFields = true;
            break;
        }
        _decodeLinkCard(content, summary, list);
        // In the daily report session a fixed text replaces the summary built from the first card;
        // the cards themselves stay in the list.
        if (!sessionId.isEmpty() && ClientUtils::IsDailyReportAssistantSessId(sessionId)) {
            summary = Tr("Report Reminder", untranslated);
        }
        break;
    case kMsgTypeRecall:
        ParseRichText(content, summary, list, false, untranslated);
        // The wording depends on who is signed in while decoding, so it belongs to this account.
        // Whatever runs the content has stay in the list, but their text is dropped from the
        // summary.
        if (sender == GetRecordContext()->SignedInGid()) {
            summary = Tr("You recalled a message", untranslated);
        } else {
            // The name comes from the record and not from the content, so it has not passed the
            // content readers and is cleaned here. The space before "Recalled" is part of the
            // lookup key.
            summary = ClientUtils::CleanOutsideText(senderName) + Tr(" Recalled a message", untranslated);
        }
        break;
    case kMsgTypeOptNotice:
        _decodeOptNotice(content, summary, list);
        break;
    case kMsgTypePoll: {
        auto vote = std::make_shared<UIVoteSegment>();
        vote->title = Text(content, "title");
        vote->deadLine = JsonToInt64(content.value(QLatin1String("deadLine")));
        if (content.contains(QLatin1String("voteId"))) {
            vote->voteId = content.value(QLatin1String("voteId")).toInt();
        }
        list.push_back(vote);
        summary = Tr("[Poll]", untranslated) + QLatin1Char(' ') + vote->title;
        break;
    }
    case kMsgTypeEntMail:
        _decodeEntMail(content, summary, list);
        break;
    case kMsgTypeLocation:
        summary = Tr("[Location message]", untranslated) + QLatin1Char(' ') + Text(content, "title");
        break;
    case kMsgTypeRdp: {
        summary = Tr("[Remote Desktop]", untranslated);
        auto rdp = std::make_shared<UIRdpSegment>();
        // The parameter hides the member of the same name, hence "this". The segment gets the text
        // as it stands before ParseContent rewrites it.
        rdp->content = this->content;
        rdp->senderName = senderName;
        rdp->msgId = msgId;
        rdp->sender = sender;
        list.push_back(rdp);
        break;
    }
    case kMsgTypeNetDisk: {
        const QJsonValue infoValue = FirstTextObject(content).value(QLatin1String("operationInfo"));
        // Unlike an online document, this kind is read only from "operationInfo"; facts lying
        // directly in the text object count as missing.
        if (!infoValue.isObject()) {
            missingFields = true;
            break;
        }
        const QJsonObject info = infoValue.toObject();
        auto item = std::make_shared<UINetDiskSegment>();
        item->id = Raw(info, "itemId");
        item->name = FileName(info, "itemName");
        item->size = JsonTruncToInt64(info.value(QLatin1String("itemSize")));
        item->itemType = info.value(QLatin1String("itemType")).toInt();
        list.push_back(item);
        summary = Tr("[Network disk] %1", untranslated).arg(item->name);
        break;
    }
    case kMsgTypeOnlineDoc: {
        const QJsonObject info = OnlineDocObject(content);
        if (info.isEmpty()) {
            missingFields = true;
            break;
        }
        auto doc = std::make_shared<UIOnlineDocSegment>();
        doc->id = Raw(info, "fileId");
        doc->name = FileName(info, "docUrlName");
        doc->size = JsonToInt64(info.value(QLatin1String("fileSize")));
        // The owner is read from the first text object in both layouts, even when the other facts
        // came from "operationInfo".
        const QJsonObject first = FirstTextObject(content);
        doc->ownerName = Text(first, "docOwnerName");
        doc->owner = JsonToInt64(first.value(QLatin1String("docOwner")));
        list.push_back(doc);
        summary = Tr("[Online Doc] %1", untranslated).arg(doc->name);
        break;
    }
    default: {
        // The placeholder goes into this decode's copy of the content; the record keeps the
        // content as received, so a later client can still show it.
        const QString placeholder = Tr("[Unknown Message! Please update client to view]", untranslated);
        content[QLatin1String("title")] = placeholder;
        content[QLatin1String("text")] = QJsonArray{QJsonObject{{QStringLiteral("txt"), placeholder}}};
        ParseRichText(content, summary, list, false, untranslated);
        // An error noted earlier is kept, so the first reason is the one reported.
        if (contentError == ContentError::None) {
            contentError = ContentError::UnknownType;
        }
        ZLOG_INFO << "unknown message type:" << msgType << " sessionId:" << sessionId.toStdString()
                  << " msgId:" << static_cast<qint64>(msgId);
        break;
    }
    }

    // Two cases meet here: a type whose required key is absent, and a type that ran but gave
    // neither a segment nor a summary, such as a text message with an empty "text" array.
    if (missingFields || (list.size() == segmentsBefore && summary.isEmpty())) {
        if (contentError == ContentError::None) {
            contentError = ContentError::MissingFields;
        }
        ZLOG_WARNING << "message content lacks the fields of its type:" << msgType
                     << " sessionId:" << sessionId.toStdString() << " msgId:" << static_cast<qint64>(msgId);
        _appendPlaceholder(untranslated ? plainInfo.text : text, list, untranslated);
        // With the required key absent there is nothing to take file facts from, so the work ends
        // here. In the other case the content may still have them and the steps below go on.
        if (missingFields) {
            return;
        }
        summary.clear();
    }

    // A draft gets its segments but adds no summary. The writing operator also creates a null
    // "isDraft" when the key is absent, so the rewritten content carries that key.
    if (!content[QLatin1String("isDraft")].toBool()) {
        (untranslated ? plainInfo.text : text) += summary;
    }
    if (!contentIsOwn) {
        InitFileInfoFromContent();
    } else {
        // received is filled only by the unsent-file branch of _decodeFile; for other contents it
        // is empty and the object itself is read.
        _initFileInfo(received.isEmpty() ? content : received);
    }
}

void CMsgInfo::_decodeFile(QJsonObject& content, QString& summary, UISegmentList& list, bool isFolder,
    bool untranslated, QJsonObject& received)
{
    // Shown names keep no direction controls: they could hide the real extension.
    QString name = FileName(content, "name");
    // The folder travels as a zip archive, so the ending is taken off the shown name: "docs.zip"
    // is shown as "docs". A name that does not end in ".zip" is left whole here.
    if (isFolder) {
        if (name.endsWith(QLatin1String(".zip"))) {
            name = BeforeFirstZip(name);
        }
        summary = Tr("[Folder] %1", untranslated).arg(name);
    } else {
        summary = Tr("[File]", untranslated) + QLatin1Char(' ') + name;
    }
    auto file = std::make_shared<UIFileSegment>();
    file->id = FileIdOf(content);
    file->name = name;
    file->size = JsonTruncToInt64(content.value(QLatin1String("size")));
    file->isFolder = isFolder;
    fileInfo.isFolder = isFolder;

    // Three signs together mean not sent yet: no "id" in the content, no message id, and not a
    // folder. A file with either id keeps the type, size and compression it came with.
    if (Raw(content, "id").isEmpty() && msgId == 0.0 && !file->isFolder) {
        // A file this client is about to send: its type and compression follow its size on disk.
        received = content;
        const QFileInfo onDisk(fileInfo.filePath);
        // An empty path or a file that is gone counts as size 0, which makes it an ordinary file
        // with compress 2.
        const qint64 size = (!fileInfo.filePath.isEmpty() && onDisk.exists()) ? onDisk.size() : 0;
        // A file of exactly kLargeFileSize already counts as large.
        const bool large = size >= kLargeFileSize;
        msgType = large ? kMsgTypeLargeFile : kMsgTypeFile;
        fileInfo.compress = large ? 0 : 2;
        // Type, compression and size are written into the content as well, so the JSON that
        // ParseContent writes back agrees with the segment.
        content[QLatin1String("msgType")] = msgType;
        content[QLatin1String("compress")] = fileInfo.compress;
        content[QLatin1String("size")] = QJsonValue(static_cast<qint64>(size));
        fileInfo.fileSize = size;
        file->size = size;
    } else {
        // Copied only when present, so that a content without these keys leaves the record's
        // current values in place.
        if (content.contains(QLatin1String("compress"))) {
            fileInfo.compress = content.value(QLatin1String("compress")).toInt();
        }
        if (content.contains(QLatin1String("hash"))) {
            fileInfo.hash = content.value(QLatin1String("hash")).toInt();
        }
    }
    list.push_back(file);
}

void CMsgInfo::_decodeChatRecord(
    const QJsonObject& content, QString& summary, UISegmentList& list, bool untranslated)
{
    auto record = std::make_shared<UIRecordSegment>();
    record->title = Text(content, "title");
    const QJsonArray entries = content.value(QLatin1String("list")).toArray();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        ChatRecordItem item;
        item.sender = JsonToInt64(entry.value(QLatin1String("sender")));
        item.senderName = Text(entry, "senderName");
        item.sendTime = JsonToInt64(entry.value(QLatin1String("sendTime")));
        item.entLogoFilePath = Raw(entry, "entLogoFilePath");
        item.sessType = entry.value(QLatin1String("sessType")).toInt();
        // Each entry carries its own content as Base64 of JSON. The decoded text is kept in the
        // item beside the summary and segments made from it here.
        item.content = QString::fromUtf8(QByteArray::fromBase64(Raw(entry, "content").toLatin1()));
        // An entry that is not a JSON object becomes an empty one: its type reads as 0 and it ends
        // with no summary and no segments, while the rest of the list is still decoded.
        const QJsonObject inner = ClientUtils::ParseUntrustedJson(item.content.toUtf8()).object();
        item.msgType = inner.value(QLatin1String("msgType")).toInt();
        if (item.msgType == kMsgTypeFile || item.msgType == kMsgTypeLargeFile) {
            const QString name = FileName(inner, "name");
            if (inner.value(QLatin1String("isFolder")).toBool()) {
                item.summary = Tr("[Folder] %1", untranslated).arg(BeforeFirstZip(name));
            } else {
                item.summary = Tr("[File]", untranslated) + name;
            }
        } else {
            ParseRichText(inner, item.summary, item.segments, false, untranslated);
        }
        record->records.push_back(item);
    }
    list.push_back(record);
    // An empty list leaves the summary empty, yet the record segment is in the list, so the caller
    // does not take the content for one without its fields.
    if (!entries.isEmpty()) {
        summary = Tr("[Chat history]", untranslated);
    }
}

void CMsgInfo::_decodeLinkCard(const QJsonObject& content, QString& summary, UISegmentList& list)
{
    const bool dailyReport = ClientUtils::IsDailyReportAssistantSessId(sessionId);
    auto news = std::make_shared<UINewsSegment>();
    QString variant;
    for (const QJsonValue& value : JsonArray(content.value(QLatin1String("exlink")))) {
        const QJsonObject card = value.toObject();
        NewsItem item;
        item.title = Text(card, "title");
        item.url = Raw(card, "url");
        item.mediaId = Raw(card, "mediaId");
        item.digest = Text(card, "digest");
        // In the daily report session a card's subtitle takes the place of its digest, and the
        // extra link fields are read along with it.
        if (dailyReport && card.contains(QLatin1String("subTitle"))) {
            item.subTitle = Text(card, "subTitle");
            item.digest = item.subTitle;
            item.linkType = card.value(QLatin1String("linkType")).toInt();
            item.pushTips = Text(card, "pushTips");
            item.params = Raw(card, "params");
        }
        // Comes after the subtitle step on purpose: the text for the reader's language wins over
        // both "digest" and "subTitle". The value is a string holding JSON of its own, and a
        // language it lacks leaves the digest empty.
        if (card.contains(QLatin1String("multilingual"))) {
            // Asked for at the first card that needs it and then reused for the following cards.
            if (variant.isEmpty()) {
                variant = GetRecordContext()->LangVariant();
            }
            const QJsonObject texts = ClientUtils::ParseUntrustedJson(Raw(card, "multilingual").toUtf8()).object();
            item.digest = JsonText(texts.value(variant));
        }
        // Must stay below the digest steps, since the summary takes the digest in its final form.
        if (news->items.empty()) {
            summary = item.title + QLatin1Char('\n') + item.digest;
        }
        news->items.push_back(item);
    }
    list.push_back(news);
}

// Builds the text for every reader first, then lets the "others" part replace it when the
// signed-in user is listed there. The result depends on the language and account at the time of
// decoding.
void CMsgInfo::_decodeOptNotice(const QJsonObject& content, QString& summary, UISegmentList& list)
{
    const auto context = GetRecordContext();
    auto notice = std::make_shared<UIOptSegment>();
    const QString code = LangKey(*context);
    // Poll notices carry their texts under the variant word, pokes under the language code.
    QJsonValue texts = content.value(context->LangVariant());
    if (!texts.isArray()) {
        texts = content.value(code);
    }
    // The pieces are joined in order into one summary, while a later "voteId" or "title"
    // overwrites an earlier one.
    for (const QJsonValue& value : JsonArray(texts)) {
        const QJsonObject entry = value.toObject();
        if (entry.contains(QLatin1String("txt"))) {
            summary += Text(entry, "txt", OutsideField::Text);
        }
        if (entry.contains(QLatin1String("voteId"))) {
            notice->voteId = entry.value(QLatin1String("voteId")).toInt();
        }
        if (entry.contains(QLatin1String("title"))) {
            notice->title = Text(entry, "title");
        }
    }
    if (content.contains(QLatin1String("unDisplay"))) {
        notice->unDisplay = content.value(QLatin1String("unDisplay")).toBool();
    }
    if (content.contains(QLatin1String("optType"))) {
        notice->optType = content.value(QLatin1String("optType")).toInt();
    }
    if (content.contains(QLatin1String("others"))) {
        // Whether the user is in the latest "gids" list, decided once per list: the entries after it
        // may be many, and each searching the list again would cost their product.
        const qint64 self = context->SignedInGid();
        bool selfListed = false;
        for (const QJsonValue& value : JsonArray(content.value(QLatin1String("others")))) {
            const QJsonObject other = value.toObject();
            if (other.contains(QLatin1String("gids"))) {
                const QJsonArray gids = other.value(QLatin1String("gids")).toArray();
                // Each "gids" list replaces the earlier answer, so a text belongs to the nearest
                // list before it. With [{"gids":[7]}, {"en-us":...}] user 7 gets the second
                // entry's text, and user 8 keeps the general one.
                selfListed = std::any_of(gids.begin(), gids.end(),
                    [self](const QJsonValue& gid) { return JsonToInt64(gid) == self; });
            }
            if (selfListed && other.contains(code)) {
                notice->text = JsonText(other.value(code).toArray().at(0).toObject().value(QLatin1String("txt")), OutsideField::Text);
                // Replaces the general text instead of adding to it; when several entries match,
                // the last one stays.
                summary = notice->text;
            }
        }
    }
    list.push_back(notice);
}

void CMsgInfo::_decodeEntMail(QJsonObject& content, QString& summary, UISegmentList& list)
{
    auto mail = std::make_shared<UIEntMailSegment>();
    mail->type = 16; // as the server's mail notices number it; holders go by the cast
    // Only the first card is used. Without one the object is empty, and the title is taken from
    // the content itself.
    const QJsonObject exlink = content.contains(QLatin1String("exlink"))
        ? content.value(QLatin1String("exlink")).toArray().at(0).toObject()
        : QJsonObject();
    mail->title = exlink.isEmpty() ? Text(content, "title") : Text(exlink, "title");
    mail->sender = Text(content, "sender");
    // The writing operator again: an absent "timex" is added to the content as null and read as 0.
    mail->time = JsonToInt64(content[QLatin1String("timex")]);
    if (content.contains(QLatin1String("url"))) {
        mail->url = Raw(content, "url");
    }
    // A card without a title still gives a readable summary through its digest; the segment's
    // title stays empty then.
    summary = mail->title.isEmpty() ? Text(exlink, "digest") : mail->title;
    list.push_back(mail);
}

// Reads three layouts: "text" as an array of runs, "text" as an object holding a whole message,
// and, failing both, a "file" object. Runs are added to summary and list; a nested message
// replaces the list; a file adds to the summary only. Content with none of the three changes
// nothing, which the caller notices by the empty result.
void CMsgInfo::ParseRichText(const QJsonObject& content, QString& summary, UISegmentList& list, bool mentionForm,
    bool untranslated)
{
    const QJsonValue textValue = content.value(QLatin1String("text"));
    if (textValue.isArray()) {
        QString previous;
        for (const QJsonValue& runValue : JsonArray(textValue)) {
            const QJsonObject run = runValue.toObject();
            // A run counts as the first of "txt", "img", "em" and "link" that it contains; one
            // with none of these keys is passed over.
            if (run.contains(QLatin1String("txt"))) {
                QString text = Text(run, "txt", OutsideField::Body);
                if (mentionForm) {
                    // A run may repeat the @-name of the run before it.
                    if (previous.contains(QLatin1Char('@'))) {
                        // With the runs "@Ann " and "@Ann hello" the second becomes "hello", so
                        // the name is shown once.
                        RemoveOccurrences(text, previous);
                    }
                    // Remembers the text after the removal, so the next run is compared with what
                    // this one really shows. Pictures, stickers and links in between leave it
                    // unchanged.
                    previous = text;
                }
                summary += text;
                // Type 2 is a picture and type 0 a text run. Text after a picture starts on a new
                // line, but the added break goes into the segment only, not into the one-line
                // summary.
                const bool afterImage = !list.empty() && list.back()->type == 2;
                const bool breakLine = afterImage && !text.startsWith(QLatin1Char('\n'));
                list.push_back(TextRun(breakLine ? QLatin1Char('\n') + text : text));
            } else if (run.contains(QLatin1String("img"))) {
                summary += Tr("[image]", untranslated);
                auto image = ImageSegment(run.value(QLatin1String("img")).toObject());
                if (!list.empty() && list.back()->type == 0) {
                    const auto previousRun = SegmentAs<UITxtSegment>(list.back());
                    // A picture after text also starts on a new line, by a run of its own: "hi"
                    // and a picture give "hi", "\n", picture. Text that begins with a break, as
                    // text between two pictures does, gets no further one.
                    if (previousRun && !previousRun->text.startsWith(QLatin1Char('\n'))) {
                        list.push_back(TextRun(QStringLiteral("\n")));
                    }
                }
                list.push_back(image);
            } else if (run.contains(QLatin1String("em"))) {
                const QString code = Raw(run, "em");
                summary += untranslated ? QStringLiteral("[Sticker]") : GetSysFaceText(code);
                auto face = std::make_shared<UISysFaceSegment>();
                face->code = code;
                list.push_back(face);
            } else if (run.contains(QLatin1String("link"))) {
                const QJsonObject linkObject = run.value(QLatin1String("link")).toObject();
                auto link = std::make_shared<UILinkSegment>();
                link->title = Text(linkObject, "title");
                link->url = Raw(linkObject, "url");
                link->action = linkObject.value(QLatin1String("action")).toInt();
                if (linkObject.contains(QLatin1String("openmodel"))) {
                    link->openmodel = linkObject.value(QLatin1String("openmodel")).toInt();
                }
                if (linkObject.contains(QLatin1String("appaction"))) {
                    link->appaction = linkObject.value(QLatin1String("appaction")).toInt();
                }
                list.push_back(link);
                summary += Tr("[link]", untranslated);
            }
        }
        return;
    }
    // At the cap the inner message is dropped without a text; the array layout above does not nest
    // and is read at any depth.
    if (NestGuard::Full()) {
        return;
    }
    const QJsonObject nested = textValue.toObject();
    if (!nested.isEmpty()) {
        // A message inside the message: its own "msgType" decides how it decodes.
        const NestGuard guard;
        // A fresh record has no type yet, which is what lets the nested "msgType" take effect in
        // _buildSegments.
        CMsgInfo inner;
        inner.content = QString::fromUtf8(QJsonDocument(nested).toJson(QJsonDocument::Indented));
        inner.ParseContent();
        // Assigns instead of appending, so segments the list held before this call are gone. The
        // segment objects themselves are shared with the inner record.
        list = inner.segments;
        summary += inner.text;
        return;
    }
    const QJsonValue file = content.value(QLatin1String("file"));
    if (file.isObject() && !file.toObject().isEmpty()) {
        // The inner record gets this same content again. If its type leads back to ParseRichText,
        // nothing in the content has become smaller, so the nesting count is what ends the
        // recursion.
        const NestGuard guard;
        CMsgInfo inner;
        inner.content = ToCompactJson(content);
        inner.ParseContent();
        inner.InitFileInfoFromContent();
        summary += Tr("[File]", untranslated) + inner.fileInfo.fileName;
    }
}

// Reads the member text anew, so it suits a caller whose content was set or changed after
// decoding. msgType must be known by then, since it decides which fields are read.
void CMsgInfo::InitFileInfoFromContent()
{
    _initFileInfo(ClientUtils::ParseUntrustedJson(content.toUtf8()).object());
}

// Picks the fields by msgType. Kinds not listed leave fileInfo untouched, including values set
// during decoding.
void CMsgInfo::_initFileInfo(const QJsonObject& content)
{
    switch (msgType) {
    case kMsgTypeTextImage:
    case kMsgTypeRichText:
    case kMsgTypeImage: {
        const QJsonValue runs = content.value(QLatin1String("text"));
        // Each picture run overwrites the facts of the one before, so a message with several
        // pictures ends with those of the last. Without "text" the picture lies directly in the
        // content.
        if (content.contains(QLatin1String("text"))) {
            for (const QJsonValue& run : JsonArray(runs)) {
                _parseImageInfo(run.toObject());
            }
        } else {
            _parseImageInfo(content);
        }
        break;
    }
    case kMsgTypeFile:
    case kMsgTypeVoice:
    case kMsgTypeVideo:
    case kMsgTypeAppFile:
    case kMsgTypeLargeFile: {
        fileInfo.sessionId = sessionId;
        fileInfo.msgId = msgId;
        // The facts lie either under "file" or at the top level of the content; one object is
        // chosen here and the fields below come from it.
        const QJsonObject file = content.contains(QLatin1String("file"))
            ? content.value(QLatin1String("file")).toObject()
            : content;
        fileInfo.fileName = FileName(file, "name");
        fileInfo.fileId = Raw(file, "id").isEmpty() ? Raw(file, "fileId") : Raw(file, "id");
        fileInfo.fileSize = JsonTruncToInt64(file.value(QLatin1String("size")));
        if (msgType == kMsgTypeVoice || msgType == kMsgTypeVideo) {
            // Seconds of a recording: a day at most, never below 0 (an int would wrap beyond).
            constexpr qint64 kMostMediaSeconds = 24 * 3600;
            // The value is cut to whole seconds and then limited: 90.5 gives 90, -3 gives 0 and
            // 100000 gives 86400.
            fileInfo.time = static_cast<int32_t>(
                std::clamp<qint64>(JsonTruncToInt64(file.value(QLatin1String("time"))), 0, kMostMediaSeconds));
        }
        if (msgType == kMsgTypeVideo) {
            fileInfo.imgWidth = file.value(QLatin1String("width")).toInt();
            fileInfo.imgHeight = file.value(QLatin1String("height")).toInt();
        }
        if (msgType == kMsgTypeFile || msgType == kMsgTypeLargeFile) {
            fileInfo.isFolder = file.value(QLatin1String("isFolder")).toBool();
            if (fileInfo.isFolder) {
                // Takes the archive ending off, so that "docs.zip" is kept as "docs", the name the
                // segment shows.
                fileInfo.fileName = BeforeFirstZip(fileInfo.fileName);
            }
        }
        // Only large files take these two from here, and an absent key then reads as 0. For an
        // ordinary file the values _decodeFile left stay in place.
        if (msgType == kMsgTypeLargeFile) {
            fileInfo.compress = file.value(QLatin1String("compress")).toInt();
            fileInfo.hash = file.value(QLatin1String("hash")).toInt();
        }
        break;
    }
    case kMsgTypeNetDisk: {
        const QJsonObject info = FirstTextObject(content).value(QLatin1String("operationInfo")).toObject();
        fileInfo.sessionId = sessionId;
        fileInfo.msgId = msgId;
        fileInfo.fileId = Raw(info, "itemId");
        fileInfo.fileName = FileName(info, "itemName");
        fileInfo.fileSize = JsonTruncToInt64(info.value(QLatin1String("itemSize")));
        // Item type 2 is the folder among network disk items.
        fileInfo.isFolder = info.value(QLatin1String("itemType")).toInt() == 2;
        break;
    }
    case kMsgTypeOnlineDoc: {
        const QJsonObject doc = OnlineDocObject(content);
        fileInfo.sessionId = sessionId;
        fileInfo.msgId = msgId;
        fileInfo.fileName = FileName(doc, "docUrlName");
        fileInfo.fileId = Raw(doc, "fileId");
        fileInfo.fileSize = JsonToInt64(doc.value(QLatin1String("fileSize")));
        break;
    }
    default:
        break;
    }
}

// Without an "img" key it returns false and changes nothing, so text runs can be passed through it
// freely. With one it also sets hasImage, which is not cleared again here.
bool CMsgInfo::_parseImageInfo(const QJsonObject& object)
{
    if (!object.contains(QLatin1String("img"))) {
        return false;
    }
    const QJsonObject img = object.value(QLatin1String("img")).toObject();
    fileInfo.sessionId = sessionId;
    fileInfo.msgId = msgId;
    fileInfo.fileId = Raw(img, "id");
    fileInfo.imgWidth = TruncInt(img.value(QLatin1String("width")));
    fileInfo.imgHeight = TruncInt(img.value(QLatin1String("height")));
    fileInfo.fileName = FileName(img, "name");
    hasImage = true;
    return true;
}
