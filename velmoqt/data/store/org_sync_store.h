#pragma once

#include "data/user_info.h"

#include <QSqlDatabase>
#include <QString>

// The unknown users (met in sessions, absent from the organisation tree) of one copy of
// "org.db": read from the old file and written into a newly downloaded one, so that they survive
// the replacement of the organisation database. Each store has a connection of its own, so an
// old-copy store and a new-file store may be open at the same time.
// Made, used and destroyed on "sync_org_db_thread" only (the connection belongs to that thread).
class COrgSyncStore final {
public:
    // key: the databases' password. isNew: the file was just downloaded and is keyed (encrypted
    // when it is plain) with the key; otherwise an existing file is opened with the key and
    // encrypted with it when it is plain. An existing file with an empty key is opened without one.
    COrgSyncStore(const QString& path, const QString& key, bool isNew);
    ~COrgSyncStore();

    COrgSyncStore(const COrgSyncStore&) = delete;
    COrgSyncStore& operator=(const COrgSyncStore&) = delete;

    // False when the file could not be opened (the reason is logged); every operation then fails.
    [[nodiscard]] bool IsOpen() const;

    // Appends every stored unknown user; false (users untouched) when the rows cannot be read.
    bool GetUnknownUserList(CUserInfoList& users);
    // Writes the users in one transaction, a stored gid replaced. A user that cannot be written
    // is logged and skipped; the others are still committed. True only when every user was
    // written and committed.
    bool SaveUnkownUsers(const CUserInfoList& users);

private:
    void _initTables();

    QSqlDatabase m_db;
};
