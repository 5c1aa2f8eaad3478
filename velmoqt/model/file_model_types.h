#pragma once

// The value types of the file model's signals. Any thread.

#include <QMetaType>
#include <QString>

#include <cstdint>

// One transfer that an enterprise web application asks for (the pages' record of it). Only the
// fields that the client reads or writes are kept.
struct ProxyLocalFileInfo {
    int32_t svrType = 0; // file server kind: 0 file service, 1 net-disk session files, 2 net disk, 3 feedback
    QString bucketId;
    QString fileId; // "<md5>-<size>" once known
    QString filePath; // the local file
    QString srcPath; // what is actually uploaded: filePath, or a readable copy of it
    QString svrBucketId; // the bucket id as sent to the server
    QString fileDir; // the folder inside the net disk
    QString operationId; // sent as the folder id
};

Q_DECLARE_METATYPE(ProxyLocalFileInfo)

// Registers the types above and those of the signals' other arguments; idempotent.
void RegisterFileModelMetaTypes();
