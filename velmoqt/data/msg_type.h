#pragma once

#include <QtGlobal>

#include <cstdint>

// Message kinds: the "msgType" of a message's content and of the history tables. Values from -2
// to 30 come from the server; 10000 and up exist only inside the client.
enum MsgType : int32_t {
    kMsgTypeAtReferenceOld = -2, // decoded like kMsgTypeRichText
    kMsgTypeNone = -1,
    kMsgTypeText = 0,
    kMsgTypeTextImage = 1,
    kMsgTypeFile = 3,
    kMsgTypeVoice = 4,
    kMsgTypeBroadcast = 5, // a pop-up notice
    kMsgTypeSystem = 6, // a pop-up notice
    kMsgTypeSms = 7,
    kMsgTypeRichText = 10, // mentions and a quoted message
    kMsgTypeChatRecord = 12,
    kMsgTypeVideo = 13,
    kMsgTypeFileAlt = 14, // decoded as a file
    kMsgTypeContentText = 15,
    kMsgTypeImage = 16,
    kMsgTypeAppNews = 17,
    kMsgTypeAppFile = 18,
    kMsgTypeLinkCard = 19,
    kMsgTypeRecall = 20,
    kMsgTypeOptNotice = 21,
    kMsgTypePoll = 22,
    kMsgTypeCall = 23,
    kMsgTypeEntMail = 25,
    kMsgTypeLocation = 26,
    kMsgTypeRdp = 27,
    kMsgTypeNetDisk = 28,
    kMsgTypeLargeFile = 29, // 1 GiB and more
    kMsgTypeOnlineDoc = 30,
    kMsgTypeTimeDivider = 10000,
    kMsgTypeHistoryTip = 10001,
    kMsgTypeLocalOptNotice = 10002, // shown like an operation notice
};

// Files of kLargeFileSize bytes and more travel as kMsgTypeLargeFile, uncompressed.
constexpr qint64 kLargeFileSize = 1073741824;

// State of a message's file transfer (`fileState`).
enum E_FILE_STATE : int32_t {
    kFileNone = -1,
    kFileSucc = 0,
    kFileExpired = 1,
    kFileLocalDeleted = 2,
    kFileSendFailed = 3,
    kFileRecvFailed = 4,
    kFileRecving = 5,
    kFileSending = 6,
    kFileNetError = 9,
    kFileWaitReceipt = 10,
    kFileSendCancel = 11,
    kFileRecvCancel = 12,
    kFileOverLimit = 13,
    kFileCalcFolderSize = 14,
    kFileZipFolder = 15,
    kFileEmptyFolder = 16,
    kFileGroupSpaceFull = 17,
    kFileRecvFailedNoRetry = 18,
    kFileInUse = 19,
    kFileSvrForbidden = 1000100,
};
