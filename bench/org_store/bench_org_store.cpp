// Colleague search over a generated organisation of 100,000 users in 2,000 departments: the store
// on the encrypted "SQLITECIPHER" driver against the same store code on Qt's plain "QSQLITE"
// driver, in one run. Prints each case's ratio and its time per search against the 16 ms target
// (one frame); the first search of each store loads its search cache and is not counted.

#include "client_utils/pinyin_converter.h"
#include "data/store/org_store.h"
#include "ratio_reporter.h"
#include "sqlcipher_loader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <memory>
#include <random>

namespace {

// Two databases get identical rows, one behind each driver, and SearchUserByKey is timed on both
// with the same keywords. main draws the keywords from a sample of the generated users, registers
// a benchmark for each pair of case and driver, and passes RunWithRatios the function that prints
// the results. The first search to run creates the Organisation singleton, which generates the
// users again, opens both stores and fills them through the connections those stores opened. The
// fixed seeds tie this together: they make the sampled keywords match rows in both databases.
constexpr int kUsers = 100000;
constexpr int kDepts = 2000;
constexpr double kTargetMs = 16.0;
const QString kKey = QStringLiteral("bench_org_key");
const QString kPlainDriver = QStringLiteral("QSQLITE");

const QString kSurnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈");
const QString kGiven = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞平刚桂华建国志红玉兰文斌波宇浩凯健俊帆鹏辉晨阳欣怡佳琪子涵雨轩梓睿博");

struct GeneratedUser {
    qint64 gid = 0;
    QString chsName;
    QString pinyin;
    QString initials;
    QString account;
    QString mobile;
    QString phone;
};

// Takes the first letter of each character's pinyin. A character for which the converter appends
// nothing is left out, so the result can be shorter than the text. The inner string starts empty
// for each character because the converter appends to it, and at(0) has to be this character's
// letter.
QString Initials(const QString& text)
{
    QString initials;
    for (const QChar c : text) {
        QString pinyin;
        ClientUtils::AppendCharPinyin(c, pinyin);
        if (!pinyin.isEmpty())
            initials += pinyin.at(0);
    }
    return initials;
}

// The same organisation on every call: a fixed seed.
std::vector<GeneratedUser> GenerateUsers()
{
    std::mt19937 random(20240601);
    // Indexing by QChar works because each character in the two name strings is a single UTF-16
    // unit; one outside that range would be cut in half. The string must not be empty, since its
    // size is the divisor.
    auto pick = [&](const QString& from) { return from.at(int(random() % unsigned(from.size()))); };
    std::vector<GeneratedUser> users;
    users.reserve(kUsers);
    for (int i = 0; i < kUsers; ++i) {
        GeneratedUser user;
        // Gids start at 2^32, so none fits in 32 bits. Code that narrowed one to int would lose
        // the high part: user 5 would come out as 5.
        user.gid = 4294967296LL + i;
        user.chsName = QString(pick(kSurnames)) + pick(kGiven);
        // Two of the three remainders add a second given character, so about two thirds of the
        // names have three characters and the rest two.
        if (random() % 3 != 0)
            user.chsName += pick(kGiven);
        user.pinyin = ChineseToPinyin(user.chsName);
        user.initials = Initials(user.chsName);
        // The index keeps accounts apart when names share the same pinyin.
        user.account = user.pinyin + QString::number(i);
        // The generator yields at most 4294967295, so numbers run from 13000000000 to 17294967295
        // and have eleven digits. The sum needs 64 bits, as it can pass the 32-bit limit.
        user.mobile = QStringLiteral("1%1").arg(qulonglong(3000000000ULL + random() % 6000000000ULL), 10, 10, QLatin1Char('0'));
        user.phone = QStringLiteral("0%1-%2").arg(10 + int(random() % 900)).arg(int(2000000 + random() % 8000000));
        users.push_back(user);
    }
    return users;
}

// Writes 2,000 departments and five rows per user (one user, one membership, three search values),
// 502,000 inserts in all. One transaction holds them, because SQLite would otherwise commit each
// insert by itself. The tables must exist already. On failure it returns false with the database's
// message in error.
bool Fill(QSqlDatabase& db, const std::vector<GeneratedUser>& users, QString& error)
{
    if (!db.transaction()) {
        error = db.lastError().text();
        return false;
    }
    // Seeded anew on each call and kept apart from the generator of the users, so both databases
    // get the same department tree, memberships and sort ids.
    std::mt19937 random(7);
    QSqlQuery dept(db), member(db), user(db), search(db);
    dept.prepare(QStringLiteral("INSERT INTO t_dept(deptId, deptName, parentId, sortId) VALUES(?, ?, ?, ?)"));
    member.prepare(QStringLiteral("INSERT INTO t_deptuser(deptId, gid, position, posWeight, sortId) VALUES(?, ?, ?, ?, ?)"));
    user.prepare(QStringLiteral("INSERT INTO t_user(gid, account, chsName, engName, gender, mobile, phone, email) "
                                "VALUES(?, ?, ?, ?, ?, ?, ?, ?)"));
    search.prepare(QStringLiteral("INSERT INTO t_search(gid, stype, value) VALUES(?, ?, ?)"));
    auto run = [&](QSqlQuery& query) {
        if (query.exec())
            return true;
        error = query.lastError().text();
        return false;
    };
    for (int id = 1; id <= kDepts; ++id) {
        dept.bindValue(0, id);
        dept.bindValue(1, QStringLiteral("部门%1").arg(id));
        // The first 20 departments are roots. Later ones take a parent with a smaller id, which is
        // already inserted, so the tree has no cycles: department 21 draws its parent from 1 to
        // 20.
        dept.bindValue(2, id <= 20 ? 0 : int(1 + random() % unsigned(id - 1)));
        dept.bindValue(3, id);
        if (!run(dept))
            return false;
    }
    for (const GeneratedUser& u : users) {
        user.bindValue(0, u.gid);
        user.bindValue(1, u.account);
        user.bindValue(2, u.chsName);
        user.bindValue(3, u.pinyin);
        user.bindValue(4, int(u.gid % 2));
        user.bindValue(5, u.mobile);
        user.bindValue(6, u.phone);
        user.bindValue(7, u.account + QStringLiteral("@example.com"));
        member.bindValue(0, int(1 + random() % kDepts));
        member.bindValue(1, u.gid);
        member.bindValue(2, QStringLiteral("职员"));
        member.bindValue(3, 0);
        member.bindValue(4, int(random() % 100));
        if (!run(user) || !run(member))
            return false;
        // The position in this array sets the stype: 1 is the name, 2 the pinyin and 3 the
        // initials. Reordering it would store values under the wrong type.
        const QString values[] = {u.chsName, u.pinyin, u.initials};
        for (int stype = 1; stype <= 3; ++stype) {
            search.bindValue(0, u.gid);
            search.bindValue(1, stype);
            search.bindValue(2, values[stype - 1]);
            if (!run(search))
                return false;
        }
    }
    if (!db.commit()) {
        error = db.lastError().text();
        return false;
    }
    return true;
}

// One generated organisation behind a store of each driver, built on first use.
class Organisation final {
public:
    static Organisation& Instance()
    {
        static Organisation organisation;
        return organisation;
    }

    COrgStore* Store(const QString& driver) { return driver == kPlainDriver ? m_plain.get() : m_cipher.get(); }
    [[nodiscard]] const QString& Error() const { return m_error; }
    [[nodiscard]] const std::vector<GeneratedUser>& Users() const { return m_users; }

private:
    // The stores are made first because they open the named connections that the loop looks up.
    // Both pointers are set before anything can fail, and the first failure leaves a message that
    // makes each later search skip.
    Organisation()
    {
        m_users = GenerateUsers();
        m_cipher = std::make_unique<COrgStore>(m_dir.filePath(QStringLiteral("org.db")), kKey,
                                               velmo::sqlcipher::kDriverName, QStringLiteral("org"));
        m_plain = std::make_unique<COrgStore>(m_dir.filePath(QStringLiteral("org_plain.db")), QString(), kPlainDriver,
                                              QStringLiteral("org_plain"));
        for (const QString name : {QStringLiteral("org"), QStringLiteral("org_plain")}) {
            // The false keeps Qt from opening the connection here, so isOpen tells whether the
            // store itself managed to open it.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (!db.isOpen()) {
                m_error = QStringLiteral("%1 is not open: %2").arg(name, db.lastError().text());
                return;
            }
            if (!Fill(db, m_users, m_error))
                return;
        }
    }

    // Declared before the stores so that it is destroyed after them, when their files are no
    // longer in use.
    QTemporaryDir m_dir;
    std::vector<GeneratedUser> m_users;
    std::unique_ptr<COrgStore> m_cipher;
    std::unique_ptr<COrgStore> m_plain;
    QString m_error;
};

struct SearchCase {
    const char* name;
    QString keyword;
    bool includePhone;
};

// The library may call this several times while it settles the iteration count. Building the
// organisation and preparing the search come before the loop, so neither is timed.
void Search(benchmark::State& state, const QString& driver, const SearchCase& search)
{
    Organisation& organisation = Organisation::Instance();
    if (!organisation.Error().isEmpty()) {
        state.SkipWithError(organisation.Error().toUtf8().constData());
        return;
    }
    COrgStore* store = organisation.Store(driver);
    // What the organisation data manager does once the file is open, before any search.
    if (!store->PrepareSearch()) {
        state.SkipWithError("the colleague search did not load");
        return;
    }
    QVector<CUserInfo> users;
    for (auto _ : state) {
        store->SearchUserByKey(search.keyword, users, search.includePhone);
        benchmark::DoNotOptimize(users.data());
    }
    state.counters["hits"] = double(users.size());
    // An empty result would make the time meaningless, so it is reported as an error.
    if (users.isEmpty()) {
        state.SkipWithError("the search found nobody");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();

    // Keywords taken from generated users: a name prefix, a pinyin prefix, a phone fragment.
    const std::vector<GeneratedUser> sample = GenerateUsers();
    // kUsers has to stay above 77,777, the largest index used here.
    const GeneratedUser& a = sample[12345];
    const GeneratedUser& b = sample[54321];
    const GeneratedUser& c = sample[77777];
    const std::vector<SearchCase> cases = {
        {"name_prefix", a.chsName.left(2), false},
        {"pinyin_prefix", b.pinyin.left(b.pinyin.size() - 1), false},
        {"phone_fragment", c.mobile.mid(3, 6), true},
    };
    for (const SearchCase& search : cases) {
        std::printf("%s: \"%s\"\n", search.name, search.keyword.toUtf8().constData());
        for (const QString& driver : {kPlainDriver, velmo::sqlcipher::kDriverName}) {
            // The report below rebuilds these names, such as search_name_prefix/QSQLITE, to find
            // the results, so both places must change together.
            const std::string name = std::string("search_") + search.name + "/" + driver.toStdString();
            benchmark::RegisterBenchmark(name.c_str(), Search, driver, search)->Unit(benchmark::kMillisecond);
        }
    }

    return RunWithRatios(argc, argv, [&](const RatioReporter& reporter) {
        for (const SearchCase& search : cases) {
            const std::string base = std::string("search_") + search.name + "/";
            reporter.PrintRatio(base + "SQLITECIPHER", base + "QSQLITE", 0);
            const double ns = reporter.NsPerIteration(base + "SQLITECIPHER");
            const double ms = ns / 1e6;
            // A negative time leaves the case out. Otherwise nanoseconds become milliseconds, so
            // 12,500,000 prints as 12.5, and exactly 16.0 already counts as above the target.
            if (ns >= 0) {
                std::printf("%s on SQLITECIPHER: %.1f ms per search (target < %.0f ms)%s\n", search.name, ms, kTargetMs,
                            ms < kTargetMs ? "" : "  ABOVE TARGET");
                PrintResult(base + "SQLITECIPHER per search", ms, 0, "ms", kTargetMs);
            }
        }
    });
}
