#pragma once

#include "client_utils/app_context.h"
#include "data/store/session_store.h"
#include "data/store/session_store_proxy.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Runs code on the store's own thread with its connection, for rows the public writers cannot
// make and for the store's reads that have no proxy function.
class SessionStoreTestPeer final {
public:
    template <class F>
    static auto Invoke(CSessionStoreProxy& proxy, F&& fn)
    {
        return proxy._invoke(std::forward<F>(fn));
    }
    static QSqlDatabase Db(CSessionStore& store) { return store.m_db; }
};

// The signed-in user (gid kOwnGid) with its folders inside a temporary folder.
class ReadsAppContext final : public ClientUtils::IAppContext {
public:
    explicit ReadsAppContext(QString root) : m_root(std::move(root)) {}
    QString GetDbDir() const override { return m_root + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_root + QStringLiteral("/image"); }
    QString GetRecvFilePath() const override { return m_recvDir.isEmpty() ? m_root + QStringLiteral("/file") : m_recvDir; }
    qint64 GetGid() const override { return m_gid; }
    void SetRecvDir(const QString& dir) { m_recvDir = dir; }
    void SetGid(qint64 gid) { m_gid = gid; }

private:
    QString m_root;
    QString m_recvDir;
    qint64 m_gid = 0;
};

// One stored t_history_msg row.
struct StoredMsg {
    StoredMsg(QString sessionId, double msgId, int32_t msgType = 0, QString content = QString(), qint64 sender = 10,
              qint64 sendTime = 0, bool isDelete = false, QString receipt = QString())
        : sessionId(std::move(sessionId)), msgId(msgId), msgType(msgType), content(std::move(content)), sender(sender),
          sendTime(sendTime), isDelete(isDelete), receipt(std::move(receipt))
    {
    }

    QString sessionId;
    double msgId;
    int32_t msgType;
    QString content; // null: a text message reading "message <id>"
    qint64 sender;
    qint64 sendTime; // 0: 1000 + msgId
    bool isDelete;
    QString receipt;
};

// A session store on a temporary user folder, opened through its proxy. Main thread.
class SessionStoreReadsTest : public ::testing::Test {
protected:
    static constexpr qint64 kOwnGid = 5000000000; // beyond 32 bits on purpose

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] QString Root() const { return m_dir.path(); }
    [[nodiscard]] QString UserDir() const { return m_dir.path(); }
    [[nodiscard]] QString CommonPath(const QString& name) const { return Root() + QStringLiteral("/common/") + name; }
    ReadsAppContext& Context() { return *m_context; }
    CSessionStoreProxy& Proxy() { return *m_proxy; }
    // Closes and opens the store again (side files are read at opening).
    void Reopen();

    // A statement on the store's connection; fails the test when it fails.
    void Exec(const QString& sql, const QVariantList& values = {});
    // A statement on a connection of its own to the store's file, as another writer would.
    void ExecElsewhere(const QString& sql);
    void Store(const StoredMsg& msg);
    // Text messages of a session whose one segment reads "message <id>".
    void StoreTexts(const QString& sessionId, double firstId, double lastId);
    void StoreFile(const QString& sessionId, double msgId, const QString& storedPath, int32_t imgWidth = 0,
                   const QString& fileId = QStringLiteral("f"), const QString& reqId = QStringLiteral("{req}"));
    void StoreSession(const QString& sessionId, qint64 firstMsgId, qint64 maxMsgId, qint64 activeTime,
                      const QString& title = QString());

    // Content of a text message with these segments.
    static QString TextContent(const QStringList& segments);
    static std::vector<double> Ids(const std::vector<CMsgInfo>& msgs);

    QTemporaryDir m_dir;
    std::shared_ptr<ReadsAppContext> m_context;
    std::unique_ptr<CSessionStoreProxy> m_proxy;
};

void WriteFile(const QString& path, const QByteArray& bytes);
