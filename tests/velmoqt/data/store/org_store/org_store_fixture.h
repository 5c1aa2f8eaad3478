#pragma once

#include "data/store/org_store.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

class RecordingLogQueue;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace org_store_test {

inline const QString kPassword = QStringLiteral("org_test_password");

// Gids above 2^32, so that a 32-bit truncation anywhere shows.
constexpr qint64 kZhang = 4294967297LL;  // 张三, Sales (weight 20) and R&D (weight 10)
constexpr qint64 kLi = 4294967298LL;     // 李四, South and Sales
constexpr qint64 kWang = 4294967299LL;   // 王五, R&D and the cycle 7/8
constexpr qint64 kZhao = 8589934593LL;   // 赵六, department 0 only
constexpr qint64 kOBrien = 8589934594LL; // O'Brien, the orphan department 9 (weight 20) and R&D (weight 10)
constexpr qint64 kNobody = 8589934600LL; // a membership in Sales, but no t_user row
constexpr qint64 kQian = 9000000000001LL; // 钱七, in t_unknown_user only

// The signed-in user's data folder in a temporary folder (through the application context), a
// store on its "org.db", a recording log queue, and helpers that write fixture rows through the
// store's own connection. Main thread.
class OrgStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    COrgStore& OpenStore(const QString& password = kPassword);
    // Unregisters the connection and drops the store.
    void CloseStore();
    COrgStore& Store() { return *m_store; }

    QString DbDir() const;
    QString DbPath() const;
    // The store's connection, for fixture rows and checks.
    QSqlDatabase Db() const;
    void Exec(const QString& sql, const QVariantList& values = {});
    // The first column of the first row; invalid when there is none.
    QVariant Scalar(const QString& sql, const QVariantList& values = {});
    int Count(const QString& table, const QString& where = QString(), const QVariantList& values = {});

    void AddDept(int deptId, const QString& name, int parentId, int sortId = 0);
    void AddMember(int deptId, qint64 gid, const QString& position = QString(), int posWeight = 0, int sortId = 0);
    // A t_user row with its index entries: the name (stype 1), its pinyin (2) and initials (3).
    void AddUser(qint64 gid, const QString& chsName, const QString& account, const QString& engName = QString(),
                 const QString& mobile = QString(), const QString& phone = QString());
    void AddUnknownUser(qint64 gid, const QString& chsName, const QString& account, const QString& mobile = QString());
    // Makes inserts or updates of table whose new row satisfies condition fail.
    void RefuseWrites(const QString& table, const QString& condition, const char* event = "INSERT");

    // The departments, users, memberships and departed user described beside the gids above.
    void LoadOrganisation();

    [[nodiscard]] int LogLinesWith(const std::string& part) const;
    [[nodiscard]] std::string LogText() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<COrgStore> m_store;
    std::shared_ptr<RecordingLogQueue> m_log;
};

QString Initials(const QString& chsName);
std::vector<qint64> Gids(const QVector<CUserInfo>& users);

} // namespace org_store_test
