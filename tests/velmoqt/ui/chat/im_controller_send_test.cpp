// The chat controller's rules of the send road, files, recall and poke, with no
// models: download names that must stay in their folder, save-as over real
// files in a temporary folder, the transfer limit, the recall table, the
// receipt keys and the poke's limits and content.

#include "test_support.h"
#include "ui/chat/controller/im_controller.h"

#include "client_utils/user_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Both ids lie above 4294967295, the largest 32-bit unsigned value, so code that squeezes a gid
// into 32 bits gives a different number and fails the comparisons below.
constexpr qint64 kAlice = 4294967351LL;
constexpr qint64 kBob = 4294967352LL;

// A file that can't be opened reads as empty, so a check against non-empty text also fails when
// the file has vanished.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly truncates what was there. The QFile closes on return, which flushes the
// bytes before the caller looks at the file again.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(IMControllerFiles, HostileDownloadNamesStayInTheirFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The checks below compare paths as strings, so the folder is brought to its normal form
    // first.
    const QString folder = QDir::cleanPath(dir.path());
    // Both slash and backslash count as separators and the last part is kept, so "a\b" gives "b".
    // Control characters are dropped from inside a name, which turns the split "report.txt" back
    // into one word. Names with nothing usable left, such as "..", an empty one or "sub/", fall
    // back to a generated name.
    const struct {
        QString name;
        QString expected; // empty: a generated name
    } cases[] = {
        {QStringLiteral("../x"), QStringLiteral("x")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("a\\b"), QStringLiteral("b")},
        {QStringLiteral("re\x01po\nrt.txt"), QStringLiteral("report.txt")},
        {QStringLiteral(".."), QString()},
        {QString(), QString()},
        {QStringLiteral("sub/"), QString()},
        {QStringLiteral("plain name.pdf"), QStringLiteral("plain name.pdf")},
    };
    for (const auto& c : cases) {
        const QString path = CIMController::SafeTargetPath(folder, c.name);
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder) << c.name.toStdString();
        const QString base = QFileInfo(path).fileName();
        if (c.expected.isEmpty()) {
            // Only the prefix is checked, because the rest of a generated name is not fixed by
            // this test.
            EXPECT_TRUE(base.startsWith(QStringLiteral("file-"))) << base.toStdString();
        } else {
            EXPECT_EQ(base, c.expected) << c.name.toStdString();
        }
    }
    // A taken name gets a number, still in the folder.
    ASSERT_TRUE(Write(folder + QStringLiteral("/x"), "taken"));
    // "../x" reduces to "x", which now exists, so the result must differ from it and must also be
    // free itself. Asking for a path does not create the file.
    const QString second = CIMController::SafeTargetPath(folder, QStringLiteral("../x"));
    EXPECT_NE(second, folder + QStringLiteral("/x"));
    EXPECT_EQ(QFileInfo(second).absolutePath(), folder);
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST(IMControllerFiles, SaveAsNeverLosesTheUsersFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(Write(source, "the report"));

    // Onto the source itself, also through another spelling: refused, the source
    // intact.
    EXPECT_FALSE(CIMController::CopyFileOver(source, source));
    // The same file under a different string: a plain comparison of the two paths would miss it,
    // and opening the target for writing would then empty the source.
    EXPECT_FALSE(CIMController::CopyFileOver(source, dir.path() + QStringLiteral("/./report.pdf")));
    EXPECT_EQ(Read(source), "the report");

    // Over a read-only file: refused, the file as it was.
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    ASSERT_TRUE(Write(locked, "keep me"));
    // On POSIX systems a rename over a file needs write permission on the folder and not on the
    // file, so a copy that ends in a rename has to look at the target's own permissions to refuse
    // here.
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    EXPECT_FALSE(CIMController::CopyFileOver(source, locked));
    EXPECT_EQ(Read(locked), "keep me");

    // Into a read-only folder: refused, the file there as it was (root writes
    // there all the same).
    if (geteuid() != 0) {
        const QString roDir = dir.filePath(QStringLiteral("ro"));
        ASSERT_TRUE(QDir().mkpath(roDir));
        const QString inRo = roDir + QStringLiteral("/old.pdf");
        ASSERT_TRUE(Write(inRo, "old"));
        // The old file itself stays writable, so the refusal comes from the folder's permissions.
        // The execute bit is kept because without it the file inside could not be reached to read
        // it back.
        QFile::setPermissions(roDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(CIMController::CopyFileOver(source, inRo));
        EXPECT_EQ(Read(inRo), "old");
        // Write permission is given back so that the temporary folder can delete its contents when
        // it goes out of scope.
        QFile::setPermissions(roDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Over an ordinary file: replaced whole.
    const QString target = dir.filePath(QStringLiteral("copy.pdf"));
    // The old text has 21 bytes and the new one 10, so leftovers of the old text would show up as
    // a tail after the copy.
    ASSERT_TRUE(Write(target, "an older, longer text"));
    EXPECT_TRUE(CIMController::CopyFileOver(source, target));
    EXPECT_EQ(Read(target), "the report");
    // A missing source copies nothing.
    EXPECT_FALSE(CIMController::CopyFileOver(dir.filePath(QStringLiteral("gone")), target));
    EXPECT_EQ(Read(target), "the report");
}

TEST(IMControllerFiles, RunnableFilesAreRecognised)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(Write(plain, "just text"));
    EXPECT_FALSE(CIMController::IsRunnableFile(plain));
    // None of these files is created, so the answer rests on the name alone. "setup.EXE" shows
    // that the case of the extension does not matter.
    for (const char* name : {"run.sh", "x.desktop", "setup.EXE", "tool.AppImage", "a.py"}) {
        EXPECT_TRUE(CIMController::IsRunnableFile(dir.filePath(QLatin1String(name)))) << name;
    }
    // With no extension to go by, the "#!" at the start of the content marks the file as runnable.
    // Write sets no execute permission.
    const QString script = dir.filePath(QStringLiteral("noext"));
    ASSERT_TRUE(Write(script, "#!/bin/sh\necho hi\n"));
    EXPECT_TRUE(CIMController::IsRunnableFile(script));
}

TEST(IMControllerFiles, TransferLimit)
{
    constexpr qint64 kLimit = 10 * 1048576;
    // The arguments are the file size, whether a limit is known, and the limit. The limit is
    // inclusive: 10485760 bytes pass and 10485761 do not. A size of zero or below gets its own
    // result instead of passing as small.
    EXPECT_EQ(CIMController::CheckTransLimit(kLimit, true, kLimit), CIMController::kTransOk);
    EXPECT_EQ(CIMController::CheckTransLimit(kLimit + 1, true, kLimit), CIMController::kTransTooLarge);
    EXPECT_EQ(CIMController::CheckTransLimit(1, false, -1), CIMController::kTransNoLimit);
    EXPECT_EQ(CIMController::CheckTransLimit(0, true, kLimit), CIMController::kTransZeroSize);
    EXPECT_EQ(CIMController::CheckTransLimit(-1, true, kLimit), CIMController::kTransZeroSize);

    CIMController ctrl;
    qint64 limit = 0;
    ctrl.SetUploadLimitSource([](qint64& out) {
        out = kLimit;
        return true;
    });
    EXPECT_TRUE(ctrl.GetUploadFileSizeLimit(&limit));
    EXPECT_EQ(limit, kLimit);
    // When the source fails, the limit is set to -1 and the 10485760 from the call before does not
    // linger. That false and -1 are the same pair CheckTransLimit answers with kTransNoLimit
    // above.
    ctrl.SetUploadLimitSource([](qint64&) { return false; });
    EXPECT_FALSE(ctrl.GetUploadFileSizeLimit(&limit));
    EXPECT_EQ(limit, -1);
}

TEST(IMControllerRecall, TimeLimitTable)
{
    // Ages and limits are in seconds, and an empty text means the recall is allowed. An age equal
    // to the limit still passes. The wording follows the limit and not the age: 7200 reads as 2
    // hours, while 3600 stays 60 mins. An exempt user passes at any age in the table.
    const struct {
        qint64 age;
        int limit;
        bool exempt;
        const char* expected;
    } cases[] = {
        {121, 120, false, "Failed to recall, message has been sent over 2 mins"},
        {120, 120, false, ""},
        {7201, 7200, false, "Failed to recall, message has been sent over 2 hours"},
        {3601, 3600, false, "Failed to recall, message has been sent over 60 mins"},
        {999999, 120, true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CIMController::RecallRefusalText(c.age, c.limit, c.exempt), QString::fromUtf8(c.expected))
            << c.age << "/" << c.limit;
    }
}

TEST(IMControllerRecall, TheNoticeNamesTheRecallersRole)
{
    RevokeMsgShowInfo info;
    info.senderName = QStringLiteral("bob");
    info.adminRevoke = true;
    info.isMyselfAdmin = true;
    EXPECT_EQ(ClientUtils::GetRecallTipText(info), QStringLiteral("Group owner recalled bob's message"));
    // adminRevoke is still set here, so this also fixes the precedence: with both flags on, the
    // manager's wording wins.
    info.managerRevoke = true;
    EXPECT_EQ(ClientUtils::GetRecallTipText(info), QStringLiteral("Administrator recalled bob's message"));
    // A fresh struct, so the role flags and the sender's name from above cannot influence the text
    // for one's own recall.
    info = RevokeMsgShowInfo();
    info.isSelf = true;
    EXPECT_EQ(ClientUtils::GetRecallTipText(info), QStringLiteral("You recalled a message"));
}

TEST(IMControllerSend, ReceiptKeysAreWholeSessions)
{
    // "12-3;" contains "2-3;" as a substring, so a plain text search would wrongly report a
    // receipt for session 2-3.
    EXPECT_FALSE(CIMController::ReceiptListHas(QStringLiteral("12-3;"), QStringLiteral("2-3")));
    EXPECT_TRUE(CIMController::ReceiptListHas(QStringLiteral("12-3;2-3;"), QStringLiteral("2-3")));
    QString list = CIMController::ReceiptListWith(QStringLiteral("12-3;"), QStringLiteral("2-3"), true);
    EXPECT_EQ(list, QStringLiteral("12-3;2-3;"));
    // Adding a key that is already in the list leaves the list as it is, with no second entry.
    list = CIMController::ReceiptListWith(list, QStringLiteral("2-3"), true);
    EXPECT_EQ(list, QStringLiteral("12-3;2-3;"));
    EXPECT_EQ(CIMController::ReceiptListWith(list, QStringLiteral("2-3"), false), QStringLiteral("12-3;"));
    // Both entries end in "3;", yet neither is the whole key "3", so nothing is removed.
    EXPECT_EQ(CIMController::ReceiptListWith(list, QStringLiteral("3"), false), list);
}

TEST(IMControllerSend, LineBreaksAroundTheFirstPicture)
{
    const auto make = [](const char* content, const char* summary) {
        CMsgInfo m;
        m.content = QString::fromUtf8(content);
        m.text = QString::fromUtf8(summary);
        return m;
    };
    // Text stands on both sides of the picture, so a run holding one line break is inserted before
    // it and another after it.
    CMsgInfo both = make(R"({"text":[{"txt":"look"},{"img":{"name":"a.png"}},{"txt":"nice"}]})", "look[image]nice");
    CIMController::AddPictureLineBreaks(both);
    EXPECT_EQ(both.content,
              R"({"text":[{"txt":"look"},{"txt":"\n"},{"img":{"name":"a.png"}},{"txt":"\n"},{"txt":"nice"}]})");
    // In the raw string \n is a JSON escape, so both text runs already carry a line break and none
    // is added. The comparison is between parsed documents, which leaves room for the content
    // being written out again in another layout.
    CMsgInfo broken = make(R"({"text":[{"txt":"\nlook"},{"img":{"name":"a.png"}},{"txt":"\nnice"}]})", "x[image]y");
    const QString before = broken.content;
    CIMController::AddPictureLineBreaks(broken);
    EXPECT_EQ(QJsonDocument::fromJson(broken.content.toUtf8()), QJsonDocument::fromJson(before.toUtf8()));
    // With no text on either side there is nothing to separate, and the content must stay the same
    // to the character.
    CMsgInfo only = make(R"({"text":[{"img":{"name":"a.png"}}]})", "[image]");
    const QString onlyBefore = only.content;
    CIMController::AddPictureLineBreaks(only);
    EXPECT_EQ(only.content, onlyBefore);
}

TEST(IMControllerSend, ADocumentBecomesAnOnlineDocumentOfTheUser)
{
    CMsgInfo doc;
    doc.msgType = kMsgTypeFile;
    doc.content = QStringLiteral(R"({"msgType":3,"name":"plan.docx","text":[{"fileName":"plan"}]})");
    doc.text = QStringLiteral("[File] plan.docx");
    doc.fileInfo.fileSize = 1234;
    // The message is changed in place. Its type changes both in the field and inside the JSON, the
    // name stays, and the owner and file size are added to the existing first run, not to a new
    // one.
    CIMController::MakeOnlineDocMsg(doc, QStringLiteral("Alice"), kAlice);
    EXPECT_EQ(doc.msgType, kMsgTypeOnlineDoc);
    EXPECT_EQ(doc.fileInfo.fileState, kFileSending);
    EXPECT_EQ(doc.text, QStringLiteral("[Online Doc] plan.docx"));
    const QJsonObject content = QJsonDocument::fromJson(doc.content.toUtf8()).object();
    EXPECT_EQ(content.value("msgType").toInt(), kMsgTypeOnlineDoc);
    EXPECT_EQ(content.value("name").toString(), QStringLiteral("plan.docx"));
    const QJsonArray runs = content.value("text").toArray();
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject first = runs.first().toObject();
    EXPECT_EQ(first.value("fileName").toString(), QStringLiteral("plan"));
    EXPECT_EQ(first.value("docOwnerName").toString(), QStringLiteral("Alice"));
    // The gid is too large for an int, and QJsonValue::toInt would return its default for it,
    // hence the way through QVariant.
    EXPECT_EQ(first.value("docOwner").toVariant().toLongLong(), kAlice);
    EXPECT_EQ(first.value("fileSize").toVariant().toLongLong(), 1234);
}

TEST(IMControllerPoke, PresenceTable)
{
    const auto with = [](int state) { return std::vector<zr_gen::UserState>{{kBob, state}}; };
    for (int state : {1, 7, 9, 10}) {
        EXPECT_TRUE(CIMController::PokePeerReachable(with(state), kBob)) << state;
    }
    EXPECT_FALSE(CIMController::PokePeerReachable(with(2), kBob));
    // A peer with no entry in the answer counts as reachable, whether the list is empty or names
    // somebody else, as in the next check. A poke is refused here for a reported state of 2
    // belonging to the peer.
    EXPECT_TRUE(CIMController::PokePeerReachable({}, kBob));
    EXPECT_TRUE(CIMController::PokePeerReachable({{kAlice, 2}}, kBob));
}

TEST(IMControllerPoke, ContentAgainstTheGoldenFile)
{
    const QJsonDocument golden = QJsonDocument::fromJson(Read(velmo::test::SourceDir() + QStringLiteral("/tests/velmoqt/ui/chat/data/poke_content.json")));
    // A golden file that cannot be read yields a null document, so the test stops here instead of
    // reporting a misleading mismatch. Comparing parsed documents below ignores key order and
    // spacing.
    ASSERT_TRUE(golden.isObject());
    const QString content = CIMController::BuildPokeContent(kAlice, QStringLiteral("alice"), QStringLiteral("bob"));
    EXPECT_EQ(QJsonDocument::fromJson(content.toUtf8()), golden) << content.toStdString();

    CMsgInfo poke;
    poke.msgType = kMsgTypeOptNotice;
    poke.content = content;
    poke.ParseContent();
    CMsgInfo vote = poke;
    // The replacement needs the content in compact form, with no space after the colon. If the
    // text were not found, the copy would remain a poke and the first check below would fail.
    vote.content.replace(QStringLiteral("\"optType\":1"), QStringLiteral("\"optType\":2"));
    // The copy brings along the poke's parsed mark and its segments. Both are reset so that the
    // changed content is what gets parsed and judged.
    vote.SetContentParsed(false);
    vote.segments.clear();
    vote.ParseContent();
    EXPECT_FALSE(CIMController::_isShakeMsg({vote}));
    // One poke anywhere in the list is enough, even behind another notice.
    EXPECT_TRUE(CIMController::_isShakeMsg({vote, poke}));
}

// Deriving from the controller gives the test access to its session cache and own gid, so a click
// finds a known session without any model behind it.
class PokeController : public CIMController {
public:
    void Cache(const QString& sessId, int type)
    {
        CSessionInfo s;
        s.sessionId = sessId;
        s.type = type;
        m_sessInfoCache[sessId] = s;
        m_myGid = kAlice;
    }
};

TEST(IMControllerPoke, OnePokePerSessionEverySixSeconds)
{
    PokeController ctrl;
    qint64 now = 1765000000000;
    // The clock reads the test's variable by reference, so assigning to now moves the controller's
    // time and the test needs no waiting.
    ctrl.SetClock([&now] { return now; });
    int asked = 0;
    std::vector<zr_gen::UserState> answer;
    ctrl.SetPresenceSource(
        [&](const std::set<qint64>& gids, std::function<void(bool, std::vector<zr_gen::UserState>)> done) {
            ++asked;
            EXPECT_EQ(gids.size(), 1u);
            // The answer arrives before the click returns, so LastPokeTime can be checked straight
            // after it. It is read by reference too, which lets later steps change the peer's
            // state.
            done(true, answer);
        });
    const QString chat = QStringLiteral("4294967351-4294967352");
    const QString other = QStringLiteral("4294967351-4294967353");
    const QString group = QStringLiteral("g-eng");
    ctrl.Cache(chat, 0);
    // Type 10 is treated as a one-to-one session just like type 0, while type 1 is the group.
    ctrl.Cache(other, 10);
    ctrl.Cache(group, 1);

    ctrl._onUIShakeWndBtnClick(chat);
    EXPECT_EQ(ctrl.LastPokeTime(chat), now);
    const qint64 first = now;
    // At 5999 ms after the first poke the click is refused and the recorded time stays put, so
    // refused clicks do not extend the wait. At exactly 6000 ms the next one goes through.
    now += 5999;
    ctrl._onUIShakeWndBtnClick(chat);
    EXPECT_EQ(ctrl.LastPokeTime(chat), first);
    // Another one-to-one session at the same moment is not held back.
    ctrl._onUIShakeWndBtnClick(other);
    EXPECT_EQ(ctrl.LastPokeTime(other), now);
    now = first + 6000;
    ctrl._onUIShakeWndBtnClick(chat);
    EXPECT_EQ(ctrl.LastPokeTime(chat), now);
    // A clock that went back refuses.
    now -= 10000;
    // The time is now first - 4000 and the last poke was at first + 6000, so the elapsed time is
    // -10000 ms, which must not count as a finished wait.
    ctrl._onUIShakeWndBtnClick(chat);
    EXPECT_EQ(ctrl.LastPokeTime(chat), first + 6000);

    // An offline peer is refused and nothing is recorded; a group never records.
    now += 100000;
    // The time is now first + 96000, 90 seconds after the last poke, so the interval no longer
    // stands in the way and the refusal comes from the peer's state 2.
    answer = {{4294967352LL, 2}};
    ctrl._onUIShakeWndBtnClick(chat);
    EXPECT_EQ(ctrl.LastPokeTime(chat), first + 6000);
    // With the offline entry gone, presence cannot be what keeps the group from being recorded. A
    // time of 0 means no poke was ever stored for the session.
    answer.clear();
    ctrl._onUIShakeWndBtnClick(group);
    EXPECT_EQ(ctrl.LastPokeTime(group), 0);
    // Five clicks went to chat and one each to other and group. Each asked for presence, so the
    // query comes before the interval check and is made for the refused clicks and the group as
    // well.
    EXPECT_EQ(asked, 7);
}

} // namespace
