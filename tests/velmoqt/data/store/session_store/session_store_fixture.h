#pragma once

#include "client_utils/app_context.h"
#include "data/store/session_store.h"
#include "data/store/session_store_proxy.h"
#include "platform/thread_pool.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <ostream>
#include <vector>

// Lets gtest print Qt texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Reaches into the store for what tests check directly: its connection and its encoders.
class SessionStoreTestPeer final {
public:
    static std::shared_ptr<CSessionStore> Store(CSessionStoreProxy& proxy) { return proxy.m_store; }
    static QSqlDatabase Db(CSessionStore& store) { return store.m_db; }
    static QString MakeReceiptStr(const QMap<qint64, bool>& receipts) { return CSessionStore::_makeReceiptStr(receipts); }
    static QMap<qint64, bool> ParseReceiptStr(const QString& text) { return CSessionStore::_parseReceiptStr(text); }
    static QString MakeAdminListStr(const CSessionInfo& info) { return CSessionStore::_makeAdminListStr(info); }
    static bool GetSessionInfo(CSessionStore& store, const QString& sessionId, CSessionInfo& info)
    {
        return store._GetSessionInfo(sessionId, info);
    }
    static int32_t GetSpecialMsgState(CSessionStore& store, const QString& sessionId, qint64 msgId)
    {
        return store._getSpecialMsgState(sessionId, msgId);
    }
    // Runs fn on the proxy's path to the store (so on "sess_db_thread" unless called there).
    template <class F>
    static auto Invoke(CSessionStoreProxy& proxy, F&& fn)
    {
        return proxy._invoke(std::forward<F>(fn));
    }
};

// The signed-in user's folders inside a temporary folder: <root>/db, <root>/common and the
// receive folder (<root>/file unless a test moves it).
class TestAppContext final : public ClientUtils::IAppContext {
public:
    explicit TestAppContext(QString root) : m_root(std::move(root)) {}
    QString GetDbDir() const override { return m_root + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_root + QStringLiteral("/image"); }
    QString GetRecvFilePath() const override { return m_recvDir.isEmpty() ? m_root + QStringLiteral("/file") : m_recvDir; }
    void SetRecvDir(const QString& dir) { m_recvDir = dir; }

private:
    QString m_root;
    QString m_recvDir;
};

using Row = QVariantList;

// A session store on a temporary user folder, reached through its proxy as the client does.
// Main thread.
class SessionStoreTest : public ::testing::Test {
protected:
    static inline const QString kPassword = QStringLiteral("session_store_test_key");

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] QString Root() const { return m_dir.path(); }
    [[nodiscard]] QString DbDir() const { return m_dir.path() + QStringLiteral("/db"); }
    [[nodiscard]] QString DbPath() const { return DbDir() + QStringLiteral("/session.db"); }
    [[nodiscard]] QString CommonPath(const QString& name) const { return m_dir.path() + QStringLiteral("/common/") + name; }
    TestAppContext& Context() { return *m_context; }

    // Opens (or reopens) the store on the folder.
    CSessionStoreProxy& Open();
    void Close();
    CSessionStoreProxy& Proxy() { return *m_proxy; }

    // Statements on the store's own connection, on its thread.
    std::vector<Row> Query(const QString& sql, const QVariantList& values = {});
    QVariant Scalar(const QString& sql, const QVariantList& values = {});
    void Exec(const QString& sql, const QVariantList& values = {});
    // "name type notnull default pk" per column, as PRAGMA table_info gives them.
    QStringList Columns(const QString& table);
    [[nodiscard]] QStringList Tables();

    // Writes session.db before the store opens it, with the store's key, and leaves it at the
    // version given. Main thread.
    void MakeFile(const QStringList& statements, int userVersion, const QString& password = kPassword);

    static CSessionInfo Session(const QString& id, qint64 firstMsgId, qint64 maxMsgId);
    static CMsgInfo Message(const QString& sessionId, double msgId, int32_t msgType = 0, qint64 sendTime = 1000);

    QTemporaryDir m_dir;
    std::shared_ptr<TestAppContext> m_context;
    std::unique_ptr<CSessionStoreProxy> m_proxy;
};

// Reads a whole file; empty when it does not exist.
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);
