// The custom menus on a temporary user folder, without a server: packing messages with the real
// 7z (what "chat.json" and "file" hold, hostile file ids kept inside the work folder), 7z programs
// that fail, hang or are missing, cancelling before and during 7z, and the refresh guard per kind.

#include "file_model_test_support.h"
#include "session_model_test_access.h"

#include "model_tasks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>

namespace {

using velmo::file_model_test::FileModelContext;
using velmo::file_model_test::WriteFile;

// Waits return as soon as their condition holds, so this limit costs time only in a failing run.
// It also stays below the 30 s the fake 7z sleeps, so a 7z left to run to its end fails the wait.
constexpr int kWaitMs = 10000;

// Name -> bytes of every entry of a zip of stored entries (folders end with "/").
std::map<QString, QByteArray> ZipEntries(const QString& path)
{
    QFile file(path);
    std::map<QString, QByteArray> entries;
    if (!file.open(QIODevice::ReadOnly)) {
        return entries;
    }
    const QByteArray bytes = file.readAll();
    int at = 0;
    // Each local header has 30 fixed bytes, followed by name, extra field and data. The central
    // directory after the last entry has another signature, which ends the loop.
    while (at + 30 <= bytes.size() && bytes.mid(at, 4) == QByteArray("PK\x03\x04", 4)) {
        const auto* head = reinterpret_cast<const uchar*>(bytes.constData() + at);
        // Method 0 means stored. Compressed entries would put packed bytes in the map, and the
        // content checks would then compare the wrong thing.
        EXPECT_EQ(qFromLittleEndian<quint16>(head + 8), 0) << "stored entries only";
        const quint32 size = qFromLittleEndian<quint32>(head + 18);
        const int nameLength = qFromLittleEndian<quint16>(head + 26);
        const int extraLength = qFromLittleEndian<quint16>(head + 28);
        const QString name = QString::fromUtf8(bytes.mid(at + 30, nameLength));
        // With a 9-byte name, no extra field and 6 bytes of data, the data starts at at + 39 and
        // the next header at at + 45.
        entries[name] = bytes.mid(at + 30 + nameLength + extraLength, int(size));
        at += 30 + nameLength + extraLength + int(size);
    }
    return entries;
}

// The id also feeds sendTime and content, so messages can be told apart: id 2 gives sendTime
// 1700000000002. The é in the text makes the content differ between UTF-8 and Latin-1, which the
// chat.json check relies on.
CMsgInfo Msg(int32_t type, double msgId, const QString& fileId = {}, const QString& path = {}, bool hasImage = false)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("g-engineering");
    msg.senderName = QStringLiteral("Bob");
    msg.msgType = type;
    msg.msgId = msgId;
    msg.sendTime = 1700000000000 + qint64(msgId);
    msg.content = QStringLiteral(R"({"text":[{"txt":"héllo %1"}]})").arg(msgId);
    msg.fileInfo.fileId = fileId;
    msg.fileInfo.filePath = path;
    msg.SetHasImage(hasImage);
    return msg;
}

// Gives each test its own temporary folder, context and model. The context is set before the model
// is made and cleared after the model is released, so keep the two halves in mirrored order.
class SessionModelMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_context->MakeFolders();
        SetModelContext(m_context);
        m_model = model_tasks::MakeSharedQObject<CSessionModel>();
        m_model->Init();
    }
    void TearDown() override
    {
        velmo::model_test::ReleaseAndWait(m_model);
        SetModelContext(nullptr);
    }

    QString UploadDir() const { return m_context->GetCustomMenuUploadDir(); }
    // The upload folder's entries: only zips once every packing ended.
    QStringList UploadDirEntries() const
    {
        return QDir(UploadDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Writes a shell script that stands in for 7z. Without the execute bit the script could not be
    // started, and a case about exit codes or hanging would turn into the missing-program case.
    QString FakeZip(const QString& name, const QByteArray& script)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteFile(path, "#!/bin/sh\n" + script + "\n"));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // Packs msgs and waits for the answer: {zip path, files JSON}.
    std::pair<QString, QString> Prepare(const QString& reqId, const CMsgInfoList& msgs, bool newForm)
    {
        CustomMenuInfo menu;
        menu.menuId = QStringLiteral("m-2");
        if (newForm) {
            // The spy exists before the request is made, so an early answer is still recorded.
            QSignalSpy done(m_model.get(), &CSessionModel::onPrepareCustomMenuDataNewDone);
            m_model->PrepareCustomMenuDataNew(reqId, msgs, menu, QStringLiteral("https://page.example/p"));
            EXPECT_TRUE(done.wait(kWaitMs));
            // A failed EXPECT does not stop the helper, and at(0) on an empty spy would be out of
            // range. The empty pair looks like an answer without a zip, but the test has already
            // failed by then.
            if (done.isEmpty()) {
                return {};
            }
            EXPECT_EQ(done.at(0).at(0).toString(), reqId);
            EXPECT_EQ(done.at(0).at(2).value<CustomMenuInfo>().menuId, "m-2");
            return {done.at(0).at(3).toString(), done.at(0).at(4).toString()};
        }
        QSignalSpy done(m_model.get(), &CSessionModel::onPrepareCustomMenuDataDone);
        m_model->PrepareCustomMenuData(reqId, msgs, menu, QStringLiteral("https://page.example/p"));
        EXPECT_TRUE(done.wait(kWaitMs));
        if (done.isEmpty()) {
            return {};
        }
        EXPECT_EQ(done.at(0).at(0).toString(), reqId);
        EXPECT_EQ(done.at(0).at(1).toString(), "https://page.example/p");
        // The first form's signal is read for the zip path only, so the files JSON is left null
        // for this form.
        return {done.at(0).at(3).toString(), QString()};
    }

    // Must stay declared before m_context, whose initializer reads its path. Members are destroyed
    // in reverse order, so the folder also outlives the fixture's own references to the context
    // and the model.
    QTemporaryDir m_dir;
    std::shared_ptr<FileModelContext> m_context = std::make_shared<FileModelContext>(m_dir.path());
    std::shared_ptr<CSessionModel> m_model;
};

TEST_F(SessionModelMenus, TheReal7zPacksChatJsonAndTheCollectedFilesUnderSafeNames)
{
    if (QStandardPaths::findExecutable("7z").isEmpty()) {
        GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    const QString report = m_dir.filePath("recv/report.txt");
    const QString hostile = m_dir.filePath("recv/notes.md");
    const QString picture = m_dir.filePath("recv/pic.png");
    const QString noSuffix = m_dir.filePath("recv/README");
    ASSERT_TRUE(WriteFile(report, "report"));
    ASSERT_TRUE(WriteFile(hostile, "notes"));
    ASSERT_TRUE(WriteFile(picture, "png"));
    ASSERT_TRUE(WriteFile(noSuffix, "readme"));
    // Messages 2, 3, 6 and 7 each yield a packed file. The other three yield none, yet chat.json
    // must still list all seven.
    const CMsgInfoList msgs{
        Msg(0, 1),                                                      // text: no file
        Msg(3, 2, "abc-6", report),                                     // file
        Msg(18, 3, "../../../../x", hostile),                           // app file, hostile id
        Msg(3, 4, "gone-1", m_dir.filePath("recv/missing.txt")),        // missing local file
        Msg(16, 5, "img-1", picture, false),                            // image message without an image
        Msg(1, 6, "img-2", picture, true),                              // text with an image
        Msg(29, 7, "big-1", noSuffix),                                  // large file without suffix
    };

    for (const bool newForm : {false, true}) {
        SCOPED_TRACE(newForm ? "new form" : "first form");
        const auto [zip, filesJson] = Prepare(newForm ? "{pack-new}" : "{pack}", msgs, newForm);
        ASSERT_FALSE(zip.isEmpty());
        EXPECT_EQ(QFileInfo(zip).absolutePath(), UploadDir());
        EXPECT_EQ(UploadDirEntries(), QStringList{QFileInfo(zip).fileName()}) << "the work folder is gone";
        // The zip's base name is also the name of the one top folder inside it, so it serves as
        // the prefix for the entry checks.
        const QString uuid = QFileInfo(zip).completeBaseName();

        const auto entries = ZipEntries(zip);
        std::vector<QString> files;
        for (const auto& [name, bytes] : entries) {
            EXPECT_TRUE(name.startsWith(uuid + "/")) << name.toStdString();
            EXPECT_FALSE(name.contains("..")) << name.toStdString();
            if (name.startsWith(uuid + "/file/") && !name.endsWith("/")) {
                // "/file/" is 6 characters long, so cutting uuid.size() + 6 turns
                // "<uuid>/file/abc-6.txt" into "abc-6.txt". Folder entries end with "/" and were
                // left out above.
                files.push_back(name.mid(uuid.size() + 6));
            }
        }
        // The map iterates in name order, so the expected list is sorted and not in message order.
        // A packed name is the file id, a dot and the local file's suffix: README has no suffix
        // and gives "big-1.". The hostile id is replaced by file_2, with the suffix of notes.md
        // kept.
        EXPECT_EQ(files, (std::vector<QString>{"abc-6.txt", "big-1.", "file_2.md", "img-2.png"}));
        EXPECT_EQ(entries.at(uuid + "/file/file_2.md"), "notes");
        EXPECT_FALSE(QFile::exists(m_dir.filePath("x.md")));

        const QJsonArray chat = QJsonDocument::fromJson(entries.at(uuid + "/chat.json")).array();
        ASSERT_EQ(chat.size(), 7);
        const QJsonObject second = chat.at(1).toObject();
        EXPECT_EQ(second.keys(), (QStringList{"content", "msgId", "sendTime", "sender", "sessionId"}));
        EXPECT_EQ(second.value("sessionId").toString(), "g-engineering");
        EXPECT_EQ(second.value("sender").toString(), "Bob");
        EXPECT_EQ(second.value("msgId").toDouble(), 2.0);
        EXPECT_EQ(second.value("sendTime").toDouble(), 1700000000002.0);
        // The content travels as Base64 of its UTF-8 bytes. Decoding it back has to restore the é
        // as well.
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(second.value("content").toString().toLatin1())),
                  msgs[1].content);

        if (newForm) {
            const QJsonArray listed = QJsonDocument::fromJson(filesJson.toUtf8()).array();
            ASSERT_EQ(listed.size(), 4);
            // The list keeps the original id and the local file name, not the safe name used in
            // the zip. Size 5 is the length of "notes".
            EXPECT_EQ(listed.at(1).toObject(),
                      (QJsonObject{{"id", "../../../../x"}, {"name", "notes.md"}, {"size", 5}}));
        }
        // The next round expects its own zip to be the sole entry of the upload folder, so this
        // one has to go first.
        QFile::remove(zip);
    }
}

// Whatever way 7z goes wrong, the answer must still arrive, with an empty zip path, the collected
// file still listed and nothing left in the upload folder.
TEST_F(SessionModelMenus, A7zThatFailsHangsLeavesNoZipOrIsMissingAnswersWithoutAZip)
{
    const QString file = m_dir.filePath("recv/a.txt");
    ASSERT_TRUE(WriteFile(file, "a"));
    // The scripts write to their fifth argument as the zip's path. The first case leaves a valid
    // signature but exits with 2, the third exits with 0 but leaves junk, so neither the exit code
    // nor the file is enough alone.
    const struct {
        const char* name;
        QByteArray script; // empty: no such program
        // 60000 is longer than kWaitMs, so those cases must be answered without the time-out. Only
        // the 300 ms case is meant to reach it.
        int timeoutMs;
    } cases[] = {
        {"exit code 2 after writing a zip header", "printf 'PK\\003\\004' > \"$5\"; exit 2", 60000},
        {"exit 0 without a zip", "exit 0", 60000},
        {"exit 0 with a file that is no zip", "printf junk > \"$5\"; exit 0", 60000},
        {"still running at the time-out", "exec sleep 30", 300},
        {"a program that is not there", "", 60000},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = c.script.isEmpty() ? m_dir.filePath("no-such-7z")
                                                   : FakeZip(QStringLiteral("zip%1").arg(++n), c.script);
        m_model->SetCustomMenuZipProgram(program, c.timeoutMs);
        const auto [zip, filesJson] = Prepare(QStringLiteral("{fail-%1}").arg(n), {Msg(3, 1, "f-1", file)}, true);
        EXPECT_TRUE(zip.isEmpty());
        EXPECT_EQ(QJsonDocument::fromJson(filesJson.toUtf8()).array().size(), 1);
        EXPECT_TRUE(UploadDirEntries().isEmpty()) << UploadDirEntries().join(",").toStdString();
    }
    // A bare name has to be looked up on the search path, unlike the absolute path of the last
    // case above.
    m_model->SetCustomMenuZipProgram("no-such-7z-on-the-path");
    EXPECT_TRUE(Prepare("{not-on-path}", {Msg(0, 1)}, false).first.isEmpty());
}

TEST_F(SessionModelMenus, CancellingBefore7zSkipsItAndCancellingWhileItRunsKillsIt)
{
    const QString started = m_dir.filePath("7z-started");
    // The marker file proves that the program was started. exec replaces the shell with sleep, so
    // killing the started process ends the sleep too and leaves no child behind.
    const QString program = FakeZip("slow7z", "touch \"" + started.toUtf8() + "\"; exec sleep 30");
    m_model->SetCustomMenuZipProgram(program);
    const QString big = m_dir.filePath("recv/big.bin");
    ASSERT_TRUE(velmo::file_model_test::WriteSparseFile(big, 8 << 20));
    CustomMenuInfo menu;

    // Cancelled as soon as it was asked: the files are copied, then 7z never starts.
    {
        QSignalSpy done(m_model.get(), &CSessionModel::onPrepareCustomMenuDataDone);
        m_model->PrepareCustomMenuData("{early}", {Msg(3, 1, "big", big)}, menu, "u");
        // No event loop runs between the request and this call, so the cancel is in place before
        // any answer can be waited for.
        m_model->SetCustomMenuPostCancelled("{early}", true);
        ASSERT_TRUE(done.wait(kWaitMs));
        EXPECT_TRUE(done.at(0).at(3).toString().isEmpty());
        // The marker is not removed between the blocks, so the early cancel has to be tested
        // before the block that lets 7z start.
        EXPECT_FALSE(QFile::exists(started));
        EXPECT_TRUE(UploadDirEntries().isEmpty());
    }

    // Cancelled while 7z runs: killed long before its 30 s, the work folder removed.
    {
        QSignalSpy done(m_model.get(), &CSessionModel::onPrepareCustomMenuDataNewDone);
        QElapsedTimer timer;
        timer.start();
        m_model->PrepareCustomMenuDataNew("{late}", {Msg(3, 1, "big", big)}, menu, "u");
        // Cancelling before the marker appears could take the early path again, and the kill would
        // go untested.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started); }, kWaitMs));
        EXPECT_EQ(UploadDirEntries().size(), 1) << "the work folder while 7z runs";
        m_model->SetCustomMenuPostCancelled("{late}", true);
        ASSERT_TRUE(done.wait(kWaitMs));
        // The script sleeps 30 s, so an answer in under 20 s cannot come from 7z ending by itself.
        EXPECT_LT(timer.elapsed(), 20000);
        EXPECT_TRUE(done.at(0).at(3).toString().isEmpty());
        EXPECT_TRUE(UploadDirEntries().isEmpty()) << UploadDirEntries().join(",").toStdString();
    }

}

TEST_F(SessionModelMenus, ARefreshOfAKindWithinTenSecondsIsRefusedOtherKindsAreNot)
{
    qint64 now = 1700000000000;
    // The lambda reads now by reference, so changing the variable moves the model's clock without
    // any real waiting.
    m_model->SetClock([&now] { return now; });
    QSignalSpy updated(m_model.get(), &CSessionModel::onCustomMenuInfoListUpdateSucc);
    const auto kinds = [&] {
        QStringList seen;
        for (const auto& args : updated) {
            seen << args.at(0).toString();
        }
        // The order in which the answers arrive is not part of the test, so they are compared
        // sorted.
        seen.sort();
        return seen;
    };

    m_model->UpdateCustomMenuItemInfoList("chatMsgMenuCfg");
    m_model->UpdateCustomMenuItemInfoList("userInfoMenuCfg");
    m_model->UpdateCustomMenuItemInfoList("chatToolbarCfg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return updated.size() == 3; }, kWaitMs));

    // One millisecond short of the interval, so the next three requests must be refused.
    // "someOtherCfg" is refused because "chatToolbarCfg" has already used the toolbar kind's turn.
    now += CSessionModel::kCustomMenuRefreshIntervalMs - 1;
    m_model->UpdateCustomMenuItemInfoList("chatMsgMenuCfg");
    m_model->UpdateCustomMenuItemInfoList("userInfoMenuCfg");
    // Any other key is the toolbar's kind.
    m_model->UpdateCustomMenuItemInfoList("someOtherCfg");
    // Now exactly one interval has passed since the first requests, and that is enough. It also
    // shows that the refused request one millisecond earlier did not restart the interval.
    now += 1;
    m_model->UpdateCustomMenuItemInfoList("userInfoMenuCfg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return updated.size() == 4; }, kWaitMs));
    // Gives a wrongly accepted refresh time to show up, since the wait above stops at the fourth
    // signal.
    QTest::qWait(100);
    EXPECT_EQ(kinds(), (QStringList{"chatMsgMenuCfg", "chatToolbarCfg", "userInfoMenuCfg", "userInfoMenuCfg"}));
}

} // namespace
