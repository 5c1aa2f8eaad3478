#include "org_data_mgr.h"

#include "org_data_mgr_queue.h"

#include "app_context.h"
#include "data_folder_ini.h"
#include "file_helpers.h"
#include "org_service.h"
#include "time_text.h"

#include "core/log_message.h"
#include "data/store/org_sync_store.h"
#include "platform/log_stream_qt.h"
#include "sqlcipher_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

const char* const COrgDataMgr::kMainQueue = "main_org_db_thread";
const char* const COrgDataMgr::kSyncQueue = "sync_org_db_thread";

COrgDataMgr::COrgDataMgr()
    : m_clock([] { return ClientUtils::GetCurrentMSecsSinceEpoch(); }), m_service(std::make_shared<COrgService>())
{
}

COrgDataMgr::~COrgDataMgr()
{
    // The store's connection belongs to the main queue's thread: end it there.
    org_queue::DestroyOn(kMainQueue, std::move(m_store));
}

QString COrgDataMgr::_orgDbPath() const
{
    return m_dbDir + QStringLiteral("/org.db");
}

QString COrgDataMgr::_tmpDir() const
{
    return m_dbDir + QStringLiteral("/tmp");
}

QString COrgDataMgr::_tmpDbPath() const
{
    return m_dbDir + QStringLiteral("/tmp/org.db");
}

void COrgDataMgr::SetClock(std::function<qint64()> clock)
{
    std::lock_guard<std::mutex> lock(m_expandMutex);
    m_clock = std::move(clock);
}

std::shared_ptr<COrgStore> COrgDataMgr::GetOrgStore() const
{
    std::lock_guard<std::mutex> lock(m_storeMutex);
    return m_store;
}

void COrgDataMgr::_warmPages(const std::weak_ptr<COrgStore>& store)
{
    // A part per turn of the queue: a search or lookup asked meanwhile waits for one part at most.
    org_queue::Post(kMainQueue, [store] {
        const auto warmed = store.lock();
        if (warmed && warmed->WarmSearchPages()) {
            _warmPages(store);
        }
    });
}

void COrgDataMgr::_openStore()
{
    auto store = std::make_shared<COrgStore>(m_dbDir, m_password);
    // The colleague search is loaded into memory apart from this queue, once per opened file, and
    // installed here when ready; searches meanwhile run the store's statements. The store may be
    // gone by then (a swap, sign-out).
    std::weak_ptr<COrgStore> opened = store;
    store->SetSearchLoadedHandler([opened] {
        org_queue::Post(kMainQueue, [opened] {
            if (const auto loaded = opened.lock()) {
                loaded->PrepareSearchInBackground();
            }
        });
    });
    store->PrepareSearchInBackground();
    // The pages are warmed while the search loads (a quarter of the load's work, so over before it
    // is in): warmed after it, their parts ran between the first searches' turns of this queue.
    _warmPages(opened);
    std::lock_guard<std::mutex> lock(m_storeMutex);
    m_store = std::move(store);
}

void COrgDataMgr::Init(const QString& dbDir, const QString& password, int32_t orgId)
{
    m_dbDir = dbDir;
    m_password = password;
    m_orgId = orgId;
    if (!QFileInfo::exists(_orgDbPath())) {
        ZLOG_ERROR << "The org.db doesn't exist";
        ClientUtils::MakeDirIfMissing(_tmpDir());
        WriteFileVersionIni(QStringLiteral("0"));
        WriteFileIdIni(QStringLiteral("0"));
    }
    // Opening derives the database key: the main queue does it beside the other stores' opens, and
    // every later use of the store runs there after it. The sync queue looks at the file itself
    // (rescue, swap), so its work waits for the open too; a failed or refused open breaks the
    // promise, which ends that wait as well.
    auto opened = std::make_shared<std::promise<void>>();
    std::shared_future<void> done = opened->get_future().share();
    std::weak_ptr<COrgDataMgr> weak = weak_from_this();
    org_queue::Post(kMainQueue, [weak, opened] {
        if (const auto self = weak.lock()) {
            self->_openStore();
        }
        opened->set_value();
    });
    org_queue::Post(kSyncQueue, [done] { done.wait(); });
}

COrgDataMgr::SyncResult COrgDataMgr::SyncOrg()
{
    auto self = shared_from_this();
    return org_queue::Run<SyncResult>(kSyncQueue, [self] { return self->_syncOrg(); }, kSyncFailed);
}

COrgDataMgr::SyncResult COrgDataMgr::_syncOrg()
{
    bool isNumber = false;
    qint64 version = ReadFileVersionIni().toLongLong(&isNumber, 10);
    if (!isNumber || version <= 0) {
        version = 1;
    }
    ErrInfo err;
    const OrgDbInfo info = m_service->GetOrgDbInfo(m_orgId, version, err);
    if (!info.ok) {
        ZLOG_ERROR << "fail to get org db fileid";
        return kSyncFailed;
    }
    if (info.wait) {
        const SyncResult result = kSyncWaitServerPush;
        ZLOG_INFO << "wait server push org update event";
        return result;
    }
    return _downloadOrgDb(info.fileId, err) ? kSyncSucceeded : kSyncFailed;
}

bool COrgDataMgr::HandleOrgUpdateEvent(const QString& fileId, ErrInfo& err)
{
    if (fileId == ReadFileIdIni()) {
        return false;
    }
    auto self = shared_from_this();
    ErrInfo* errOut = &err;
    return org_queue::Run<bool>(kSyncQueue, [self, fileId, errOut] { return self->_downloadOrgDb(fileId, *errOut); },
                                false);
}

// The live file stays in place and open until the new one is downloaded, keyed and holds the
// rescued users; only then is it swapped by rename on the main queue. A failure at any step
// leaves the old file, its store and fileid.ini as they were.
bool COrgDataMgr::_downloadOrgDb(const QString& newFileId, ErrInfo& err)
{
    if (newFileId.isEmpty()) {
        ZLOG_INFO << "download org fail, newFileId is empty";
        return false;
    }
    if (newFileId == ReadFileIdIni()) {
        err.message = QCoreApplication::translate("COrgDataMgr", "Current org is up to date");
        return true;
    }
    ClientUtils::MakeDirIfMissing(_tmpDir());
    const QString tmp = _tmpDbPath();

    CUserInfoList rescued;
    if (!_rescueUnknownUsers(rescued)) {
        return false;
    }
    if (!m_service->DownloadOrgDb(newFileId, tmp, err)) {
        ZLOG_INFO << "DownloadOrgDb org.db from net failed,fileId:" << newFileId;
        QFile::remove(tmp);
        return false;
    }
    if (!_prepareDownloadedDb(tmp, rescued) || !_replaceOrgDb(tmp)) {
        ZLOG_ERROR << "replace org.db fail";
        QFile::remove(tmp);
        return false;
    }
    WriteFileIdIni(newFileId);
    return true;
}

// Reads the unknown users of the live file.
bool COrgDataMgr::_rescueUnknownUsers(CUserInfoList& users)
{
    const QString org = _orgDbPath();
    const QString tmp = _tmpDbPath();
    if (QFileInfo::exists(tmp) && !QFile::remove(tmp)) {
        ZLOG_ERROR << "remove tmp org.db failed:" << tmp;
        return false;
    }
    if (!QFileInfo::exists(org)) {
        return true;
    }
    // Read on the main queue, between the live store's transactions, through a connection of
    // its own that is made and ended there; no copy of the whole file is needed.
    const QString password = m_password;
    const bool read = org_queue::Run<bool>(kMainQueue, [org, password, &users] {
        COrgSyncStore old(org, password, false);
        return old.IsOpen() && old.GetUnknownUserList(users);
    }, false);
    if (!read) {
        // Unread, they are lost only until later lookups fetch them again.
        ZLOG_WARNING << "unknown users of the old org.db not read";
        users.clear();
    }
    return true;
}

// Keys the downloaded plain file, writes the rescued users into it and checks that it opens.
bool COrgDataMgr::_prepareDownloadedDb(const QString& tmpPath, const CUserInfoList& rescued)
{
    if (QFileInfo(tmpPath).size() <= 0) {
        ZLOG_ERROR << "downloaded org.db is empty";
        return false;
    }
    {
        // The store's tables and indexes are built into the plain file here, off the main queue:
        // the swap's first open would otherwise build the search index while queries wait, and
        // built before the keying, its pages are encrypted once, by the keying's copy.
        COrgStore schema(tmpPath, QString(), velmo::sqlcipher::kDriverName, QStringLiteral("org_prepare"));
        const bool built = schema.IsOpen();
        schema.RemoveConnection();
        if (!built) {
            ZLOG_ERROR << "downloaded org.db cannot be opened";
            return false;
        }
    }
    COrgSyncStore fresh(tmpPath, m_password, true);
    if (!fresh.IsOpen()) {
        ZLOG_ERROR << "downloaded org.db cannot be opened";
        return false;
    }
    if (!rescued.empty() && !fresh.SaveUnkownUsers(rescued)) {
        ZLOG_ERROR << "unknown users not written into the downloaded org.db";
        return false;
    }
    // The keying reopened the file with the key; a read through that connection checks it
    // before it may replace the live one.
    CUserInfoList users;
    return fresh.GetUnknownUserList(users);
}

bool COrgDataMgr::_replaceOrgDb(const QString& tmpPath)
{
    auto self = shared_from_this();
    return org_queue::Run<bool>(kMainQueue, [self, tmpPath] { return self->_swapOnMainQueue(tmpPath); }, false);
}

bool COrgDataMgr::_swapOnMainQueue(const QString& tmpPath)
{
    const QString org = _orgDbPath();
    const QString backup = org + QStringLiteral(".old");
    {
        std::shared_ptr<COrgStore> live;
        {
            std::lock_guard<std::mutex> lock(m_storeMutex);
            live = std::move(m_store);
        }
        if (live) {
            live->RemoveConnection();
        }
    }
    // A second name for the old file, so that it can come back if the new one does not open.
    ::unlink(QFile::encodeName(backup).constData());
    const bool haveBackup = ::link(QFile::encodeName(org).constData(), QFile::encodeName(backup).constData()) == 0;
    if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(org).constData()) != 0) {
        ZLOG_ERROR << "copy sourceFile:" << tmpPath << "to tagret file:" << org << "failed";
        if (haveBackup) {
            ::unlink(QFile::encodeName(backup).constData());
        }
        _openStore();
        return false;
    }
    _openStore();
    const bool opened = GetOrgStore()->IsOpen();
    if (!opened && haveBackup) {
        ZLOG_ERROR << "new org.db does not open; the old one is kept";
        {
            std::lock_guard<std::mutex> lock(m_storeMutex);
            m_store->RemoveConnection();
            m_store.reset();
        }
        std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(org).constData());
        _openStore();
        return false;
    }
    if (haveBackup) {
        ::unlink(QFile::encodeName(backup).constData());
    }
    return opened;
}
