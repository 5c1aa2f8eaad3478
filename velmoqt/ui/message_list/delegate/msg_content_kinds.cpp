/*
 * Names what a message row shows. The message type first decides one cell kind; only a text cell
 * is then walked segment by segment for the parts inside it, each named once in the order it first
 * appears. The names returned are literals in the functions, while AllKinds publishes a separate
 * table, so a name added in one place must be added in the other.
 */
#include "msg_content_kinds.h"

#include "msg_list_rules.h"

#include "client_utils/gui/link_helpers.h"
#include "data/content_segments.h"
#include "data/msg_info.h"
#include "data/msg_type.h"

namespace msg_content_kinds {

namespace {

// Cell kinds first (one per message), then the parts of a text bubble (several per message).
const char* const kKinds[] = {
    "text", "picture", "video", "voice", "file", "folder", "chat_record", "poll", "popup_notice",
    "operation_notice", "recall_notice", "news_card", "link_card", "mail_card", "online_doc_card", "net_disk",
    "online_doc", "remote_help", "call", "location", "summary",
    // Parts of a text bubble.
    "link", "emoticon", "inline_picture", "link_run", "mention", "quote",
};

// SplitLinks cuts the text into pieces and flags the links in second; the first flagged piece
// settles the answer.
bool HasLink(const QString& text)
{
    ClientUtils::LinkPieces pieces;
    ClientUtils::SplitLinks(text, pieces);
    for (const auto& piece : pieces) {
        if (piece.second) {
            return true;
        }
    }
    return false;
}

// The cell a message is drawn on, as the delegate picks it.
QString CellKind(const CMsgInfo& msg)
{
    const int type = msg.msgType;
    // Only a single segment makes a picture cell. With two or more segments these types fall
    // through to the default text cell, and KindsOf then reports the picture as a part. A video
    // needs no segment.
    const bool media = ((type == kMsgTypeTextImage || type == kMsgTypeImage) && msg.segments.size() == 1)
                       || type == kMsgTypeVideo;
    if (media) {
        return type == kMsgTypeVideo ? QStringLiteral("video") : QStringLiteral("picture");
    }
    switch (type) {
    case kMsgTypeVoice:
        return QStringLiteral("voice");
    case kMsgTypeAppNews:
    case kMsgTypeLinkCard:
    case kMsgTypeEntMail:
        // The link type in the content goes before the message type: all three types become an
        // online document card when it is 5.
        if (msg_list_rules::ExlinkType(msg.content) == 5) {
            return QStringLiteral("online_doc_card");
        }
        return type == kMsgTypeAppNews ? QStringLiteral("news_card")
                                       : type == kMsgTypeLinkCard ? QStringLiteral("link_card")
                                                                  : QStringLiteral("mail_card");
    case kMsgTypeNetDisk:
        return QStringLiteral("net_disk");
    case kMsgTypeOnlineDoc:
        return QStringLiteral("online_doc");
    case kMsgTypeRdp:
        return QStringLiteral("remote_help");
    case kMsgTypeFile:
    case kMsgTypeAppFile:
    case kMsgTypeLargeFile:
        return msg.fileInfo.isFolder ? QStringLiteral("folder") : QStringLiteral("file");
    case kMsgTypePoll:
        return QStringLiteral("poll");
    case kMsgTypeBroadcast:
    case kMsgTypeSystem:
        return QStringLiteral("popup_notice");
    case kMsgTypeChatRecord:
        return QStringLiteral("chat_record");
    case kMsgTypeRecall:
        return QStringLiteral("recall_notice");
    case kMsgTypeOptNotice:
    case kMsgTypeLocalOptNotice:
        return QStringLiteral("operation_notice");
    case kMsgTypeCall:
        return QStringLiteral("call");
    case kMsgTypeLocation:
        return QStringLiteral("location");
    case kMsgTypeFileAlt:
    case 24:
        return QStringLiteral("summary");
    default:
        return QStringLiteral("text");
    }
}

} // namespace

const QStringList& AllKinds()
{
    // Built on the first call, once even if several threads arrive together, and kept, so the
    // returned reference stays valid.
    static const QStringList kinds = [] {
        QStringList all;
        for (const char* kind : kKinds) {
            all << QLatin1String(kind);
        }
        return all;
    }();
    return kinds;
}

QStringList KindsOf(const CMsgInfo& msg)
{
    // This must come before CellKind, which has no case named for the history tip and answers
    // "text" for types it does not list.
    if (msg_list_rules::IsDivider(msg) || msg.msgType == kMsgTypeHistoryTip) {
        return {};
    }
    const QString cell = CellKind(msg);
    QStringList kinds{cell};
    // Only a text bubble has parts; the segments of other cells add nothing.
    if (cell != QLatin1String("text")) {
        return kinds;
    }
    for (const UISegmentPtr& segment : msg.segments) {
        if (!segment) {
            continue;
        }
        QString part;
        switch (segment->type) {
        case 0:
            // Plain words add no part, so a message without links gives just "text". A segment
            // that does not cast to the text type is passed over.
            if (const auto text = SegmentAs<UITxtSegment>(segment); text && HasLink(text->text)) {
                part = QStringLiteral("link");
            }
            break;
        case 1:
            part = QStringLiteral("emoticon");
            break;
        case 2:
            part = QStringLiteral("inline_picture");
            break;
        case 3:
            part = QStringLiteral("link_run");
            break;
        case 8:
            // A mention without names is not reported.
            if (const auto at = SegmentAs<UIAtSegment>(segment); at && !at->names.empty()) {
                part = QStringLiteral("mention");
            }
            break;
        case 10:
            part = QStringLiteral("quote");
            break;
        default:
            break;
        }
        // Segments holding a link, an emoticon, another emoticon and a second link give "text",
        // "link", "emoticon".
        if (!part.isEmpty() && !kinds.contains(part)) {
            kinds << part;
        }
    }
    return kinds;
}

} // namespace msg_content_kinds
