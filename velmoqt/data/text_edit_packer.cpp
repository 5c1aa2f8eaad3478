/*
 * Collects one outgoing message as an ordered list of typed segments and turns that list into its
 * content JSON. The Add methods append segments, and those for files, pictures, quotes and
 * invitations also set msgType; ToContentJson then picks the form by msgType alone, so the last
 * call that set the type decides how the segments are read. SetSessionId sets the type too, and so
 * belongs before the additions that should choose it. Building is not read-only: the rich text and
 * file forms may change msgType, and the content-text form rebuilds summary.
 */
#include "text_edit_packer.h"

#include "client_utils/untrusted_json.h"
#include "client_utils/session_id.h"
#include "compact_json.h"
#include "record_context.h"
#include "sys_face_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// TextRunItem uses its length, six characters, as the offset of the card's JSON.
const QString kLinkMarker = QStringLiteral("#link#");

// The first segment as the kind a content form needs, or null.
template <typename Kind>
std::shared_ptr<Kind> FirstAs(const UISegmentList& segments, int type)
{
    // Only the front segment is looked at. An empty list, a null entry or another type gives null,
    // which the callers turn into an empty string: for {text, file} asked for type 5 the answer is
    // null.
    if (segments.empty() || !segments.front() || segments.front()->type != type) {
        return nullptr;
    }
    return SegmentAs<Kind>(segments.front());
}

// Shared by the rich text form and the image form, so both write a picture under the same keys.
QJsonObject ImageObject(const UIImageSegment& image, const QJsonValue& isGif)
{
    return QJsonObject{
        {QStringLiteral("id"), image.id},
        {QStringLiteral("name"), image.name},
        {QStringLiteral("width"), image.width},
        {QStringLiteral("height"), image.height},
        {QStringLiteral("size"), QJsonValue(image.size)},
        {QStringLiteral("isGif"), isGif},
    };
}

// A run added by AddLink. Typed text that merely looks like a card is a plain run, so the user
// cannot make a card whose title shows one address and whose link opens another.
struct LinkRun final : UITxtSegment {
};

// A card's run that begins and ends with the marker carries the card between the first two markers.
QJsonObject TextRunItem(const UITxtSegment& run)
{
    const QString& text = run.text;
    // LinkRun adds no field of its own, so the dynamic type is all that tells a card from typed
    // text with the same characters.
    if (!dynamic_cast<const LinkRun*>(&run) || !text.startsWith(kLinkMarker) || !text.endsWith(kLinkMarker)) {
        return QJsonObject{{QStringLiteral("txt"), text}};
    }
    // The search starts behind the opening marker. In #link#{"a":1}#link# that marker fills 0 to
    // 5, close is 13, and mid(6, 7) gives {"a":1}. A text that is one single marker both begins
    // and ends with it; close is then -1 and inner stays empty.
    const int close = text.indexOf(kLinkMarker, kLinkMarker.size());
    const QString inner = close < 0 ? QString() : text.mid(kLinkMarker.size(), close - kLinkMarker.size());
    return QJsonObject{{QStringLiteral("link"), ClientUtils::ParseUntrustedJson(inner.toUtf8()).object()}};
}

} // namespace

// Leaves msgType alone, as cards, emoticons and mentions do, so the text takes whatever form the
// session or the other additions chose.
void CTextEditPacker::AddText(const QString& text)
{
    auto run = std::make_shared<UITxtSegment>();
    run->text = text;
    segments.push_back(run);
}

void CTextEditPacker::AddLink(const QString& copiedCard)
{
    auto run = std::make_shared<LinkRun>();
    // Kept whole, markers included; TextRunItem takes the card apart when the rich text form is
    // built.
    run->text = copiedCard;
    segments.push_back(run);
}

void CTextEditPacker::AddSysFace(const QString& code)
{
    auto face = std::make_shared<UISysFaceSegment>();
    face->code = code;
    segments.push_back(face);
}

void CTextEditPacker::AddAtUser(qint64 gid, const QString& text, bool atFront)
{
    auto run = std::make_shared<UITxtSegment>();
    run->text = text;
    // Only the run obeys atFront. The entry in atList goes to the back either way, so that list
    // keeps the order of the calls.
    if (atFront) {
        segments.insert(segments.begin(), run);
    } else {
        segments.push_back(run);
    }
    // The ids make the rich text form write "atUser" and switch the type; the names become its
    // "atList" item. Mentioning one person twice leaves one id in the set but two entries in
    // atList.
    atSegment.gids.insert(gid);
    atSegment.names.insert(text);
    atSegment.atList.push_back({gid, text});
}

void CTextEditPacker::AddAnnouncementText(const QString& text)
{
    AddText(text);
    // Written by the rich text form only; the content-text form does not carry this flag.
    isAnnouncementNew = true;
}

void CTextEditPacker::AddFile(int32_t type, const QString& id, const QString& fileName, qint64 size, bool folder)
{
    // The file assistant has a file form of its own, so the type passed in is ignored for its
    // sessions.
    msgType = ClientUtils::IsFileAssistantSessId(sessionId) ? kMsgTypeAppFile : type;
    auto file = std::make_shared<UIFileSegment>();
    file->name = fileName;
    file->size = size;
    file->id = id;
    file->isFolder = folder;
    segments.push_back(file);
    fileId = id;
    isFolder = folder;
}

void CTextEditPacker::AddImage(
    const QString& id, const QString& name, qint64 size, double width, double height, int isGif)
{
    hasImage = true;
    // In a file assistant session the picture is sent alone and must be the first segment;
    // elsewhere it is one item among the text.
    msgType = ClientUtils::IsFileAssistantSessId(sessionId) ? kMsgTypeImage : kMsgTypeTextImage;
    auto image = std::make_shared<UIImageSegment>();
    image->id = id;
    image->name = name;
    image->size = size;
    // The cast drops the fraction: 99.9 is stored as 99.
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->isGif = isGif;
    segments.push_back(image);
}

void CTextEditPacker::AddReference(const QString& text, const QString& senderName, qint64 time,
    const QString& quotedSessionId, qint64 sender, qint64 msgId)
{
    // This type is what makes _richTextJson look for the quote even when nobody is mentioned.
    msgType = kMsgTypeRichText;
    hasReference = true;
    auto quote = std::make_shared<UIReferenceSegment>();
    quote->time = time;
    quote->senderName = senderName;
    quote->text = text;
    // Held as a double and cast back to qint64 in _richTextJson; whole numbers make that round
    // trip exactly up to 2^53.
    quote->msgId = static_cast<double>(msgId);
    quote->sessionId = quotedSessionId;
    quote->sender = sender;
    segments.push_back(quote);
}

void CTextEditPacker::AddRdpInvite(const QString& content)
{
    msgType = kMsgTypeRdp;
    // One context serves all the reads below, so name, account and id come from the same object.
    const auto context = GetRecordContext();
    auto rdp = std::make_shared<UIRdpSegment>();
    rdp->content = content;
    const QString name = context->SignedInChsName();
    rdp->senderName = name.isEmpty() ? context->SignedInAccount() : name;
    rdp->sender = context->SignedInGid();
    rdp->msgId = 0.0;
    segments.push_back(rdp);
}

void CTextEditPacker::SetSessionId(const QString& id)
{
    sessionId = id;
    const bool contentText = ClientUtils::IsFileAssistantSessId(id) || ClientUtils::StartsWithProductInitials(id);
    msgType = contentText ? kMsgTypeContentText : kMsgTypeText;
}

void CTextEditPacker::Reset()
{
    // sessionId is kept, but the type is not derived from it again; SetSessionId does that.
    msgType = kMsgTypeText;
    hasImage = false;
    hasReference = false;
    segments.clear();
    atSegment.gids.clear();
    atSegment.names.clear();
}

QString CTextEditPacker::ToContentJson()
{
    // A type without a form gives an empty string, just as a form whose segment is missing does,
    // so one test covers both.
    switch (msgType) {
    case kMsgTypeText:
    case kMsgTypeTextImage:
    case kMsgTypeRichText:
    case kMsgTypeRecall:
        return _richTextJson();
    case kMsgTypeFile:
    case kMsgTypeLargeFile:
        return _fileJson();
    case kMsgTypeContentText:
        return _contentTextJson();
    case kMsgTypeImage:
        return _imageJson();
    case kMsgTypeAppFile:
        return _fileAssistantFileJson();
    case kMsgTypeRdp:
        return _rdpJson();
    default:
        return QString();
    }
}

QString CTextEditPacker::_richTextJson()
{
    QJsonObject object;
    // A quote or a single mention is enough to make the message rich text; otherwise the type
    // stays as it came.
    if (msgType == kMsgTypeRichText || !atSegment.gids.empty()) {
        for (const UISegmentPtr& segment : segments) {
            // Type 10 is a quote. The first one wins: without the break a later quote would
            // replace it under the same key.
            const auto quote = segment && segment->type == 10 ? SegmentAs<UIReferenceSegment>(segment) : nullptr;
            if (quote) {
                object.insert(QStringLiteral("reference"),
                    QJsonObject{
                        {QStringLiteral("senderName"), quote->senderName},
                        {QStringLiteral("time"), QJsonValue(quote->time)},
                        {QStringLiteral("msgId"), QJsonValue(static_cast<qint64>(quote->msgId))},
                        {QStringLiteral("text"), QJsonArray{QJsonObject{{QStringLiteral("txt"), quote->text}}}},
                        {QStringLiteral("sessionId"), quote->sessionId},
                        {QStringLiteral("sender"), QJsonValue(quote->sender)},
                    });
                break;
            }
        }
        QJsonArray atUser;
        for (const qint64 gid : atSegment.gids) {
            atUser.append(QJsonValue(gid));
        }
        object.insert(QStringLiteral("atUser"), atUser);
        // Has to come before msgType is written below: a plain text with one mention enters as
        // kMsgTypeText and is written as kMsgTypeRichText.
        msgType = kMsgTypeRichText;
    }
    object.insert(QStringLiteral("msgType"), msgType);
    if (isAnnouncementNew) {
        object.insert(QStringLiteral("isAnnouncementNew"), true);
    }
    QJsonArray items;
    // The names go ahead of all segments as one item; the text of each mention also follows as an
    // ordinary run.
    if (!atSegment.names.empty()) {
        QJsonArray names;
        for (const QString& name : atSegment.names) {
            names.append(name);
        }
        items.append(QJsonObject{{QStringLiteral("atList"), names}});
    }
    // Items keep the order of the segments. Types other than 0, 1 and 2 add nothing here.
    for (const UISegmentPtr& segment : segments) {
        if (!segment) {
            continue;
        }
        if (segment->type == 0) {
            if (const auto run = SegmentAs<UITxtSegment>(segment)) {
                items.append(TextRunItem(*run));
            }
        } else if (segment->type == 1) {
            if (const auto face = SegmentAs<UISysFaceSegment>(segment)) {
                items.append(QJsonObject{{QStringLiteral("em"), face->code}});
            }
        } else if (segment->type == 2) {
            if (const auto image = SegmentAs<UIImageSegment>(segment)) {
                items.append(QJsonObject{{QStringLiteral("img"), ImageObject(*image, image->isGif)}});
            }
        }
    }
    object.insert(QStringLiteral("text"), items);
    // Leaves out the recall type, which shares this form but carries no font.
    if ((msgType == kMsgTypeText || msgType == kMsgTypeTextImage || msgType == kMsgTypeRichText) && font != 0) {
        object.insert(QStringLiteral("font"), font);
    }
    return ToCompactJson(object);
}

QString CTextEditPacker::_fileJson()
{
    const auto file = FirstAs<UIFileSegment>(segments, 5);
    if (!file) {
        return QString();
    }
    // The size decides, whatever type AddFile was given; a file of exactly kLargeFileSize already
    // counts as large.
    msgType = file->size >= kLargeFileSize ? kMsgTypeLargeFile : kMsgTypeFile;
    return ToCompactJson(QJsonObject{
        {QStringLiteral("msgType"), msgType},
        {QStringLiteral("name"), file->name},
        {QStringLiteral("size"), QJsonValue(file->size)},
        {QStringLiteral("id"), file->id},
        {QStringLiteral("isFolder"), file->isFolder},
    });
}

QString CTextEditPacker::_contentTextJson()
{
    QString content;
    // The loop appends to this member, so without the clear a second call would double the text.
    summary.clear();
    for (const UISegmentPtr& segment : segments) {
        if (!segment) {
            continue;
        }
        if (segment->type == 0) {
            if (const auto run = SegmentAs<UITxtSegment>(segment)) {
                content += run->text;
                summary += run->text;
            }
        } else if (segment->type == 1) {
            // content keeps the code and summary gets the readable label. If "/::)" is named
            // Smile, "hi " and that code give "hi /::)" and "hi [Smile]".
            if (const auto face = SegmentAs<UISysFaceSegment>(segment)) {
                content += face->code;
                summary += GetSysFaceText(face->code);
            }
        }
    }
    return ToCompactJson(QJsonObject{
        {QStringLiteral("msgType"), msgType},
        {QStringLiteral("text"), QJsonObject{{QStringLiteral("content"), content}}},
        {QStringLiteral("clientType"), 0},
    });
}

QString CTextEditPacker::_imageJson() const
{
    const auto image = FirstAs<UIImageSegment>(segments, 2);
    if (!image) {
        return QString();
    }
    return ToCompactJson(QJsonObject{
        {QStringLiteral("msgType"), msgType},
        {QStringLiteral("clientType"), 0},
        {QStringLiteral("img"), ImageObject(*image, image->isGif)},
    });
}

// Unlike _fileJson it keeps msgType whatever the size, and nests the file in its own object
// without the folder flag.
QString CTextEditPacker::_fileAssistantFileJson() const
{
    const auto file = FirstAs<UIFileSegment>(segments, 5);
    if (!file) {
        return QString();
    }
    return ToCompactJson(QJsonObject{
        {QStringLiteral("msgType"), msgType},
        {QStringLiteral("clientType"), 0},
        {QStringLiteral("file"),
            QJsonObject{
                {QStringLiteral("name"), file->name},
                {QStringLiteral("size"), QJsonValue(file->size)},
                {QStringLiteral("id"), file->id},
            }},
    });
}

QString CTextEditPacker::_rdpJson() const
{
    const auto rdp = FirstAs<UIRdpSegment>(segments, 18);
    // Goes out exactly as AddRdpInvite received it. Nothing is wrapped around it, not even
    // msgType, so that text must already be the complete content.
    return rdp ? rdp->content : QString();
}
