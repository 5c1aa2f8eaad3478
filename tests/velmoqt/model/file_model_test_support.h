/*
 * Gives the file model a signed-in user without a server and makes its asynchronous results
 * readable in straight test code. FileModelContext answers both context interfaces from one root
 * folder, with data managers that stay null unless a test sets them. A test creates the folders,
 * installs the context, starts a transfer on the model and hands the promise to Settle, which runs
 * the event loop until the outcome is there. FileModelTestAccess passes calls on to private rules
 * of the model.
 */
#pragma once

// What the file model tests share: a model context on a temporary user folder, the door to the
// model's private rules, and small file helpers. Main thread.

#include "file_model.h"
#include "model_hub.h"
#include "model_tasks.h"
#include "session_model_test_access.h"

#include "client_utils/app_context.h"
#include "zr_gen/api.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <utility>

class CFileDataMgr;
class CSessionDataMgr;
class CSettingDataMgr;

namespace velmo::file_model_test {

// The signed-in user's folders below root: db, image, file, upload, customMenu/upload.
class FileModelContext final : public IModelContext, public ClientUtils::IAppContext {
public:
    explicit FileModelContext(QString root) : m_root(std::move(root)) {}

    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return session; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return nullptr; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return nullptr; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return setting; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }
    std::shared_ptr<CFileDataMgr> FileDataMgr() const override { return files; }
    // Read at each call, so a test may change the public gid, or the managers below, after the
    // context is installed.
    qint64 GetGid() const override { return gid; }
    QString GetImageDir() const override { return m_root + QStringLiteral("/image"); }
    QString GetRecvFilePath() const override { return m_root + QStringLiteral("/file"); }
    QString GetDefaultRecvFileDir() const override { return m_root + QStringLiteral("/file"); }
    QString GetUploadDir() const override { return m_root + QStringLiteral("/upload"); }
    QString GetCustomMenuUploadDir() const override { return m_root + QStringLiteral("/customMenu/upload"); }

    // ClientUtils::IAppContext
    QString GetDbDir() const override { return m_root + QStringLiteral("/db"); }
    QString GetUserDataDir() const override { return m_root; }

    // The constructor creates nothing on disk, so this has to run before the model writes into a
    // folder. Calling it again does no harm, as mkpath accepts folders that exist.
    void MakeFolders() const
    {
        for (const char* sub : {"/db", "/image", "/file", "/upload", "/customMenu/upload"}) {
            QDir().mkpath(m_root + QLatin1String(sub));
        }
    }

    std::shared_ptr<CSessionDataMgr> session;
    std::shared_ptr<CSettingDataMgr> setting;
    std::shared_ptr<CFileDataMgr> files;
    // Messages whose sender equals this value count as the user's own.
    qint64 gid = 55;

private:
    QString m_root;
};

// Settles a promise of the model on the main loop: {resolved, the message it settled with}.
inline std::pair<bool, CMsgInfo> Settle(QtPromise::QPromise<CMsgInfo> promise)
{
    // 0 is pending, 1 resolved, 2 rejected. The handlers store the message before the state, so a
    // state other than 0 means that result is complete.
    std::atomic<int> done{0};
    CMsgInfo result;
    promise.then([&](const CMsgInfo& msg) { result = msg; done = 1; })
        .fail([&](const CMsgInfo& msg) { result = msg; done = 2; });
    // The handlers refer to locals of this function, so the promise has to settle within the 60
    // seconds. A time-out is recorded as a failure and returns false with an empty message.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done != 0; }, 60000));
    return {done == 1, result};
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    // Creates missing parents, so callers can pass nested names. An existing file is overwritten.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file of size bytes that takes no room (a hole).
inline bool WriteSparseFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // resize only sets the length; on file systems with sparse files even 1 GiB is made at once.
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

} // namespace velmo::file_model_test

// Has to keep this name and stay outside the namespace, where the model can grant it access as a
// friend. It holds a reference, so the model must outlive it.
struct FileModelTestAccess {
    CFileModel& model;

    static QString UpdateFileContent(const CMsgInfo& msg) { return CFileModel::_updateFileContent(msg); }
    static QString UploadErrMsg(int code) { return CFileModel::_getUploadErrMsg(code); }
    bool CheckUploadFileSize(qint64 size, bool showWarn) { return model._checkUploadFileSize(size, showWarn); }
    std::shared_ptr<QMutex> UploadLock(const QString& fileId) { return model._uploadLock(fileId); }
};
