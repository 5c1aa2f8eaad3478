#pragma once

// (Not named ui_segment.h: Qt's uic step takes every "ui_*.h" include for a generated form.)

#include <QString>
#include <QtGlobal>

#include <memory>
#include <set>
#include <vector>

// The typed parts of a message's content. Segments are made on the thread that decodes or packs a
// message and are read-only once published in a segment list; lists share them by pointer.

struct UISegment {
    virtual ~UISegment() = default;
    // Holders test this first, then convert with dynamic_cast (UIEntMailSegment may carry 16).
    int type = -1;
};

using UISegmentPtr = std::shared_ptr<UISegment>;
using UISegmentList = std::vector<UISegmentPtr>;

// The kind of a segment or null; a segment whose type number says one kind but whose object is
// another is treated as that other kind.
template <typename Kind>
std::shared_ptr<Kind> SegmentAs(const UISegmentPtr& segment)
{
    return std::dynamic_pointer_cast<Kind>(segment);
}

struct UITxtSegment : UISegment {
    UITxtSegment() { type = 0; }
    // Plain text as typed; a link card is written only for runs the client added as one.
    QString text;
};

struct UISysFaceSegment : UISegment {
    UISysFaceSegment() { type = 1; }
    QString code;
};

struct UIFileSegment : UISegment {
    UIFileSegment() { type = 5; }
    QString name;
    qint64 size = 0;
    QString id; // empty until uploaded
    bool isFolder = false;
};

struct UIImageSegment : UIFileSegment {
    UIImageSegment() { type = 2; }
    int height = 0;
    int width = 0;
    int isGif = 0;
};

struct UILinkSegment : UISegment {
    UILinkSegment() { type = 3; }
    QString title;
    QString url;
    int openmodel = 0;
    int appaction = 0;
    int action = 0;
};

struct AtUser {
    qint64 gid = 0;
    QString name;
};

struct UIAtSegment : UISegment {
    UIAtSegment() { type = 8; }
    std::set<qint64> gids; // 1 stands for every member
    std::set<QString> names;
    std::vector<AtUser> atList; // in the order added, duplicates kept
    QString text;
};

struct NewsItem {
    QString title;
    QString mediaId;
    QString digest;
    QString url; // a card's address, or an application article's id
    QString extraText;
    QString params;
    QString subTitle;
    QString pushTips;
    int linkType = 0;
};

struct UINewsSegment : UISegment {
    UINewsSegment() { type = 9; }
    std::vector<NewsItem> items;
};

struct UIReferenceSegment : UISegment {
    UIReferenceSegment() { type = 10; }
    qint64 time = 0;
    QString senderName;
    QString text;
    double msgId = 0.0;
    QString sessionId;
    qint64 sender = 0;
    UISegmentList segments;
};

struct ChatRecordItem {
    qint64 sender = 0;
    QString senderName;
    qint64 sendTime = 0;
    QString summary;
    int msgType = 0;
    int sessType = 0;
    QString content;
    QString entLogoFilePath;
    UISegmentList segments;
};

struct UIRecordSegment : UISegment {
    UIRecordSegment() { type = 11; }
    QString title;
    std::vector<ChatRecordItem> records;
};

struct UIOptSegment : UISegment {
    UIOptSegment() { type = 13; }
    bool unDisplay = false;
    int optType = 0;
    int voteId = 0;
    QString text;
    QString title;
};

struct UIVoteSegment : UISegment {
    UIVoteSegment() { type = 14; }
    int voteId = 0;
    QString title;
    qint64 deadLine = 0;
};

struct UIRdpSegment : UISegment {
    UIRdpSegment() { type = 18; }
    QString senderName;
    QString content; // the invitation's content JSON, sent and stored unchanged
    double msgId = 0.0;
    qint64 sender = 0;
};

struct UINetDiskSegment : UISegment {
    UINetDiskSegment() { type = 19; }
    QString name;
    qint64 size = 0;
    QString id;
    int itemType = 1;
};

struct UIOnlineDocSegment : UISegment {
    UIOnlineDocSegment() { type = 20; }
    QString name;
    qint64 size = 0;
    QString id;
    QString ownerName; // may be empty: then the owner's gid names the owner
    qint64 owner = 0;
};

struct UIEntMailSegment : UISegment {
    UIEntMailSegment() { type = 25; }
    qint64 time = 0;
    QString title;
    QString sender;
    QString url;
};
