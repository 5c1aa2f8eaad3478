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

// The fixed text that stands before an entry's content, by message type.
QString TypeText(const ChatRecordItem& entry, const QFontMetrics& metrics, int budget)
{
    switch (entry.msgType) {
    case kMsgTypeFile:
    case kMsgTypeAppFile:
    case kMsgTypeLargeFile:
        return metrics.elidedText(entry.summary, Qt::ElideRight, budget);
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
    for (const UISegmentPtr& segment : entry.segments) {
        if (!segment) {
            continue;
        }
        switch (segment->type) {
        case 0:
            if (const auto text = SegmentAs<UITxtSegment>(segment)) {
                text->text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                line += text->text;
            }
            break;
        case 1:
            if (metrics.horizontalAdvance(line) < kLineWidth) {
                const auto face = SegmentAs<UISysFaceSegment>(segment);
                const QString faceText = GetSysFaceText(face ? face->code : QString());
                line += faceText == Tr("[Sticker]")
                            ? Tr("[New system sticker not supported, please update the current version]")
                            : faceText;
            }
            break;
        case 2:
            line += Tr("[Image]");
            break;
        case 5:
            if (const auto file = SegmentAs<UIFileSegment>(segment)) {
                line += file->name;
            }
            break;
        case 6:
            line += Tr("[Voice messages, please use the mobile client to view]");
            break;
        case 12:
            line += Tr("[Video messages, please use the mobile client to view]");
            break;
        case 17:
            line += Tr("[Location messages, please use the mobile client to view]");
            break;
        default:
            line += Tr("[Unknown Message! Please update client to view]");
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
        const QString prefix = entry.senderName + QLatin1Char(':');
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
