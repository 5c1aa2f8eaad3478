// Pinyin conversion of 100,000 generated Chinese names and one search key matched against
// 100,000 users, each paired with a plain substring search over the same texts in the same run
// (the floor). Target: the 100,000 users matched in under 50 ms on one core.
#include "client_utils/pinyin_converter.h"
#include "client_utils/user_search.h"
#include "data/user_info.h"
#include "ratio_reporter.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextCodec>

#include <cstdio>
#include <vector>

namespace {

constexpr int kCount = 100000;

QString RandomLevel1Char(QRandomGenerator& random)
{
    // Zones 16-55 hold the level-1 characters, positions 1-94 (zone 55 ends at 89).
    const int zone = random.bounded(16, 56);
    // Upper bounds are exclusive, so zone 55 gives positions 1 to 89 and the others 1 to 94.
    const int position = random.bounded(1, zone == 55 ? 90 : 95);
    // Adding 160 turns zone and position into the two GBK bytes: zone 16, position 1 becomes B0
    // A1. The zero ends the string.
    const char bytes[3] = {char(zone + 160), char(position + 160), 0};
    return QTextCodec::codecForName("gbk")->toUnicode(bytes);
}

// Built on the first call and shared after that. The fixed seed gives the same names in each run,
// so results can be compared.
const std::vector<QString>& Names()
{
    static const std::vector<QString> names = [] {
        static const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周"};
        QRandomGenerator random(2024);
        std::vector<QString> list;
        list.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            QString name = QString::fromUtf8(kSurnames[random.bounded(10)]);
            // One or two characters, as the upper bound is left out, which makes names of two or
            // three in all.
            const int given = random.bounded(1, 3);
            for (int k = 0; k < given; ++k) {
                name += RandomLevel1Char(random);
            }
            list.push_back(name);
        }
        return list;
    }();
    return names;
}

// User i takes name i and gid i + 1, so this list depends on Names() and has the same length and
// order.
const std::vector<CUserInfo>& Users()
{
    static const std::vector<CUserInfo> users = [] {
        QRandomGenerator random(7);
        std::vector<CUserInfo> list;
        list.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            CUserInfo user;
            user.gid = i + 1;
            user.account = QStringLiteral("user%1").arg(i);
            user.chsName = Names()[i];
            // Nine random digits after "13" make an 11-digit number.
            user.mobile = QStringLiteral("13%1").arg(random.bounded(100000000, 999999999));
            // Users 0, 3, 6 and so on get a phone, 33,334 in all; for the others the field stays
            // empty.
            if (i % 3 == 0) {
                user.phone = QStringLiteral("010-%1").arg(random.bounded(1000000, 9999999));
            }
            list.push_back(user);
        }
        return list;
    }();
    return users;
}

void BM_NameSubstringFloor(benchmark::State& state)
{
    const auto& names = Names();
    const QString key = QStringLiteral("张");
    for (auto _ : state) {
        int hits = 0;
        for (const QString& name : names) {
            hits += name.contains(key);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ChineseToPinyin(benchmark::State& state)
{
    const auto& names = Names();
    for (auto _ : state) {
        for (const QString& name : names) {
            // Handing over each result keeps the compiler from dropping a conversion whose value
            // is not used.
            benchmark::DoNotOptimize(ChineseToPinyin(name));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// What the matcher must at least do: look for the key in the fields it reads.
void BM_UserSubstringFloor(benchmark::State& state)
{
    const auto& users = Users();
    // Neither key occurs in these users: accounts are "user" and a number, phones are digits and
    // names are Chinese. No test cuts the chain short, so all four fields are searched for each
    // user.
    const QString key = QString::fromLatin1(state.range(0) == 0 ? "zhang" : "zs");
    for (auto _ : state) {
        int hits = 0;
        for (const CUserInfo& user : users) {
            hits += user.mobile.contains(key) || user.phone.contains(key) || user.account.contains(key) ||
                    user.chsName.contains(key);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_MatchUserSearchKey(benchmark::State& state)
{
    const auto& users = Users();
    const QString key = QString::fromLatin1(state.range(0) == 0 ? "zhang" : "zs");
    // Declared outside the loop so that the counter can read it afterwards, and set to zero in
    // each pass so that it shows the matches of one pass and not their sum.
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const CUserInfo& user : users) {
            // A match comes back as an object that the caller deletes, and null means no match.
            // Creating and deleting these objects is part of the measured time.
            ClientUtils::SearchMatchInfo* info = ClientUtils::MatchUserSearchKey(user, key, true);
            hits += info != nullptr;
            delete info;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_NameSubstringFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChineseToPinyin)->Unit(benchmark::kMillisecond);
// Argument 0: the full-pinyin key "zhang"; 1: the initials key "zs".
BENCHMARK(BM_UserSubstringFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Each Arg adds its value to the name, as in "BM_MatchUserSearchKey/1", which is how main finds
// the two keys.
BENCHMARK(BM_MatchUserSearchKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Both lists are built up front, before the first benchmark starts.
    Names();
    Users();
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_ChineseToPinyin", "BM_NameSubstringFloor", 0);
        // Each key is compared with the floor that searched for the same key.
        reporter.PrintRatio("BM_MatchUserSearchKey/0", "BM_UserSubstringFloor/0", 0);
        reporter.PrintRatio("BM_MatchUserSearchKey/1", "BM_UserSubstringFloor/1", 0);
    });
}
