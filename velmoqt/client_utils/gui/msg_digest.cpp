#include "client_utils/gui/msg_digest.h"

#include "data/msg_info.h"
#include "data/sys_face_table.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTextCursor>

namespace ClientUtils {

namespace {

constexpr int kLineWidth = 295;
constexpr int kMaxEntries = 3;

QString Tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// One line of text: every line or paragraph break becomes a blank, so a name or file name cannot
// add lines to the preview. A preview line shows a few dozen characters: only the start of a longer
// text is kept, so that measuring and eliding it costs the same for a megabyte.
QString OneLine(QString text)
{
    constexpr int kMaxLineChars = 512;
    if (text.size() > kMaxLineChars) {
        const bool pair = text.at(kMaxLineChars - 1).isHighSurrogate();
        text.truncate(pair ? kMaxLineChars - 1 : kMaxLineChars);
    }
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0x000A: // line feed
        case 0x000B: // vertical tab
        case 0x000C: // form feed
        case 0x000D: // carriage return
        case 0x001C: // file, group and record separators
        case 0x001D:
        case 0x001E:
        case 0x0085: // next line
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return text;
}

// Embeddings, overrides, isolates and marks: a name holding one could close our isolate early or
// reorder the text after it, so they are dropped from names before isolating.
bool IsDirectionControl(ushort u)
{
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// A name between a first-strong isolate and its closing mark: nothing in it can reorder the colon
// and summary after it.
QString Isolated(const QString& name)
{
    QString plain;
    plain.reserve(name.size() + 2);
    plain += QChar(0x2068);
    for (const QChar c : name) {
        if (!IsDirectionControl(c.unicode())) {
            plain += c;
        }
    }
    plain += QChar(0x2069);
    return plain;
}

// The fixed text that stands before an entry's content, by message type.
QString TypeText(const ChatRecordItem& entry, const QFontMetrics& metrics, int budget)
{
    switch (entry.msgType) {
    case kMsgTypeFile:
    case kMsgTypeAppFile:
    case kMsgTypeLargeFile:
        return Isolated(metrics.elidedText(OneLine(entry.summary), Qt::ElideRight, budget));
    case kMsgTypeVoice:
        return Tr("[Voice]");
    case kMsgTypeVideo:
        return Tr("[Video]");
    case kMsgTypeImage:
        return Tr("[Image]");
    case kMsgTypePoll:
        return Tr("[Poll]");
    case kMsgTypeCall:
        return Tr("[Voice/video call]");
    case kMsgTypeLocation:
        return Tr("[Location message]");
    case kMsgTypeRdp:
        return Tr("[Retmote Desktop]");
    case kMsgTypeNetDisk:
        return Tr("Network disk");
    case kMsgTypeOnlineDoc:
        return Tr("[Online doc]");
    default:
        return QString();
    }
}

QString ContentLine(const ChatRecordItem& entry, const QFontMetrics& metrics)
{
    QString line;
    // The line's width so far, kept as pieces are added: measuring the whole growing line at every
    // emoticon made a long history quadratic. Once the line is full, nothing more is added.
    int width = 0;
    const auto add = [&](const QString& piece) {
        if (width > kLineWidth) {
            return; // past the ellipsis: nothing more shows
        }
        line += piece;
        width += metrics.horizontalAdvance(piece);
    };
    for (const UISegmentPtr& segment : entry.segments) {
        if (!segment) {
            continue;
        }
        switch (segment->type) {
        case 0:
            // Segments are shared with the message list: the text is read, never rewritten.
            if (const auto text = SegmentAs<UITxtSegment>(segment)) {
                add(OneLine(text->text));
            }
            break;
        case 1:
            if (width < kLineWidth) {
                const auto face = SegmentAs<UISysFaceSegment>(segment);
                const QString faceText = GetSysFaceText(face ? face->code : QString());
                add(faceText == Tr("[Sticker]")
                        ? Tr("[New system sticker not supported, please update the current version]")
                        : faceText);
            }
            break;
        case 2:
            add(Tr("[Image]"));
            break;
        case 5:
            if (const auto file = SegmentAs<UIFileSegment>(segment)) {
                add(Isolated(OneLine(file->name)));
            }
            break;
        case 6:
            add(Tr("[Voice messages, please use the mobile client to view]"));
            break;
        case 12:
            add(Tr("[Video messages, please use the mobile client to view]"));
            break;
        case 17:
            add(Tr("[Location messages, please use the mobile client to view]"));
            break;
        default:
            add(Tr("[Unknown Message! Please update client to view]"));
            break;
        }
    }
    return line;
}

} // namespace

void InsertMsgDigest(QTextCursor& cursor, const CMsgInfo& msg)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);

    if (msg.segments.empty() || !msg.segments.front() || msg.segments.front()->type != 11) {
        return;
    }
    const auto history = SegmentAs<UIRecordSegment>(msg.segments.front());
    if (!history) {
        return;
    }
    const int count = static_cast<int>(history->records.size());
    for (int i = 0; i < count && i < kMaxEntries; ++i) {
        const ChatRecordItem& entry = history->records[static_cast<size_t>(i)];
        const QString prefix = Isolated(OneLine(entry.senderName)) + QLatin1Char(':');
        cursor.insertText(prefix);
        const int budget = kLineWidth - metrics.horizontalAdvance(prefix);
        cursor.insertText(TypeText(entry, metrics, budget));
        cursor.insertText(metrics.elidedText(ContentLine(entry, metrics), Qt::ElideRight, budget));
        if (i + 1 < count) {
            cursor.insertBlock();
        }
    }
}

} // namespace ClientUtils
