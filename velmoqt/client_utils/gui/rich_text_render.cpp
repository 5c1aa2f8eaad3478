#include "client_utils/gui/rich_text_render.h"

#include "client_utils/gui/picture_loader.h"

#include <picture_reader.h>

#include "client_utils/display_text.h"
#include "client_utils/mention_scan.h"

#include "client_utils/app_context.h"
#include "client_utils/gui/image_reader.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/gui/widget_helpers.h"
#include "data/msg_info.h"
#include "data/record_context.h"
#include "data/sys_face_table.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace ClientUtils {

namespace {

constexpr int kEmoticonSide = 23;
const QSize kDisplayBox(340, 200);
constexpr double kInputBoxWidth = 150.0;
constexpr double kInputBoxHeight = 100.0;
const char kLoadingPicture[] = ":/im_wnd/20000_005_s16.gif";
const char kUnavailablePicture[] = ":/im_wnd/17000_030_1x_.png";
// What an emoticon and a picture take of a message's display budget (ShownLength's units): a
// picture is read from its file and scaled.
constexpr int kEmoticonCost = 4;
constexpr int kPictureCost = 400;

QString Tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

QFont ContentFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(14);
    font.setHintingPreference(ClientUtils::TextHinting());
    return font;
}

QTextCharFormat PlainFormat()
{
    QTextCharFormat format;
    format.setFont(ContentFont());
    return format;
}

// The formats of one render, made once: building a font and a format for every piece costs more
// than inserting the piece.
struct RenderFormats {
    RenderFormats()
        : plain(PlainFormat())
        , link(plain)
    {
        const QColor colour = QGuiApplication::palette().color(QPalette::Link);
        link.setAnchor(true);
        link.setForeground(colour);
        link.setFontUnderline(true);
        link.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        link.setUnderlineColor(colour);
    }

    [[nodiscard]] QTextCharFormat Link(const QString& target, const QString& name) const
    {
        QTextCharFormat format = link;
        format.setAnchorHref(target);
        format.setAnchorNames({name});
        return format;
    }

    QTextCharFormat plain;
    QTextCharFormat link;
};

QTextCharFormat MentionFormat()
{
    QTextCharFormat format;
    format.setAnchor(true);
    format.setForeground(QColor(QStringLiteral("#007fff")));
    return format;
}

bool HasWebScheme(const QString& target)
{
    for (const char* scheme : {"http://", "ftp://", "https://"}) {
        if (target.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

QString WebTarget(const QString& text)
{
    return HasWebScheme(text) ? text : QStringLiteral("http://") + text;
}

bool IsOwnMessage(const CMsgInfo& msg)
{
    const qint64 self = GetRecordContext()->SignedInGid();
    return self != 0 && msg.sender == self;
}

// The name a received picture is saved under in the image folder, built from the sender's
// segment: only plain names and suffixes, so the path cannot leave the folder. Empty when the
// segment's id or suffix is not such a name or nobody is signed in.
QString ReceivedPicturePath(const UIImageSegment& image)
{
    // \z, not $: "$" also matches before a final line feed.
    static const QRegularExpression kSafeId(QStringLiteral("\\A[A-Za-z0-9_\\-]+(\\.[A-Za-z0-9_\\-]+)*\\z"));
    static const QRegularExpression kSafeSuffix(QStringLiteral("\\A[A-Za-z0-9]{1,16}\\z"));
    const auto context = GetAppContext();
    const QString imageDir = context ? context->GetImageDir() : QString();
    const QString suffix = QFileInfo(image.name).suffix();
    if (imageDir.isEmpty() || !kSafeId.match(image.id).hasMatch() ||
        (!suffix.isEmpty() && !kSafeSuffix.match(suffix).hasMatch())) {
        return QString();
    }
    return imageDir + QLatin1Char('/') + image.id + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QSize PictureSize(const UIImageSegment& image, bool forInput)
{
    if (!forInput) {
        return CalcThumbnailSize(QSize(image.width, image.height), kDisplayBox);
    }
    const double s = std::max(image.width / kInputBoxWidth, image.height / kInputBoxHeight);
    if (s > 1.0) {
        return QSize(static_cast<int>(image.width / s), static_cast<int>(image.height / s));
    }
    return QSize(image.width, image.height);
}

void InsertResourceImage(QTextCursor& cursor, const QImage& image, const QSize& size)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(size.width());
    format.setHeight(size.height());
    cursor.insertImage(format);
}

// What is left of a message's display budget while it is rendered; unbounded for the chat input.
struct Budget {
    int left = 0;
    bool bounded = false;
    bool cut = false;

    // Whether something of that cost is still shown.
    bool Take(int cost)
    {
        if (!bounded) {
            return true;
        }
        if (cost > left) {
            left = 0;
            cut = true;
            return false;
        }
        left -= cost;
        return true;
    }
};

void InsertText(QTextCursor& cursor, const UITxtSegment& segment, bool ownMessage, const RenderFormats& formats,
    Budget& budget)
{
    QString shown = segment.text;
    if (budget.bounded) {
        const int length = ShownLength(segment.text, budget.left);
        if (length < segment.text.size()) {
            shown.truncate(length);
            budget.cut = true;
        }
        if (shown.isEmpty()) {
            return;
        }
    }
    if (shown.contains(QLatin1Char('\r'))) {
        cursor.insertBlock();
    }
    LinkPieces pieces;
    SplitLinks(shown, pieces);
    const int cutAt = shown.size() < segment.text.size() ? shown.size() : -1;
    int at = 0;
    for (const auto& [text, isLink] : pieces) {
        at += text.size();
        // A link the cut ends is not the link the sender wrote: it stays text.
        if (!isLink || at == cutAt) {
            if (text == QLatin1String("\n")) {
                cursor.insertBlock();
            } else {
                cursor.insertText(text, formats.plain);
            }
            continue;
        }
        // No handler opens ftp links from a message, so they stay text rather than dead links.
        if (text.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) {
            cursor.insertText(text, formats.plain);
            continue;
        }
        QString target;
        if (text.contains(QLatin1Char('\\'))) {
            if (!ownMessage) {
                // A file or network path from someone else is never one click away.
                cursor.insertText(text, formats.plain);
                continue;
            }
            target = QFileInfo(text).canonicalFilePath();
        } else {
            target = WebTarget(text);
        }
        cursor.insertText(text, formats.Link(target, text));
    }
}

// Decoded once: the emoticon set is fixed, and reading a picture costs far more than showing it.
const QImage& EmoticonImage(const QString& resource)
{
    static QHash<QString, QImage> images;
    auto found = images.constFind(resource);
    if (found == images.constEnd()) {
        found = images.insert(resource, QImage(resource));
    }
    return *found;
}

void InsertEmoticon(QTextCursor& cursor, const UISysFaceSegment& face)
{
    const QString file = GetSysFaceFileName(face.code);
    if (file.isEmpty()) {
        const QString text = GetSysFaceText(face.code);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setForeground(QColor(127, 127, 127));
        cursor.insertText(text.isEmpty() || text == Tr("[Sticker]")
                              ? Tr("[New system sticker not supported, please update the current version]")
                              : text,
            format);
        return;
    }
    const QString resource = QStringLiteral(":/sysface/%1").arg(file);
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(resource), EmoticonImage(resource));
    QTextImageFormat format;
    format.setName(resource);
    format.setWidth(kEmoticonSide);
    format.setHeight(kEmoticonSide);
    format.setProperty(kRichTextProperty1, 1);
    format.setVerticalAlignment(QTextCharFormat::AlignBottom);
    cursor.insertImage(format);
}

// The message's one file path belongs to its picture only when it has a single one; with several,
// each picture is its own file and the message's path is only a fallback.
void InsertPicture(QTextCursor& cursor, CMsgInfo& msg, const UIImageSegment& image, bool forInput, bool onlyPicture)
{
    const QSize size = PictureSize(image, forInput);
    QString& filePath = msg.fileInfo.filePath;
    const QString received = onlyPicture && !filePath.isEmpty() ? QString() : ReceivedPicturePath(image);
    const QString path = received.isEmpty() ? filePath : received;
    if (path.isEmpty()) {
        ZLOG_WARNING << "picture segment without a usable local name, id: " << image.id.left(64);
        const QImage unavailable(QString::fromLatin1(kUnavailablePicture));
        InsertResourceImage(cursor, unavailable, unavailable.size());
        return;
    }
    if (!QFileInfo::exists(path)) {
        if (msg.fileInfo.fileState != kFileRecvFailed) {
            filePath = path;
            const QImage loading =
                QImage(QString::fromLatin1(kLoadingPicture)).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            InsertResourceImage(cursor, loading, size);
        } else {
            const QImage unavailable(QString::fromLatin1(kUnavailablePicture));
            InsertResourceImage(cursor, unavailable, unavailable.size());
        }
        return;
    }
    if (filePath.isEmpty()) {
        filePath = path;
    }
    // The header gives the size; the picture itself is read on the picture pool and put in when it
    // is there (a picture over the budget never is: a card with its size stands for it).
    const picvue::PictureFacts facts = picvue::ReadPictureFacts(path);
    const QSize shown = facts.IsReadable() && !facts.IsOverBudget() ? facts.size.scaled(size, Qt::KeepAspectRatio) : size;
    QImage picture;
    if (facts.IsOverBudget()) {
        picture = TooLargePicture(shown, facts.size);
    } else if (!FindLoadedPicture(path, shown, &picture)) {
        picture = QImage(QString::fromLatin1(kLoadingPicture)).scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPointer<QTextDocument> document = cursor.document();
        const QUrl url = QUrl::fromLocalFile(path);
        LoadPictureLater(path, shown, document, [document, url, shown](const QImage& read) {
            if (document && !read.isNull()) {
                document->addResource(QTextDocument::ImageResource, url,
                                      read.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation));
                document->markContentsDirty(0, document->characterCount());
            }
        });
    }
    picture = picture.size() == shown ? picture : picture.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QUrl url = QUrl::fromLocalFile(path);
    cursor.document()->addResource(QTextDocument::ImageResource, url, picture);
    QTextImageFormat format;
    format.setName(url.toString());
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    format.setAnchor(true);
    format.setAnchorHref(path);
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    cursor.insertImage(format);
}

// A card's title is the sender's own text: the host it opens stands under it (and in the tool
// tip) so that a title naming one site cannot hide a link to another.
void InsertLinkCard(QTextCursor& cursor, const UILinkSegment& card, const RenderFormats& formats, bool forInput)
{
    const QString target = WebTarget(card.url);
    const QString host = LinkCardHost(target);
    QTextCharFormat format = formats.Link(target, card.title);
    format.setProperty(kRichTextProperty1, card.action);
    format.setProperty(kRichTextProperty2, card.openmodel);
    format.setProperty(kRichTextProperty3, host);
    format.setToolTip(host);
    cursor.insertText(card.title, format);
    if (forInput) {
        return; // the editor sends what it holds: no line of ours joins the text
    }
    QTextCharFormat hostFormat = format;
    hostFormat.setFontUnderline(false);
    hostFormat.setForeground(QColor(0x99, 0x99, 0x99));
    QFont small = ContentFont();
    small.setPixelSize(12);
    hostFormat.setFont(small, QTextCharFormat::FontPropertiesSpecifiedOnly);
    cursor.insertText(QString(QChar::LineSeparator) + host, hostFormat);
    cursor.setCharFormat(formats.plain);
}

void InsertFile(QTextCursor& cursor, const CMsgInfo& msg)
{
    const QString path = msg.fileInfo.isFolder ? msg.fileInfo.folderPath : msg.fileInfo.filePath;
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    QTextCharFormat format;
    format.setObjectType(kFileTextObject);
    format.setProperty(kRichTextProperty1, absolute);
    format.setProperty(kRichTextProperty3, msg.fileInfo.isFolder);
    format.setAnchor(true);
    format.setAnchorHref(absolute);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

// The text of [from, to): one character per document position (U+2029 between blocks).
QString RangeText(QTextDocument* document, int from, int to)
{
    QTextCursor range(document);
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    return range.selectedText();
}

// Only this message's own text is searched, each name found in one walk over it: text typed before
// it in the editor or an earlier message stays as it is.
void InsertMentions(QTextCursor& cursor, const CMsgInfo& msg, const UIAtSegment& at, bool forInput, int messageStart)
{
    QTextDocument* document = cursor.document();
    const int messageEnd = cursor.position();
    const QString text = RangeText(document, messageStart, messageEnd);
    std::vector<MentionPattern> patterns;
    if (forInput) {
        for (const AtGidToName& mention : msg.atGidToName) {
            patterns.push_back({mention.atName, false});
        }
        // The editor's plain find: any case, anywhere; each occurrence becomes one object.
        const std::vector<MentionHit> hits = FindMentions(text, patterns, false, true);
        std::vector<std::pair<MentionHit, const AtGidToName*>> found;
        for (size_t i = 0; i < hits.size(); ++i) {
            if (hits[i].start >= 0) {
                found.emplace_back(hits[i], &msg.atGidToName[i]);
            }
        }
        // From the last to the first, so that the earlier positions stay valid.
        std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first.start > b.first.start; });
        for (const auto& [hit, mention] : found) {
            QTextCursor place(document);
            place.setPosition(messageStart + hit.start);
            place.setPosition(messageStart + hit.start + hit.length, QTextCursor::KeepAnchor);
            QTextCharFormat format = MentionFormat();
            format.setObjectType(kAtTextObject);
            format.setProperty(kRichTextProperty4, mention->atName);
            format.setProperty(kRichTextProperty2, mention->atGid);
            format.setProperty(kRichTextProperty1, mention->atName.trimmed() + QLatin1Char(' '));
            place.insertText(QString(QChar::ObjectReplacementCharacter), format);
        }
        return;
    }
    // Case-sensitive; a name without its "@" must stand as a word of its own, so that a short name
    // does not match inside other words. Only the colour changes: the text and font stay as written.
    for (const QString& name : at.names) {
        patterns.push_back({name, !name.startsWith(QLatin1Char('@'))});
    }
    for (const MentionHit& hit : FindMentions(text, patterns, true, false)) {
        if (hit.start >= 0) {
            QTextCursor place(document);
            place.setPosition(messageStart + hit.start);
            place.setPosition(messageStart + hit.start + hit.length, QTextCursor::KeepAnchor);
            place.mergeCharFormat(MentionFormat());
        }
    }
}

void InsertQuote(QTextCursor& cursor, const UIReferenceSegment& reference, bool forInput, int messageStart,
    Budget& budget)
{
    CMsgInfo quoted;
    quoted.text = reference.text;
    quoted.senderName = reference.senderName;
    quoted.sendTime = reference.time;
    quoted.msgId = reference.msgId;
    quoted.sessionId = reference.sessionId;
    quoted.sender = reference.sender;

    QTextCharFormat format;
    format.setObjectType(kReplyTextObject);
    format.setProperty(kRichTextProperty1, reference.text);
    format.setProperty(kRichTextProperty2, QVariant::fromValue(quoted));
    if (forInput) {
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        return;
    }
    // A bubble shows the quote as its first line of text, the sender's name and the quoted words
    // in small grey type; the object type makes a click on it jump to the quoted message.
    QFont small = ContentFont();
    small.setPixelSize(12);
    format.setFont(small);
    format.setAnchor(true);
    format.setForeground(QColor(0x5F, 0x5F, 0x5F));
    cursor.setPosition(messageStart);
    cursor.insertText(Tr("Reply") + QLatin1Char(' ') + reference.senderName + QStringLiteral(": "), format);
    bool any = false;
    for (const UISegmentPtr& part : reference.segments) {
        if (const auto text = part ? SegmentAs<UITxtSegment>(part) : nullptr) {
            QString line = text->text;
            line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
            if (budget.bounded) {
                line.truncate(ShownLength(line, budget.left));
                budget.Take(line.size());
            }
            cursor.insertText(line, format);
            any = true;
        } else if (const auto face = part ? SegmentAs<UISysFaceSegment>(part) : nullptr) {
            if (budget.Take(kEmoticonCost)) {
                InsertEmoticon(cursor, *face);
                any = true;
            }
        }
    }
    if (!any) {
        QString line = reference.text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (budget.bounded) {
            line.truncate(ShownLength(line, budget.left));
            budget.Take(line.size());
        }
        cursor.insertText(line, format);
    }
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.movePosition(QTextCursor::End);
}

} // namespace

QString LinkCardHost(const QString& target)
{
    constexpr int kMaxShownChars = 80;
    const QUrl url(target, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host() : QString();
    if (!host.isEmpty()) {
        return host;
    }
    // No host to name (another scheme, or not a valid address): the target itself, cut short.
    const QString plain = target.simplified();
    return plain.size() > kMaxShownChars ? plain.left(kMaxShownChars) + QChar(0x2026) : plain;
}

// Leaves out of the message's text in the document what no grapheme cluster shows (a cluster may
// run over several segments).
void CapClustersOfRange(QTextDocument* document, int from, int to)
{
    const std::vector<std::pair<int, int>> excess = LongClusterExcess(RangeText(document, from, to));
    for (auto it = excess.rbegin(); it != excess.rend(); ++it) {
        QTextCursor range(document);
        range.setPosition(from + it->first);
        range.setPosition(from + it->first + it->second, QTextCursor::KeepAnchor);
        range.removeSelectedText();
    }
}

bool InsertMsgContentToCursor(QTextCursor& cursor, CMsgInfo& msg, bool forInput)
{
    if (!cursor.document()) {
        return false;
    }
    // One edit block: the document is laid out once, not after every inserted run.
    cursor.beginEditBlock();
    const RenderFormats formats;
    cursor.setCharFormat(formats.plain);
    const int messageStart = cursor.position();
    const bool ownMessage = IsOwnMessage(msg);
    // A copy: the list may not change while it is walked, but the segments are shared.
    const UISegmentList segments = msg.segments;
    const bool onlyPicture = std::count_if(segments.begin(), segments.end(), [](const UISegmentPtr& segment) {
                                 return segment && segment->type == 2;
                             }) <= 1;
    // A message's text costs the interface what its shown form costs; the editor shows its own
    // text whole.
    Budget budget{kShownTextBudget, !forInput};
    // A bubble's quote is put first once the rest is in, so that mentions are looked for in the
    // message's own words.
    std::shared_ptr<UIReferenceSegment> quote;
    for (const UISegmentPtr& segment : segments) {
        if (!segment) {
            continue;
        }
        switch (segment->type) {
        case 0:
            if (const auto text = SegmentAs<UITxtSegment>(segment)) {
                InsertText(cursor, *text, ownMessage, formats, budget);
            }
            break;
        case 1:
            if (const auto face = SegmentAs<UISysFaceSegment>(segment); face && budget.Take(kEmoticonCost)) {
                InsertEmoticon(cursor, *face);
            }
            break;
        case 2:
            if (const auto image = SegmentAs<UIImageSegment>(segment); image && budget.Take(kPictureCost)) {
                InsertPicture(cursor, msg, *image, forInput, onlyPicture);
            }
            break;
        case 3:
            if (const auto card = SegmentAs<UILinkSegment>(segment); card && budget.Take(card->title.size())) {
                InsertLinkCard(cursor, *card, formats, forInput);
            }
            break;
        case 5:
            InsertFile(cursor, msg);
            break;
        case 8:
            if (const auto at = SegmentAs<UIAtSegment>(segment)) {
                InsertMentions(cursor, msg, *at, forInput, messageStart);
            }
            break;
        case 10:
            if (const auto reference = SegmentAs<UIReferenceSegment>(segment); reference && forInput) {
                InsertQuote(cursor, *reference, true, messageStart, budget);
            } else if (reference) {
                quote = reference;
            }
            break;
        default:
            break;
        }
    }
    if (budget.bounded) {
        CapClustersOfRange(cursor.document(), messageStart, cursor.position());
    }
    if (quote) {
        InsertQuote(cursor, *quote, forInput, messageStart, budget);
    }
    cursor.endEditBlock();
    return budget.cut;
}

} // namespace ClientUtils
