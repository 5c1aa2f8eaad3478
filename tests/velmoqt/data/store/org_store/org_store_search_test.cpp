#include "org_store_fixture.h"

#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace org_store_test {
namespace {

class OrgStoreSearchTest : public OrgStoreTest {
protected:
    void SetUp() override
    {
        OrgStoreTest::SetUp();
        OpenStore();
        LoadOrganisation();
    }

    std::vector<qint64> Search(const QString& keyword, bool includePhone)
    {
        QVector<CUserInfo> users(3); // replaced, not appended to
        EXPECT_TRUE(Store().SearchUserByKey(keyword, users, includePhone));
        return Gids(users);
    }

    std::vector<qint64> SearchParticipants(const QString& keyword, const std::set<qint64>& gids, bool expected = true)
    {
        QVector<SearchHotUserInfo> hits;
        EXPECT_EQ(Store().SearchUserInParticipants(keyword, gids, hits), expected);
        std::vector<qint64> found;
        for (const SearchHotUserInfo& hit : hits) {
            found.push_back(hit.gid);
        }
        std::sort(found.begin(), found.end());
        return found;
    }
};

using Gidv = std::vector<qint64>;

TEST_F(OrgStoreSearchTest, FindsColleaguesByNamePinyinInitialsAccountAndPhone)
{
    const struct {
        const char* keyword;
        bool includePhone;
        Gidv expected;
    } cases[] = {
        {"张", false, {kZhang}},         // name, from the index
        {"zhangs", false, {kZhang}},     // pinyin
        {"ZHANG", false, {kZhang}},      // pinyin, any case
        {"zs", false, {kZhang}},         // initials
        {"wangwu", true, {kWang}},
        {"obrien", false, {kOBrien}},    // account, through t_user when the index has no match
        {"obrien", true, {kOBrien}},     // account, through the index statement
        {"Pat O", false, {kOBrien}},     // English name, through t_user
        {"5550001", false, {}},          // a phone number only counts with includePhone
        {"5550001", true, {kZhang}},
        {"1390000", true, {kLi}},        // mobile
        {"1360000", true, {kQian}},      // a departed user's mobile
        {"nobody at all", true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Search(QString::fromUtf8(c.keyword), c.includePhone), c.expected)
            << c.keyword << " includePhone " << c.includePhone;
    }
}

TEST_F(OrgStoreSearchTest, KeywordsAreMatchedLiterally)
{
    AddUser(31, QStringLiteral("50%_off/now"), QStringLiteral("percent"));
    const struct {
        const char* keyword;
        Gidv expected;
    } cases[] = {
        {"%", {31}},
        {"_", {31}},
        {"/", {31}},
        {"%_o", {31}},
        {"0%", {31}},
        {"'", {kOBrien}},
        {"O'B", {kOBrien}},
        {"x' OR '1'='1", {}},
        {"\"", {}},
        {"\\", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Search(QString::fromUtf8(c.keyword), true), c.expected) << c.keyword;
    }
    EXPECT_EQ(LogLinesWith("search users"), 0) << LogText();
}

TEST_F(OrgStoreSearchTest, DepartedUsersComeLastWithTheirFlags)
{
    QVector<CUserInfo> users;
    Store().SearchUserByKey(QStringLiteral("i"), users, false);
    EXPECT_EQ(Gids(users), (Gidv{kLi, kZhao, kOBrien, kQian}));
    EXPECT_FALSE(users[0].isDeleted);
    EXPECT_TRUE(users[3].isDeleted && users[3].isLeft);
    EXPECT_EQ(users[3].chsName, QStringLiteral("钱七"));
}

TEST_F(OrgStoreSearchTest, AtMost200UsersAndNoDepartedOnesOnceTheyAreReached)
{
    ASSERT_TRUE(Db().transaction());
    for (int i = 0; i < 250; ++i) {
        AddUser(100000 + i, QStringLiteral("团队%1").arg(i), QStringLiteral("bulk%1").arg(i));
    }
    ASSERT_TRUE(Db().commit());
    AddUnknownUser(kQian + 1, QStringLiteral("团队旧"), QStringLiteral("bulkold"));
    QVector<CUserInfo> users;
    Store().SearchUserByKey(QStringLiteral("团队"), users, false);
    ASSERT_EQ(users.size(), 200);
    EXPECT_EQ(users.front().gid, 100000);
    for (const CUserInfo& user : users) {
        EXPECT_FALSE(user.isDeleted) << user.gid;
    }

    // 198 from t_user (no index match for the account); the top-up of departed users may add only
    // the 2 that are left of the limit, though 5 match.
    Exec("DELETE FROM t_user WHERE gid >= 100198");
    for (int i = 2; i <= 5; ++i) {
        AddUnknownUser(kQian + i, QStringLiteral("团队旧%1").arg(i), QStringLiteral("bulkold%1").arg(i));
    }
    Store().SearchUserByKey(QStringLiteral("bulk"), users, false);
    ASSERT_EQ(users.size(), 200);
    EXPECT_FALSE(users[197].isDeleted);
    EXPECT_TRUE(users[198].isDeleted);
    EXPECT_TRUE(users[199].isDeleted);
}

// Warming goes through every table part by part, a user's several memberships straddling the
// parts, and ends; a table it cannot read ends it at once. Reads answer as before.
TEST_F(OrgStoreSearchTest, WarmingThePagesReadsEveryPartOnceAndEnds)
{
    QVector<CUserDeptPosition> before;
    ASSERT_TRUE(Store().GetUserFullDeptPosition(kZhang, before));
    ASSERT_TRUE(Db().transaction());
    for (int i = 0; i < 3000; ++i) {
        const qint64 gid = 5000000000LL + i;
        AddUser(gid, QStringLiteral("团队%1").arg(i), QStringLiteral("bulk%1").arg(i));
        for (int dept = 0; dept < 3; ++dept) {
            AddMember(dept + 1, gid);
        }
    }
    ASSERT_TRUE(Db().commit());

    int calls = 1;
    while (Store().WarmSearchPages()) {
        ASSERT_LT(++calls, 20) << "warming does not end";
    }
    // Users 1 part, memberships 3 by rowid and 3 by gid (9,000 and more rows), departments 1.
    EXPECT_EQ(calls, 8);
    EXPECT_FALSE(Store().WarmSearchPages());

    QVector<CUserDeptPosition> after;
    ASSERT_TRUE(Store().GetUserFullDeptPosition(kZhang, after));
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(Search(QStringLiteral("张"), false), Gidv{kZhang});
}

TEST_F(OrgStoreSearchTest, WarmingEndsAtATableItCannotRead)
{
    Exec("DROP TABLE t_deptuser");
    EXPECT_TRUE(Store().WarmSearchPages()); // the users
    EXPECT_FALSE(Store().WarmSearchPages());
    EXPECT_FALSE(Store().WarmSearchPages());
    EXPECT_EQ(Search(QStringLiteral("张"), false), Gidv{kZhang});
}

TEST_F(OrgStoreSearchTest, TheIndexAnswersOnlyForUsersItHoldsEntriesOf)
{
    // A user without index entries: only the direct search of t_user, when the index has no
    // match at all, finds him by his numbers.
    Exec("INSERT INTO t_user(gid, account, chsName, engName, gender, mobile, phone, email) "
         "VALUES(41, 'unindexed', '无索引', '', 0, '13800001112', '', '')");
    EXPECT_EQ(Search(QStringLiteral("1380000111"), true), (Gidv{kZhang}));
    EXPECT_EQ(Search(QStringLiteral("13800001112"), true), (Gidv{41}));
    EXPECT_EQ(Search(QStringLiteral("无索引"), false), (Gidv{41}));
}

// Names on disk as an older client stored them from the server, direction controls and all: the
// search in memory reads them through the cleaner of outside text, so a colleague is found by the
// name the lists show for him.
TEST_F(OrgStoreSearchTest, NamesOnDiskAreSearchedAsTheyAreShown)
{
    constexpr qint64 kEve = 4294967401LL;
    constexpr qint64 kMallory = 4294967402LL;
    // No index entries: the names themselves are searched.
    Exec(QStringLiteral("INSERT INTO t_user(gid, account, chsName, engName, gender, mobile, phone, email) "
                        "VALUES(?, 'eve1', ?, ?, 0, '', '', '')"),
         {kEve, QString::fromUtf8("E\u202eve"), QString::fromUtf8("\u2066Eve\u2069 Ad\u200fams")});
    AddUnknownUser(kMallory, QString::fromUtf8("Ma\u202bll\u202cory"), QStringLiteral("mallory1"));
    ASSERT_TRUE(Store().PrepareSearch());
    const struct {
        const char* keyword;
        Gidv expected;
    } cases[] = {{"Eve", {kEve}}, {"Eve Adams", {kEve}}, {"Mallory", {kMallory}}};
    for (const auto& c : cases) {
        EXPECT_EQ(Search(QString::fromUtf8(c.keyword), false), c.expected) << c.keyword;
    }
}

TEST_F(OrgStoreSearchTest, WithoutAnIndexTableTheUsersAreSearchedDirectly)
{
    Exec("DROP TABLE t_search");
    EXPECT_EQ(Search(QStringLiteral("李"), false), (Gidv{kLi}));
    EXPECT_EQ(Search(QStringLiteral("lisi"), false), (Gidv{kLi}));
    EXPECT_EQ(Search(QStringLiteral("ls"), false), Gidv{}); // initials live in the index only
    EXPECT_EQ(Search(QStringLiteral("5550002"), true), (Gidv{kLi}));
}

TEST_F(OrgStoreSearchTest, EveryHitIsCachedForLaterReads)
{
    Search(QStringLiteral("i"), false);
    Exec("DELETE FROM t_user");
    Exec("DELETE FROM t_unknown_user");
    for (const qint64 gid : {kLi, kZhao, kOBrien, kQian}) {
        CUserInfo user;
        EXPECT_TRUE(Store().GetUserInfo(gid, user)) << gid;
        EXPECT_EQ(user.gid, gid);
    }
}

// The statements the in-memory search stands in for, run by the test itself: the index (with the
// numbers of indexed users), else t_user alone, then the departed users.
std::vector<qint64> StatementAnswer(QSqlDatabase db, const QString& keyword, bool includePhone)
{
    QString pattern = QStringLiteral("%");
    for (const QChar c : keyword) {
        pattern += (c == QLatin1Char('/') || c == QLatin1Char('%') || c == QLatin1Char('_')) ? QStringLiteral("/") + c
                                                                                               : QString(c);
    }
    pattern += QLatin1Char('%');
    const QString like = QStringLiteral(" LIKE :k ESCAPE '/'");
    const QString names = QStringLiteral("(account%1 OR chsName%1 OR engName%1%2)")
                              .arg(like, includePhone ? QStringLiteral(" OR mobile%1 OR phone%1").arg(like) : QString());
    const QString index =
        QStringLiteral("SELECT gid FROM t_user WHERE gid IN (SELECT gid FROM t_search WHERE value%1%2) ORDER BY gid")
            .arg(like, includePhone ? QStringLiteral(" UNION ALL SELECT gid FROM t_user AS u WHERE (mobile%1 OR phone%1 "
                                                     "OR account%1) AND EXISTS (SELECT 1 FROM t_search AS a WHERE "
                                                     "a.gid = u.gid)")
                                          .arg(like)
                                    : QString());
    std::vector<qint64> gids;
    const auto run = [&](const QString& sql) {
        QSqlQuery query(db);
        query.prepare(sql);
        query.bindValue(QStringLiteral(":k"), pattern);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        int rows = 0;
        while (query.next() && gids.size() < 200) {
            gids.push_back(query.value(0).toLongLong());
            ++rows;
        }
        return rows;
    };
    if (run(index) == 0) {
        run(QStringLiteral("SELECT gid FROM t_user WHERE %1 ORDER BY gid").arg(names));
    }
    run(QStringLiteral("SELECT gid FROM t_unknown_user WHERE %1 ORDER BY gid").arg(names));
    return gids;
}

TEST_F(OrgStoreSearchTest, TheSearchInMemoryAnswersAsTheStatementsAndFollowsEveryWrite)
{
    ASSERT_TRUE(Db().transaction());
    for (int i = 0; i < 300; ++i) {
        AddUser(300000 + i, (i % 2 ? QStringLiteral("陈%1明") : QStringLiteral("Mix%1Case")).arg(i),
                QStringLiteral("Acc%1").arg(i), QStringLiteral("Eng %1").arg(i), QStringLiteral("1880000%1").arg(i),
                i % 7 ? QString() : QStringLiteral("021-%1").arg(i));
    }
    Exec("INSERT INTO t_user(gid, account, chsName, engName, gender, mobile, phone, email) "
         "VALUES(41, 'unindexed', '无索引', 'MIXED', 0, '18800001', '', '')");
    ASSERT_TRUE(Db().commit());
    const QStringList keywords = {"", "i", "I", "mix", "MIX1", "陈1", "明", "acc2", "188000012", "021-", "1880000",
                                  "eng 29", "zhang", "ZS", "%", "1", "unindexed", "无索引", "nothing here"};
    const auto compare = [&](const char* step) {
        for (const QString& keyword : keywords) {
            for (const bool phone : {false, true}) {
                EXPECT_EQ(Search(keyword, phone), StatementAnswer(Db(), keyword, phone))
                    << step << ": " << keyword.toStdString() << " includePhone " << phone;
            }
        }
    };
    ASSERT_TRUE(Store().PrepareSearch());
    compare("loaded");
    EXPECT_GT(Store().SearchMemoryBytes(), 0u);

    // Writes through the store: renamed, removed, departed, new; then a write outside the store.
    CUserInfo renamed;
    ASSERT_TRUE(Store().GetUserInfo(300012, renamed));
    renamed.account = QStringLiteral("renamed");
    renamed.mobile = QStringLiteral("17700000000");
    CUserInfo removed;
    removed.gid = 300013;
    removed.isDeleted = true;
    CUserInfo departed;
    ASSERT_TRUE(Store().GetUserInfo(300014, departed));
    departed.isDeleted = true;
    departed.isLeft = true;
    CUserInfo added;
    added.gid = 5;
    added.account = QStringLiteral("newcomer");
    added.chsName = QStringLiteral("Mix新");
    Store().SaveUsers({renamed, removed, departed, added});
    Store().SaveUnknownUsers({added});
    compare("after SaveUsers");
    EXPECT_EQ(Search(QStringLiteral("renamed"), false), (Gidv{300012}));
    EXPECT_EQ(Search(QStringLiteral("newcomer"), false), (Gidv{5, 5}));

    Exec("UPDATE t_search SET value = 'outside' WHERE gid = 300020 AND stype = 1");
    Exec("DELETE FROM t_unknown_user WHERE gid = 5");
    compare("after a write outside the store");
    EXPECT_EQ(Search(QStringLiteral("outside"), false), (Gidv{300020}));
}

// Holds each background load of the colleague search before it reads the file, until opened, and
// counts the loads that reached it and the loads that finished with a result.
class LoadGate final {
public:
    void Attach(COrgStore& store)
    {
        store.SetSearchLoadGate([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        });
        store.SetSearchLoadedHandler([this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_loaded;
            m_changed.notify_all();
        });
    }
    void Open(bool open = true)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = open;
        m_changed.notify_all();
    }
    bool WaitEntered(int count) { return _wait([&] { return m_entered >= count; }); }
    bool WaitLoaded(int count) { return _wait([&] { return m_loaded >= count; }); }
    int Loaded()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_loaded;
    }

private:
    template <class Pred>
    bool _wait(Pred pred)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), pred);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_entered = 0;
    int m_loaded = 0;
};

class OrgStoreSearchLoadTest : public OrgStoreSearchTest {
protected:
    void SetUp() override
    {
        OrgStoreSearchTest::SetUp();
        m_gate.Attach(Store());
    }
    void TearDown() override
    {
        // The store waits for its load when it is dropped.
        m_gate.Open();
        OrgStoreSearchTest::TearDown();
    }

    // Every keyword, with and without the numbers, answers what the statements answer.
    void ExpectStatementAnswers(const char* step)
    {
        for (const char* keyword : {"张", "zs", "i", "obrien", "5550001", "1360000", "newcomer", "nobody"}) {
            for (const bool phone : {false, true}) {
                const QString key = QString::fromUtf8(keyword);
                EXPECT_EQ(Search(key, phone), StatementAnswer(Db(), key, phone))
                    << step << ": " << keyword << " includePhone " << phone;
            }
        }
    }

    LoadGate m_gate;
};

TEST_F(OrgStoreSearchLoadTest, SearchesDuringALoadAnswerFromTheStatementsWithoutWaitingForIt)
{
    ExpectStatementAnswers("before the load");
    // The first search started the load, which is held before it reads: the answers above did
    // not wait for it, and the later searches started no other.
    ASSERT_TRUE(m_gate.WaitEntered(1));
    EXPECT_EQ(Store().SearchMemoryBytes(), 0u);
    EXPECT_FALSE(Store().PrepareSearchInBackground());

    m_gate.Open();
    ASSERT_TRUE(m_gate.WaitLoaded(1));
    EXPECT_TRUE(Store().PrepareSearchInBackground());
    EXPECT_GT(Store().SearchMemoryBytes(), 0u);
    ExpectStatementAnswers("loaded");

    // A load of more than 1,000 written users runs apart too; the refreshed search answers the same.
    QVector<CUserInfo> many;
    for (int i = 0; i < 1001; ++i) {
        CUserInfo user;
        user.gid = 6000000000LL + i;
        user.account = QStringLiteral("newcomer%1").arg(i);
        user.chsName = user.account;
        many.append(user);
    }
    Store().SaveUsers(many);
    ASSERT_TRUE(m_gate.WaitLoaded(2));
    EXPECT_EQ(Search(QStringLiteral("newcomer1000"), false), (Gidv{6000000000LL + 1000}));
    EXPECT_GT(Store().SearchMemoryBytes(), 0u);
    ExpectStatementAnswers("after a large write");
}

TEST_F(OrgStoreSearchLoadTest, ALoadOverlappedByAWriteIsNotInstalled)
{
    Search(QStringLiteral("张"), false);
    ASSERT_TRUE(m_gate.WaitEntered(1));
    // A write through another connection to the file while the load waits.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), QStringLiteral("other_writer"));
        other.setDatabaseName(DbPath());
        other.setPassword(kPassword);
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        QSqlQuery insert(other);
        ASSERT_TRUE(insert.exec("INSERT INTO t_user(gid, account, chsName, engName, gender, mobile, phone, email) "
                                "VALUES(7000000001, 'newcomer', '新人', '', 0, '', '', '')"))
            << insert.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other_writer"));
    m_gate.Open();
    ASSERT_TRUE(m_gate.WaitLoaded(1));
    EXPECT_FALSE(Store().PrepareSearchInBackground()) << "what was read may miss the write";
    EXPECT_EQ(Store().SearchMemoryBytes(), 0u);
    EXPECT_EQ(Search(QStringLiteral("newcomer"), false), (Gidv{7000000001LL}));

    // That search started the next load, which sees the write.
    ASSERT_TRUE(m_gate.WaitLoaded(2));
    EXPECT_TRUE(Store().PrepareSearchInBackground());
    EXPECT_EQ(Search(QStringLiteral("newcomer"), false), (Gidv{7000000001LL}));
    ExpectStatementAnswers("loaded after the write");

    // A write through the store itself stops the running load; its result never arrives.
    Exec("UPDATE t_user SET account = 'outside' WHERE gid = ?", {kLi});
    m_gate.Open(false);
    Search(QStringLiteral("outside"), false);
    ASSERT_TRUE(m_gate.WaitEntered(3));
    CUserInfo added;
    added.gid = 7000000002LL;
    added.account = QStringLiteral("newcomer2");
    Store().SaveUsers({added});
    m_gate.Open();
    EXPECT_EQ(Search(QStringLiteral("newcomer2"), false), (Gidv{7000000002LL}));
    EXPECT_EQ(Search(QStringLiteral("outside"), false), (Gidv{kLi}));
    ASSERT_TRUE(m_gate.WaitLoaded(3));
    EXPECT_TRUE(Store().PrepareSearchInBackground());
    EXPECT_EQ(Search(QStringLiteral("newcomer2"), false), (Gidv{7000000002LL}));
    // Closing waits for every load: only the one after the write gave a result.
    CloseStore();
    EXPECT_EQ(m_gate.Loaded(), 3) << "the stopped load gave a result";
}

TEST_F(OrgStoreSearchLoadTest, AStoreDroppedDuringALoadWaitsForItAndDropsItsResult)
{
    Search(QStringLiteral("张"), false);
    ASSERT_TRUE(m_gate.WaitEntered(1));
    // Dropped on a thread of its own, since it waits for the held load; the load is let go only
    // once the store has let go of its connection.
    const QString connection = Store().ConnectionName();
    std::thread drop([this] { CloseStore(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (QSqlDatabase::contains(connection) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_gate.Open();
    drop.join();
    EXPECT_EQ(m_gate.Loaded(), 0);
    for (const QString& name : QSqlDatabase::connectionNames()) {
        EXPECT_FALSE(name.contains(QStringLiteral("search_load"))) << name.toStdString();
    }
}

TEST_F(OrgStoreSearchTest, ParticipantSearchLooksOnlyAmongTheGivenUsers)
{
    const std::set<qint64> all = {kZhang, kLi, kWang, kOBrien};
    EXPECT_EQ(SearchParticipants(QStringLiteral("张"), all), (Gidv{kZhang}));
    EXPECT_EQ(SearchParticipants(QStringLiteral("w"), all), (Gidv{kWang}));
    EXPECT_EQ(SearchParticipants(QStringLiteral("张"), {kLi, kWang}), Gidv{});
    EXPECT_EQ(SearchParticipants(QStringLiteral("'"), all), (Gidv{kOBrien}));
    EXPECT_EQ(SearchParticipants(QStringLiteral("%"), all), Gidv{});
    EXPECT_EQ(SearchParticipants(QStringLiteral("张"), {}), Gidv{});

    QVector<SearchHotUserInfo> hits;
    ASSERT_TRUE(Store().SearchUserInParticipants(QStringLiteral("李"), all, hits));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].chsName, QStringLiteral("李四"));
    EXPECT_EQ(hits[0].account, QStringLiteral("lisi"));
    EXPECT_EQ(hits[0].gender, 0);
    EXPECT_EQ(hits[0].match, nullptr);
}

TEST_F(OrgStoreSearchTest, ParticipantSearchKeepsAtMost100)
{
    std::set<qint64> gids;
    ASSERT_TRUE(Db().transaction());
    for (int i = 0; i < 150; ++i) {
        AddUser(200000 + i, QStringLiteral("成员%1").arg(i), QStringLiteral("member%1").arg(i));
        gids.insert(200000 + i);
    }
    ASSERT_TRUE(Db().commit());
    EXPECT_EQ(SearchParticipants(QStringLiteral("成员"), gids).size(), 100u);
}

TEST_F(OrgStoreSearchTest, ParticipantSearchWithoutAnIndexMatchesAccountAndNames)
{
    Exec("DROP TABLE t_search");
    const std::set<qint64> all = {kZhang, kLi, kOBrien};
    EXPECT_EQ(SearchParticipants(QStringLiteral("Zhang"), all), (Gidv{kZhang}));
    EXPECT_EQ(SearchParticipants(QStringLiteral("O'B"), all), (Gidv{kOBrien}));
    EXPECT_EQ(SearchParticipants(QStringLiteral("Wang"), all), Gidv{});
}

} // namespace
} // namespace org_store_test
