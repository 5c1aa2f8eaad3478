/*
 * Gives each test of COrgStore a temporary directory, an application context pointing into it and
 * a log kept in memory. A test opens the store first; the SQL helpers then work on the store's own
 * connection, so they see the same database and the same open transaction. LoadOrganisation fills
 * in a sample company with deliberately awkward records. Closing the store comes before the
 * context and the log are withdrawn.
 */
#include "org_store_fixture.h"

#include "client_utils/app_context.h"
#include "client_utils/pinyin_converter.h"
#include "core/log_queue_holder.h"
#include "sqlcipher_loader.h"
#include "zr_gen/log_queue.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

// Keeps each line in order of arrival and drops the level; LogLinesWith and LogText read from
// here.
class RecordingLogQueue final : public zr_gen::LogQueue {
public:
    void Log(int32_t, const std::string& text) override { lines.push_back(text); }
    std::string GetLogFilePath() override { return {}; }
    void Stop() override {}

    std::vector<std::string> lines;
};

namespace org_store_test {

namespace {

class TestAppContext final : public ClientUtils::IAppContext {
public:
    explicit TestAppContext(QString dbDir) : m_dbDir(std::move(dbDir)) {}
    QString GetDbDir() const override { return m_dbDir; }
    // Resolves to a directory beside the database directory: user/db/../image is user/image.
    QString GetImageDir() const override { return m_dbDir + QStringLiteral("/../image"); }

private:
    QString m_dbDir;
};

} // namespace

// Runs once for the suite, before any test opens a database, because the driver plugin has to be
// found by then.
void OrgStoreTest::SetUpTestSuite()
{
    velmo::sqlcipher::RegisterPluginPath();
}

void OrgStoreTest::SetUp()
{
    // A failed assertion here skips the test body, but TearDown still runs, which is why
    // CloseStore accepts that there is no store.
    ASSERT_TRUE(m_dir.isValid());
    // SQLite creates a missing database file but not a missing directory.
    ASSERT_TRUE(QDir().mkpath(DbDir()));
    ClientUtils::SetAppContext(std::make_shared<TestAppContext>(DbDir()));
    m_log = std::make_shared<RecordingLogQueue>();
    zr::LogQueueHolder::GetInstance()->SetLogQueue(m_log);
}

void OrgStoreTest::TearDown()
{
    // First, so that whatever the store does while closing still finds the context and the log.
    CloseStore();
    ClientUtils::SetAppContext(nullptr);
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
}

COrgStore& OrgStoreTest::OpenStore(const QString& password)
{
    // A second call closes the first store and opens the same file again, so its data remain.
    // References returned earlier are dangling from here on.
    CloseStore();
    m_store = std::make_unique<COrgStore>(QStringLiteral("/not/consulted"), password);
    return *m_store;
}

void OrgStoreTest::CloseStore()
{
    if (m_store) {
        // Goes through the store, so it has to happen before the store is destroyed.
        m_store->RemoveConnection();
        m_store.reset();
    }
}

QString OrgStoreTest::DbDir() const
{
    return m_dir.filePath(QStringLiteral("user/db"));
}

QString OrgStoreTest::DbPath() const
{
    return DbDir() + QStringLiteral("/org.db");
}

QSqlDatabase OrgStoreTest::Db() const
{
    // The false stops Qt from opening the connection by itself: this hands out what the store has
    // opened, in whatever state it is. Without a store the result is an invalid database.
    return m_store ? QSqlDatabase::database(m_store->ConnectionName(), false) : QSqlDatabase();
}

// The assertions leave only this function. A caller carries on after a failed statement, though
// the test is marked as failed.
void OrgStoreTest::Exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(Db());
    ASSERT_TRUE(query.prepare(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    for (int i = 0; i < values.size(); ++i) {
        query.bindValue(i, values.at(i));
    }
    ASSERT_TRUE(query.exec()) << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

// Returns the first column of the first row, or an invalid QVariant if there is no row. It reports
// with ADD_FAILURE because the ASSERT macros cannot be used in a function that returns a value.
QVariant OrgStoreTest::Scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(Db());
    query.prepare(sql);
    for (int i = 0; i < values.size(); ++i) {
        query.bindValue(i, values.at(i));
    }
    if (!query.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return {};
    }
    return query.next() ? query.value(0) : QVariant();
}

int OrgStoreTest::Count(const QString& table, const QString& where, const QVariantList& values)
{
    // Table and condition become part of the SQL text, since only values can be bound; the
    // question marks in the condition take them in order. The condition is joined on after arg()
    // has run, so a percent sign in it stays as it is.
    const QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(table)
        + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    return Scalar(sql, values).toInt();
}

void OrgStoreTest::AddDept(int deptId, const QString& name, int parentId, int sortId)
{
    Exec(QStringLiteral("INSERT INTO t_dept(deptId, deptName, parentId, sortId) VALUES(?, ?, ?, ?)"),
         {deptId, name, parentId, sortId});
}

void OrgStoreTest::AddMember(int deptId, qint64 gid, const QString& position, int posWeight, int sortId)
{
    // A null QString would be bound as SQL NULL, so it is replaced by an empty text.
    Exec(QStringLiteral("INSERT INTO t_deptuser(deptId, gid, position, posWeight, sortId) VALUES(?, ?, ?, ?, ?)"),
         {deptId, gid, position.isNull() ? QStringLiteral("") : position, posWeight, sortId});
}

// Takes the first letter of each character's pinyin: zhang and san give "zs". Characters without
// pinyin add nothing.
QString Initials(const QString& chsName)
{
    QString initials;
    for (const QChar c : chsName) {
        QString pinyin;
        ClientUtils::AppendCharPinyin(c, pinyin);
        if (!pinyin.isEmpty()) {
            initials += pinyin.at(0);
        }
    }
    return initials;
}

void OrgStoreTest::AddUser(qint64 gid, const QString& chsName, const QString& account, const QString& engName,
                           const QString& mobile, const QString& phone)
{
    const QString empty = QStringLiteral("");
    Exec(QStringLiteral("INSERT INTO t_user(gid, account, chsName, engName, gender, mobile, phone, email) "
                        "VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
         {gid, account, chsName, engName.isNull() ? empty : engName, int(gid % 2), mobile.isNull() ? empty : mobile,
          phone.isNull() ? empty : phone, account + QStringLiteral("@example.com")});
    // A user is found by search through three rows: the name as type 1, its full pinyin as type 2
    // and its initials as type 3. The user row alone would not be enough.
    const QString sql = QStringLiteral("INSERT INTO t_search(gid, stype, value) VALUES(?, ?, ?)");
    Exec(sql, {gid, 1, chsName});
    Exec(sql, {gid, 2, ChineseToPinyin(chsName)});
    Exec(sql, {gid, 3, Initials(chsName)});
}

// Writes no search rows, so these users exist only in their own table.
void OrgStoreTest::AddUnknownUser(qint64 gid, const QString& chsName, const QString& account, const QString& mobile)
{
    Exec(QStringLiteral("INSERT INTO t_unknown_user(gid, account, chsName, engName, gender, mobile, phone, email) "
                        "VALUES(?, ?, ?, '', 1, ?, '', '')"),
         {gid, account, chsName, mobile.isNull() ? QStringLiteral("") : mobile});
}

void OrgStoreTest::RefuseWrites(const QString& table, const QString& condition, const char* event)
{
    // Makes matching writes fail with the text "refused" in order to test error paths. ABORT
    // undoes the statement but leaves the transaction open. The name is built from table and
    // event, so a second trigger for the same pair is rejected. All three arguments go into one
    // arg() call, which keeps percent signs in the condition from being taken for placeholders.
    Exec(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 WHEN %3 BEGIN SELECT RAISE(ABORT, 'refused'); END")
             .arg(table, QLatin1String(event), condition));
}

void OrgStoreTest::LoadOrganisation()
{
    // One transaction for everything, as SQLite would otherwise commit every insert separately.
    ASSERT_TRUE(Db().transaction());
    AddDept(1, QStringLiteral("Head Office"), 0, 1);
    AddDept(2, QStringLiteral("South"), 1, 1);
    AddDept(3, QStringLiteral("North"), 1, 2);
    AddDept(42, QStringLiteral("Sales"), 3, 1);
    AddDept(5, QStringLiteral("R&D"), 0, 2);
    // The awkward departments start here: one without a name, two that are each other's parent,
    // and one whose parent 99 does not exist. Code that climbs to the root has to cope with all of
    // them.
    AddDept(6, QStringLiteral(""), 1, 3);
    AddDept(7, QStringLiteral("Loop A"), 8);
    AddDept(8, QStringLiteral("Loop B"), 7);
    AddDept(9, QStringLiteral("Orphan"), 99);

    AddUser(kZhang, QStringLiteral("张三"), QStringLiteral("zhangsan"), QStringLiteral("San Zhang"),
            QStringLiteral("13800001111"), QStringLiteral("010-5550001"));
    AddUser(kLi, QStringLiteral("李四"), QStringLiteral("lisi"), QStringLiteral("Si Li"), QStringLiteral("13900002222"),
            QStringLiteral("010-5550002"));
    AddUser(kWang, QStringLiteral("王五"), QStringLiteral("wangwu"), QStringLiteral("Wu Wang"),
            QStringLiteral("13700003333"));
    AddUser(kZhao, QStringLiteral("赵六"), QStringLiteral("zhaoliu"), QStringLiteral("Liu Zhao"),
            QStringLiteral("13500005555"));
    // The apostrophe would end a quoted SQL text early, so this name shows whether values are
    // bound or pasted.
    AddUser(kOBrien, QStringLiteral("O'Brien"), QStringLiteral("obrien"), QStringLiteral("Pat O'Brien"),
            QStringLiteral("13300007777"));
    AddUnknownUser(kQian, QStringLiteral("钱七"), QStringLiteral("qianqi"), QStringLiteral("13600004444"));

    // The memberships set up choices between departments. Zhang has weights 20 and 10, Li has 5
    // twice with different sort ids, and O'Brien's heavier post is in the orphan department. One
    // member has no user row, and Zhao belongs to department 0, which has no row of its own.
    AddMember(42, kZhang, QStringLiteral("Manager"), 20, 1);
    AddMember(5, kZhang, QStringLiteral("Advisor"), 10, 0);
    AddMember(2, kLi, QStringLiteral("Clerk"), 5, 0);
    AddMember(42, kLi, QStringLiteral("Assistant"), 5, 3);
    AddMember(42, kNobody, QStringLiteral("Ghost"), 0, 2);
    AddMember(5, kWang, QStringLiteral("Engineer"), 0, 0);
    AddMember(7, kWang, QStringLiteral("Looper"), 0, 0);
    AddMember(0, kZhao);
    AddMember(9, kOBrien, QStringLiteral("Lost"), 20, 0);
    AddMember(5, kOBrien, QStringLiteral("Writer"), 10, 0);
    ASSERT_TRUE(Db().commit());
}

int OrgStoreTest::LogLinesWith(const std::string& part) const
{
    // Counts lines, not occurrences: a line that contains the text twice adds one.
    return int(std::count_if(m_log->lines.begin(), m_log->lines.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

std::string OrgStoreTest::LogText() const
{
    std::string text;
    for (const std::string& line : m_log->lines) {
        text += line + "\n";
    }
    return text;
}

// Keeps order and duplicates, so a comparison also checks how the store sorted its result.
std::vector<qint64> Gids(const QVector<CUserInfo>& users)
{
    std::vector<qint64> gids;
    for (const CUserInfo& user : users) {
        gids.push_back(user.gid);
    }
    return gids;
}

} // namespace org_store_test
