// CSearchModel's quick search (users, then sessions, then enterprise apps) over a generated
// organisation of 100,000 users in 2,000 departments, 1,000 stored sessions and a few apps, all in
// real stores in a temporary folder: from the call until the app answer is on the main thread, for
// a name prefix, a pinyin prefix, a CJK fragment and a phone fragment, the first search after the
// sign-in's preparations apart (the median of five sign-ins, each opening the stores afresh). The floor scans the same fields (names, pinyin, initials, account,
// English name, the numbers for a number keyword, session titles and app names) in memory with a
// plain substring match. Each figure is the median of the repetitions; target under 16 ms (one
// frame) per search and at most 2x the floor. Also reports the memory of the colleague search
// (target <= 40 MB).
// The quick search's controller over the same model, from a typed character until the popup's rows
// are painted, against the model's own answer for the same text (a name prefix, a pinyin prefix
// and a CJK fragment; target at most 1.5x and under 60 ms per keystroke).

#include "model_hub.h"
#include "model_tasks.h"
#include "org_data_mgr.h"
#include "org_data_mgr_queue.h"
#include "bench_app_context.h"
#include "ratio_reporter.h"
#include "search_data_mgr.h"
#include "search_model.h"
#include "sqlcipher_loader.h"
#include "workspace_data_mgr.h"

#include "ui/contacts/search_controller.h"
#include "ui/contacts/search/main_search_list_view.h"
#include "ui/contacts/search/main_search_wnd.h"

#include "client_utils/app_context.h"
#include "client_utils/pinyin_converter.h"
#include "client_utils/protected_fields.h"
#include "client_utils/session_id.h"
#include "data/store/org_store.h"
#include "data/store/session_store_proxy.h"
#include "data/store/workspace_store.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int kUsers = 100000;
constexpr int kDepts = 2000;
constexpr int kSessions = 1000;
constexpr int kGroupMembers = 20;
constexpr qint64 kFirstGid = 10000;
constexpr qint64 kOwnGid = kFirstGid;
constexpr int kRepetitions = 9;
constexpr int kAnswerTimeoutMs = 10000;
constexpr int kLoadTimeoutS = 60;
constexpr double kTargetMs = 16.0;
constexpr double kRatioLimit = 2.0;
// The plain scans timed beside each first search, and the sign-ins each first search is timed after.
constexpr int kFirstScans = 5;
constexpr int kSignIns = 5;
constexpr double kMemoryTargetMb = 40.0;
constexpr double kTypedTargetMs = 60.0;
constexpr double kTypedRatioLimit = 1.5;
const QString kKey = QStringLiteral("bench_search_model_key");

const QString kSurnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈");
const QString kGiven = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞平刚桂华建国志红玉兰文斌波宇浩凯健俊帆鹏辉晨阳欣怡佳琪子涵雨轩梓睿博");
const QStringList kLatinFirst = {"Emma", "Liam", "Olivia", "Noah", "Anna", "Lucas", "Sofia", "Mateo", "Clara", "Felix",
                                 "Julia", "Oscar", "Maria", "Hugo", "Elena", "Jonas", "Laura", "David", "Nora", "Ivan"};
const QStringList kLatinLast = {"Berg", "Novak", "Rossi", "Silva", "Meyer", "Dubois", "Jensen", "Kowalski", "Santos",
                                "Fischer", "Moreau", "Larsen", "Costa", "Weber", "Nilsson", "Horvat", "Ferrari",
                                "Schmidt", "Lopez", "Petrov"};
const QStringList kPositions = {"职员", "经理", "工程师", "Engineer", "Manager", "主管"};
const QStringList kGroupWords = {"项目组", "销售部", "研发中心", "Team", "Project", "运营", "支持", "Design"};

struct GeneratedUser {
    CUserInfo info;
    QString pinyin;
    QString initials;
};

// What the floor scans: the generated organisation, sessions and app names.
std::vector<GeneratedUser> g_users;
std::vector<CSessionInfo> g_sessionRecords;
QStringList g_appNames;

// The same organisation on every run: a fixed seed. One user in ten has a Latin name.
std::vector<GeneratedUser> GenerateUsers()
{
    std::mt19937 random(20261214);
    const auto pick = [&](const QString& from) { return from.at(int(random() % unsigned(from.size()))); };
    const auto pickWord = [&](const QStringList& from) { return from.at(int(random() % unsigned(from.size()))); };
    std::vector<GeneratedUser> users;
    users.reserve(kUsers);
    for (int i = 0; i < kUsers; ++i) {
        GeneratedUser user;
        CUserInfo& info = user.info;
        info.gid = kFirstGid + i;
        if (random() % 10 == 0) {
            const QString first = pickWord(kLatinFirst);
            const QString last = pickWord(kLatinLast);
            info.chsName = first + QLatin1Char(' ') + last;
            user.pinyin = (first + last).toLower();
            user.initials = QString(first.at(0)).toLower() + last.at(0).toLower();
            info.account = QString(first.at(0)).toLower() + last.toLower() + QString::number(i);
        } else {
            info.chsName = QString(pick(kSurnames)) + pick(kGiven);
            if (random() % 3 != 0) {
                info.chsName += pick(kGiven);
            }
            for (const QChar c : info.chsName) {
                const int before = user.pinyin.size();
                ClientUtils::AppendCharPinyin(c, user.pinyin);
                user.initials += user.pinyin.mid(before, 1);
            }
            info.account = user.initials + QString::number(i);
        }
        info.engName = user.pinyin;
        info.gender = i % 2;
        info.mobile = QStringLiteral("1%1").arg(qulonglong(3000000000ULL + random() % 6000000000ULL), 10, 10,
                                               QLatin1Char('0'));
        info.phone = QStringLiteral("0%1-%2").arg(10 + int(random() % 900)).arg(int(2000000 + random() % 8000000));
        info.email = info.account + QStringLiteral("@example.com");
        users.push_back(user);
    }
    return users;
}

// Four levels: 1-9 at the top, then each id n under n / 10.
QVector<CDeptInfo> GenerateDepts()
{
    QVector<CDeptInfo> depts;
    for (int id = 1; id <= kDepts; ++id) {
        const int parent = id < 10 ? 0 : id / 10;
        depts.append(CDeptInfo(id, kGroupWords.at(id % kGroupWords.size()) + QString::number(id), id, parent));
    }
    return depts;
}

// Every user in one of the lower 1,000 departments; one in twenty also in an upper one.
QVector<CDeptUser> GenerateMemberships(const std::vector<GeneratedUser>& users)
{
    QVector<CDeptUser> memberships;
    for (int i = 0; i < int(users.size()); ++i) {
        CDeptUser membership;
        membership.gid = users[size_t(i)].info.gid;
        membership.deptId = kDepts / 2 + 1 + i % (kDepts / 2);
        membership.sortId = i;
        membership.position = kPositions.at(i % kPositions.size());
        memberships.append(membership);
        if (i % 20 == 0) {
            membership.deptId = 10 + i % (kDepts / 2 - 10);
            membership.position = kPositions.at((i + 1) % kPositions.size());
            membership.posWeight = 1;
            memberships.append(membership);
        }
    }
    return memberships;
}

// The server builds the search index into the file it publishes, so the store has no writer for
// it: the rows go in through the store's own connection, as the downloaded file would hold them.
bool WriteSearchIndex(const COrgStore& store, const std::vector<GeneratedUser>& users, QString& error)
{
    QSqlDatabase db = QSqlDatabase::database(store.ConnectionName(), false);
    if (!db.isOpen() || !db.transaction()) {
        error = QStringLiteral("org.db is not open: ") + db.lastError().text();
        return false;
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO t_search(gid, stype, value) VALUES(?, ?, ?)"));
    for (const GeneratedUser& user : users) {
        const QString values[] = {user.info.chsName, user.pinyin, user.initials};
        for (int stype = 1; stype <= 3; ++stype) {
            insert.bindValue(0, user.info.gid);
            insert.bindValue(1, stype);
            insert.bindValue(2, values[stype - 1]);
            if (!insert.exec()) {
                error = insert.lastError().text();
                db.rollback();
                return false;
            }
        }
    }
    if (!db.commit()) {
        error = db.lastError().text();
        return false;
    }
    return true;
}

bool WriteOrganisation(const std::vector<GeneratedUser>& users, QString& error)
{
    COrgStore store(QString(), kKey);
    if (!store.IsOpen()) {
        error = QStringLiteral("org.db did not open");
        return false;
    }
    store.SaveDepts(GenerateDepts());
    QVector<CUserInfo> infos;
    infos.reserve(int(users.size()));
    for (const GeneratedUser& user : users) {
        infos.append(user.info);
    }
    store.SaveUsers(infos);
    // One transaction for all: each row carries its own department, the first argument only
    // names the department emptied first (none here).
    if (!store.SaveChildUsers(0, GenerateMemberships(users))) {
        error = QStringLiteral("memberships not written");
        return false;
    }
    const bool indexed = WriteSearchIndex(store, users, error);
    store.RemoveConnection();
    return indexed;
}

// A quarter one-to-one sessions titled with the peer's name, the rest groups of 20 (a third of
// them untitled, named from their members when found), and a few app sessions the search skips.
std::vector<CSessionInfo> GenerateSessions(const std::vector<GeneratedUser>& users)
{
    std::mt19937 random(1214);
    std::vector<CSessionInfo> sessions;
    for (int i = 0; i < kSessions; ++i) {
        CSessionInfo session;
        session.activeTime = 1780000000000LL + i * 1000LL;
        session.version = 1;
        if (i % 4 == 0) {
            const GeneratedUser& peer = users[1 + random() % (users.size() - 1)];
            session.sessionId = ClientUtils::MakeSingleSessId(kOwnGid, peer.info.gid);
            session.type = 0;
            session.title = peer.info.chsName;
            session.members = {kOwnGid, peer.info.gid};
        } else if (i % 100 == 99) {
            session.sessionId = QStringLiteral("app%1-%2").arg(i).arg(kOwnGid);
            session.type = 6;
            session.title = QStringLiteral("App %1").arg(i);
        } else {
            session.sessionId = QStringLiteral("group%1").arg(i);
            session.type = 1;
            session.isGroup = true;
            session.initiator = kOwnGid;
            if (i % 3 != 0) {
                session.title = kGroupWords.at(i % kGroupWords.size()) + QString::number(i);
            }
            session.members.insert(kOwnGid);
            while (int(session.members.size()) < kGroupMembers) {
                session.members.insert(users[random() % users.size()].info.gid);
            }
        }
        sessions.push_back(session);
    }
    return sessions;
}

bool WriteApps(QString& error)
{
    const QStringList names = {"考勤打卡", "审批", "Expense Claims", "日报", "Room Booking", "公告", "Emma Helpdesk",
                               "张江班车", "IT Service Desk", "培训中心", "Travel", "问卷调查", "健康打卡"};
    g_appNames = names;
    QJsonArray list;
    for (int i = 0; i < names.size(); ++i) {
        list.append(QJsonObject{{"appId", QStringLiteral("app%1").arg(i)}, {"appName", names.at(i)},
                                {"appType", 1}, {"enable", i != 5}, {"sortId", i}, {"logoId", ""}});
    }
    const QString value = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    const size_t count = size_t(list.size());
    const bool written = org_queue::Run<bool>(CWorkspaceDataMgr::kQueue, [&value, count] {
        CWorkspaceStore store;
        qint64 version = 0;
        EntAppInfoList apps;
        return store.IsOpen() && store.WriteEntAppJson(1, value, apps) && store.ReadEntAppJson(version, apps) &&
               apps.size() == count;
    }, false);
    if (!written) {
        error = QStringLiteral("the app list was not written");
    }
    return written;
}

class BenchContext final : public IModelContext {
public:
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return nullptr; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return org; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return workspace; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return nullptr; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }
    std::shared_ptr<CSearchDataMgr> SearchDataMgr() const override { return search; }
    qint64 GetGid() const override { return kOwnGid; }
    QString GetAvatarPath(const QString& name) const override { return avatarDir + QLatin1Char('/') + name; }

    std::shared_ptr<COrgDataMgr> org;
    std::shared_ptr<CWorkspaceDataMgr> workspace;
    std::shared_ptr<CSearchDataMgr> search;
    QString avatarDir;
};

struct SearchCase {
    std::string name;
    QString keyword;
};

// CPU time of all the process's threads: the searches hand work to several queues, and on a busy
// machine this shows the work done apart from the waits for a core.
double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct QuickAnswer {
    SearchHotUserInfoList users;
    SearchShowSessionInfoList sessionHits;
    int sessions = -1;
    int apps = -1;
};

std::shared_ptr<BenchContext> g_context;
std::shared_ptr<CSessionStoreProxy> g_sessions;
std::shared_ptr<CSearchModel> g_model;
int g_request = 0;

// One quick search through the model, waiting on the main thread's event loop for its three
// answers (the last one, the apps, is delivered on the main thread).
bool Quick(const QString& keyword, QuickAnswer& answer)
{
    const QString reqId = QString::number(++g_request);
    QEventLoop loop;
    QObject receiver;
    QObject::connect(g_model.get(), &CSearchModel::onSearchUserSucc, &receiver,
                     [&](const QString& id, const QString&, const SearchHotUserInfoList& hits) {
                         if (id == reqId) {
                             answer.users = hits;
                         }
                     });
    QObject::connect(g_model.get(), &CSearchModel::onSearchSessSucc, &receiver,
                     [&](const QString& id, const QString&, const SearchShowSessionInfoList& hits) {
                         if (id == reqId) {
                             answer.sessionHits = hits;
                             answer.sessions = hits.size();
                         }
                     });
    bool answered = false;
    QObject::connect(g_model.get(), &CSearchModel::onSearchEntAppSucc, &receiver,
                     [&](const QString& id, const QString&, const SearchEntAppInfoList& hits) {
                         if (id == reqId) {
                             answer.apps = hits.size();
                             answered = true;
                             loop.quit();
                         }
                     });
    QTimer::singleShot(kAnswerTimeoutMs, &loop, &QEventLoop::quit);
    g_model->SearchUserAndSessAndEntApp2(reqId, keyword);
    loop.exec();
    return answered && answer.sessions >= 0;
}

std::shared_ptr<CSearchController> g_controller;
std::unique_ptr<QWidget> g_mainWnd;
QString g_box;

void MakeController()
{
    g_mainWnd = std::make_unique<QWidget>();
    g_mainWnd->resize(1000, 700);
    g_controller = std::make_shared<CSearchController>();
    CSearchController::Hooks hooks;
    hooks.searchText = [] { return g_box; };
    hooks.userAvatar = [](qint64) { return QString(); };
    g_controller->SetHooks(hooks);
    g_controller->Init(g_mainWnd.get(), g_model, nullptr);
    g_controller->SearchWnd()->resize(300, 540);
    g_controller->SearchWnd()->show();
}

// One keystroke through the controller: the search, its three answers taken into the popup's
// rows, and the rows painted. rows is the number of rows shown.
bool Typed(const QString& keyword, int& rows)
{
    g_box = keyword;
    QEventLoop loop;
    QObject receiver;
    bool answered = false;
    // Connected after the controller's own slot: it runs once the controller has made its rows.
    QObject::connect(g_model.get(), &CSearchModel::onSearchEntAppSucc, &receiver,
                     [&](const QString&, const QString& key, const SearchEntAppInfoList&) {
                         if (key == keyword) {
                             answered = true;
                             loop.quit();
                         }
                     });
    QTimer::singleShot(kAnswerTimeoutMs, &loop, &QEventLoop::quit);
    g_controller->_onUISearchEditTextChange(keyword);
    loop.exec();
    CMainSearchListView* list = g_controller->ResultList();
    list->viewport()->repaint();
    rows = list->GetModel()->rowCount();
    return answered && rows > 0;
}

// As Paired, the controller against the model's own answer.
void PairedTyped(benchmark::State& state, const SearchCase& search, bool measureTyped)
{
    int rows = 0;
    bool typedFirst = false;
    for (auto _ : state) {
        typedFirst = !typedFirst;
        bool failed = false;
        for (const bool typed : {typedFirst, !typedFirst}) {
            const auto start = std::chrono::steady_clock::now();
            QuickAnswer answer;
            const bool ok = typed ? Typed(search.keyword, rows) : Quick(search.keyword, answer);
            if (!ok) {
                state.SkipWithError(typed ? "the popup showed no rows" : "the quick search did not answer");
                failed = true;
                break;
            }
            if (typed == measureTyped) {
                state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
        }
        if (failed) {
            break;
        }
    }
    state.counters["rows"] = rows;
}

// The same fields scanned in memory with a plain substring match: every user, session and app.
bool Floor(const SearchCase& search, QuickAnswer& answer)
{
    const QString& k = search.keyword;
    const bool isNumber = CSearchModel::IsNumberKeyword(k);
    answer.users.clear();
    for (const GeneratedUser& user : g_users) {
        const CUserInfo& info = user.info;
        if (info.chsName.contains(k) || user.pinyin.contains(k) || user.initials.contains(k) ||
            info.account.contains(k) || info.engName.contains(k) ||
            (isNumber && (info.mobile.contains(k) || info.phone.contains(k)))) {
            SearchHotUserInfo hit;
            hit.gid = info.gid;
            answer.users.append(hit);
        }
    }
    answer.sessions = 0;
    for (const CSessionInfo& session : g_sessionRecords) {
        answer.sessions += session.title.contains(k) ? 1 : 0;
    }
    answer.apps = 0;
    for (const QString& name : g_appNames) {
        answer.apps += name.contains(k) ? 1 : 0;
    }
    return true;
}

// Each iteration runs the model's search and the floor, in turn first, and is timed by the one
// this benchmark measures: both figures then come from the same stretches of a shared machine's
// load, and their ratio holds where the absolute times drift.
void Paired(benchmark::State& state, const SearchCase& search, bool measureModel)
{
    QuickAnswer answer;
    double cpuMs = 0;
    bool modelFirst = false;
    bool failed = false;
    for (auto _ : state) {
        modelFirst = !modelFirst;
        for (const bool model : {modelFirst, !modelFirst}) {
            QuickAnswer other;
            QuickAnswer& out = model == measureModel ? answer : other;
            const double cpuStart = ProcessCpuMs();
            const auto start = std::chrono::steady_clock::now();
            if (!(model ? Quick(search.keyword, out) : Floor(search, out))) {
                state.SkipWithError(model ? "the quick search did not answer" : "a data manager search failed");
                failed = true;
                break;
            }
            if (model == measureModel) {
                state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                cpuMs += ProcessCpuMs() - cpuStart;
            }
        }
        if (failed) {
            break;
        }
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["users"] = answer.users.size();
    state.counters["sessions"] = answer.sessions;
    state.counters["apps"] = answer.apps;
}

// What the model answered: user hits that the plain scan finds too, against the organisation data
// manager asked hit by hit: each user hit's departments and positions, and the title of each
// session named from its members.
bool CheckAnswer(const SearchCase& search, const QuickAnswer& answer, QString& error)
{
    QuickAnswer scanned;
    Floor(search, scanned);
    std::set<qint64> expected;
    for (const SearchHotUserInfo& hit : scanned.users) {
        expected.insert(hit.gid);
    }
    if (answer.users.isEmpty()) {
        error = QStringLiteral("no user found, the plain scan finds %1").arg(scanned.users.size());
        return false;
    }
    for (const SearchHotUserInfo& hit : answer.users) {
        if (expected.count(hit.gid) == 0) {
            error = QStringLiteral("user %1 found, which the plain scan does not find").arg(hit.gid);
            return false;
        }
    }
    for (const SearchHotUserInfo& hit : answer.users) {
        QVector<CUserDeptPosition> memberships;
        QString depts;
        QString positions;
        if (g_context->org->GetUserFullDeptPosition(hit.gid, memberships)) {
            CSearchModel::JoinDeptsAndPositions(memberships, depts, positions);
        }
        if (depts.isEmpty() || hit.depts != depts || hit.positions != positions) {
            error = QStringLiteral("user %1: \"%2\" \"%3\", expected \"%4\" \"%5\"")
                        .arg(hit.gid)
                        .arg(hit.depts, hit.positions, depts, positions);
            return false;
        }
    }
    for (const SearchShowSessionInfo& hit : answer.sessionHits) {
        if (!hit.sessionInfo.title.isEmpty()) {
            continue;
        }
        QVector<CUserInfo> members;
        g_context->org->GetUserInfoListFromLocal(hit.sessionInfo.members, members);
        const QString title = CSearchModel::MakeTitleFromMembers(members, 2);
        if (title.isEmpty() || hit.title != title) {
            error = QStringLiteral("session %1: \"%2\", expected \"%3\"").arg(hit.sessionId, hit.title, title);
            return false;
        }
    }
    return true;
}

// True once the organisation store has its colleague search in memory (installed by the queue
// when the load started at the store's open is over).
bool WaitForColleagueSearch()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLoadTimeoutS);
    while (std::chrono::steady_clock::now() < deadline) {
        const bool installed = org_queue::Run<bool>(COrgDataMgr::kMainQueue, [] {
            const auto store = g_context->org->GetOrgStore();
            return store && store->SearchMemoryBytes() > 0;
        }, false);
        if (installed) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool SignIn(const QString& root, QString& error);

// The organisation, sessions and apps written once, then the first sign-in.
bool Prepare(const QString& root, QString& error)
{
    const QString dbDir = root + QStringLiteral("/db");
    QDir().mkpath(dbDir);
    QDir().mkpath(root + QStringLiteral("/avatar"));
    ClientUtils::SetDbPassword(kKey);
    ClientUtils::SetAppContext(std::make_shared<BenchAppContext>(root, kOwnGid));

    g_users = GenerateUsers();
    const std::vector<GeneratedUser>& users = g_users;
    if (!WriteOrganisation(users, error) || !WriteApps(error)) {
        return false;
    }
    g_sessionRecords = GenerateSessions(users);
    {
        CSessionStoreProxy sessions(dbDir, kKey);
        if (!sessions.IsOpen() || !sessions.SaveSessionList(g_sessionRecords, true)) {
            error = QStringLiteral("the session store was not written");
            return false;
        }
    }
    return SignIn(root, error);
}

// The sign-in: the stores opened afresh, the data managers and the model made and told, and what
// the sign-in starts waited for. Nothing of a search is kept from an earlier sign-in.
bool SignIn(const QString& root, QString& error)
{
    const QString dbDir = root + QStringLiteral("/db");
    g_model.reset();
    SetModelContext(nullptr);
    g_context.reset();
    g_sessions = std::make_shared<CSessionStoreProxy>(dbDir, kKey);
    if (!g_sessions->IsOpen()) {
        error = QStringLiteral("the session store was not opened");
        return false;
    }
    g_context = std::make_shared<BenchContext>();
    g_context->avatarDir = root + QStringLiteral("/avatar");
    g_context->org = std::make_shared<COrgDataMgr>();
    g_context->org->Init(dbDir, kKey, 1);
    g_context->workspace = std::make_shared<CWorkspaceDataMgr>();
    g_context->workspace->Init(kOwnGid, 0);
    std::weak_ptr<BenchContext> context = g_context;
    CSearchDataMgr::Sources sources;
    sources.orgDataMgr = [context] {
        const auto c = context.lock();
        return c ? c->org : nullptr;
    };
    sources.sessionStore = [] { return g_sessions; };
    sources.entApps = [context] {
        EntAppInfoList apps;
        if (const auto c = context.lock()) {
            c->workspace->GetEntAppInfoListFromLocal(apps);
        }
        return QVector<EntAppInfo>(apps.begin(), apps.end());
    };
    sources.entAppDir = g_context->GetEntAppDir();
    g_context->search = std::make_shared<CSearchDataMgr>(std::move(sources));
    SetModelContext(g_context);

    g_model = model_tasks::MakeSharedQObject<CSearchModel>();
    g_model->Init();
    emit CModelHub::Instance()->onLoginSucc(kOwnGid);
    // What the sign-in starts (the colleague search, loaded on a thread of its own and installed on
    // the organisation queue; the session records on the pool) is over before the first keystroke
    // is timed.
    if (!WaitForColleagueSearch()) {
        error = QStringLiteral("the colleague search was not loaded within %1 s").arg(kLoadTimeoutS);
        return false;
    }
    g_context->search->PrepareSessions();
    return true;
}

// Keywords taken from generated users: the start of a Latin name, a surname's pinyin with the
// given name's initial, and the middle character of a Chinese name.
std::vector<SearchCase> MakeCases()
{
    const std::vector<GeneratedUser> users = GenerateUsers();
    const auto find = [&](size_t from, auto accept) {
        for (size_t i = from; i < users.size(); ++i) {
            if (accept(users[i])) {
                return users[i];
            }
        }
        return users[from];
    };
    const GeneratedUser latin = find(12345, [](const GeneratedUser& u) { return u.info.chsName.contains(' '); });
    const GeneratedUser chinese = find(54321, [](const GeneratedUser& u) {
        return u.info.chsName.size() == 3 && u.info.chsName.at(0).unicode() >= 0x4E00;
    });
    const QString surname = ChineseToPinyin(chinese.info.chsName.left(1));
    const QString given = ChineseToPinyin(chinese.info.chsName.mid(1, 1));
    return {
        {"name_prefix", latin.info.chsName.left(4)},
        {"pinyin_prefix", surname + given.left(1)},
        {"cjk_fragment", chinese.info.chsName.mid(1, 1)},
        {"phone_fragment", chinese.info.mobile.mid(3, 6)},
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    QTemporaryDir dir;
    QString error;
    if (!dir.isValid() || !Prepare(dir.filePath(QStringLiteral("user")), error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        std::fflush(stderr);
        dir.remove();
        std::_Exit(1);
    }

    const std::vector<SearchCase> cases = MakeCases();
    // The first search of each keyword after a sign-in, timed alone: nothing of it is cached yet.
    // One such search is one sample of a few ms, so the sign-in is repeated and the median taken.
    std::map<std::string, std::vector<double>> firstRuns;
    std::map<std::string, QuickAnswer> answers;
    for (int signIn = 0; signIn < kSignIns; ++signIn) {
        if (signIn > 0 && !SignIn(dir.filePath(QStringLiteral("user")), error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            dir.remove();
            std::_Exit(1);
        }
        for (const SearchCase& search : cases) {
            QuickAnswer answer;
            const auto start = std::chrono::steady_clock::now();
            const bool answered = Quick(search.keyword, answer);
            firstRuns[search.name].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (!answered || !CheckAnswer(search, answer, error)) {
                std::fprintf(stderr, "the quick search for %s did not answer right: %s\n", search.name.c_str(),
                             error.toUtf8().constData());
                dir.remove();
                std::_Exit(1);
            }
            answers[search.name] = answer;
        }
    }
    const auto median = [](std::vector<double> times) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    };
    std::map<std::string, std::pair<double, double>> firstMs; // the first search and its floor
    for (const SearchCase& search : cases) {
        // The plain scan caches nothing: its median of a few runs is the floor, so that one stray
        // pause of the machine does not make or break the ratio.
        std::vector<double> scanMs;
        for (int scan = 0; scan < kFirstScans; ++scan) {
            QuickAnswer scanned;
            const auto start = std::chrono::steady_clock::now();
            Floor(search, scanned);
            scanMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        firstMs[search.name] = {median(firstRuns[search.name]), median(scanMs)};
        const QuickAnswer& answer = answers[search.name];
        int named = 0;
        for (const SearchShowSessionInfo& hit : answer.sessionHits) {
            named += hit.sessionInfo.title.isEmpty() ? 1 : 0;
        }
        std::printf("%s: \"%s\" (%d users, %d sessions of which %d named from members, %d apps; checked)\n",
                    search.name.c_str(), search.keyword.toUtf8().constData(), int(answer.users.size()),
                    answer.sessions, named, answer.apps);
        for (const bool model : {true, false}) {
            const std::string name = std::string(model ? "quick_search/" : "floor/") + search.name;
            benchmark::RegisterBenchmark(name.c_str(), Paired, search, model)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Repetitions(kRepetitions)
                ->ReportAggregatesOnly(true);
        }
    }
    MakeController();
    for (const SearchCase& search : cases) {
        if (search.name == "phone_fragment") {
            continue;
        }
        for (const bool typed : {true, false}) {
            const std::string name = std::string(typed ? "typed/" : "typed_model/") + search.name;
            benchmark::RegisterBenchmark(name.c_str(), PairedTyped, search, typed)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Repetitions(kRepetitions)
                ->ReportAggregatesOnly(true);
        }
    }
    std::fflush(stdout);

    size_t searchBytes = 0;
    org_queue::Run<bool>(COrgDataMgr::kMainQueue, [&searchBytes] {
        if (const auto store = g_context->org->GetOrgStore()) {
            searchBytes = store->SearchMemoryBytes();
        }
        return true;
    }, false);

    const int result = RunWithRatios(argc, argv, [&](const RatioReporter& reporter) {
        for (const SearchCase& search : cases) {
            const auto& first = firstMs[search.name];
            std::printf("%s: first quick search %.1f ms (median of %d sign-ins), plain scan %.1f ms (median of %d)\n",
                        search.name.c_str(), first.first, kSignIns, first.second, kFirstScans);
            PrintResult("first_search/" + search.name, first.first, 0, "ms", kTargetMs);
            PrintResult("first_search/" + search.name + " vs scan", first.first, first.second, "ms", kRatioLimit);
        }
        std::printf("colleague search in memory: %.1f MB for %d users\n", double(searchBytes) / 1e6, kUsers);
        PrintResult("colleague_search_memory", double(searchBytes) / 1e6, 0, "MB", kMemoryTargetMb);
        const std::string suffix = "/repeats:" + std::to_string(kRepetitions) + "/manual_time_median";
        for (const SearchCase& search : cases) {
            const std::string model = "quick_search/" + search.name + suffix;
            const std::string floor = "floor/" + search.name + suffix;
            const double modelMs = reporter.NsPerIteration(model) / 1e6;
            const double floorMs = reporter.NsPerIteration(floor) / 1e6;
            if (modelMs < 0 || floorMs < 0) {
                continue;
            }
            std::printf("%s: quick search %.1f ms, plain scan floor %.1f ms (median; target < %.0f ms)%s\n",
                        search.name.c_str(), modelMs, floorMs, kTargetMs, modelMs < kTargetMs ? "" : "  ABOVE TARGET");
            PrintResult("quick_search/" + search.name, modelMs, 0, "ms", kTargetMs);
            reporter.PrintRatio(model, floor, kRatioLimit);
        }
        for (const SearchCase& search : cases) {
            const std::string typed = "typed/" + search.name + suffix;
            const double typedMs = reporter.NsPerIteration(typed) / 1e6;
            if (typedMs < 0) {
                continue;
            }
            std::printf("%s: typed to painted %.1f ms (target < %.0f ms)\n", search.name.c_str(), typedMs,
                        kTypedTargetMs);
            PrintResult("typed/" + search.name, typedMs, 0, "ms", kTypedTargetMs);
            reporter.PrintRatio(typed, "typed_model/" + search.name + suffix, kTypedRatioLimit);
        }
    });
    dir.remove();
    std::fflush(stdout);
    // The data managers' queues and the model's workers are process-wide and may still hold the
    // stores: the process ends without teardown, the folder being removed above.
    std::_Exit(result);
}
