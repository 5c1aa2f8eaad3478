// The file model's rules without a server: the progress throttle, content rewriting, names and
// archive paths, the zip with the real 7z and with fake ones that fail or hang, folder checks,
// net-disk texts and the web pages' upload permissions.

#include "file_http_callback.h"
#include "file_model_test_support.h"
#include "file_names.h"

#include "client_utils/time_text.h"

#include <QFileDevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>

namespace {

using velmo::file_model_test::FileModelContext;
using velmo::file_model_test::Settle;
using velmo::file_model_test::WriteFile;

// Both sides of a comparison go through here, so key order and spacing do not count. Text that is
// no JSON object gives an empty object instead of an error.
QJsonObject Json(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// --- progress

struct ProgressCase {
    const char* what;
    // A reading of the fake clock, not a pause since the row before; the rows run in order, so it
    // must not go back.
    qint64 atMs;
    // Rows with the same id continue one transfer: each "f" row depends on the stamp that the
    // earlier "f" rows left.
    const char* fileId;
    double total;
    double done;
    int kind;
    // When false, the row expects no signal at all and its percent, speed and time left are not
    // looked at.
    bool emitted;
    int percent;
    qint64 speed; // bytes per second shown; -1: texts empty
    const char* timeLeft; // nullptr: not checked
};

// The rows share one callback and are steps of one story, so moving or removing a row changes what
// the later ones should give. The limit lies between 500 and 501 ms: the report at 1500 is
// dropped, the one at 1501 passes.
TEST(FileHttpCallback, ThrottlesEachTransferAndComputesSpeedAndTimeLeft)
{
    CHttpCallback callback;
    qint64 now = 0;
    // The callback reads now by reference, so assigning to it moves time without sleeping and the
    // millisecond limits can be tested exactly.
    callback.SetClock([&now] { return now; });
    QSignalSpy spy(&callback, &CHttpCallback::onProgress);
    // Row three, traced: 300000 - 100000 = 200000 bytes in 1501 - 1000 = 501 ms is 399 whole bytes
    // per ms, shown as 399000 per second. The 700000 bytes left take 1 whole second at that speed,
    // plus one gives 00:00:02. The last row likewise: 4000 bytes in 600 ms is 6 per ms, so 6000. A
    // speed of zero gives 99:59:59 instead of a division by zero.
    const ProgressCase cases[] = {
        {"first report only starts the stamp", 1000, "f", 1000000, 100000, 0, false, 0, 0, nullptr},
        {"500 ms later is dropped", 1500, "f", 1000000, 200000, 0, false, 0, 0, nullptr},
        {"a dropped report does not move the stamp", 1501, "f", 1000000, 300000, 0, true, 30, 399000, "00:00:02"},
        {"no bytes since: zero speed, no time left", 2100, "f", 1000000, 300000, 0, true, 30, 0, "99:59:59"},
        {"100 % passes at once", 2101, "f", 1000000, 1000000, 0, true, 100, -1, nullptr},
        {"a busy report passes with its kind", 2102, "z", 0, 0, 1, true, 0, -1, nullptr},
        {"a hashing report passes", 2103, "", 0, 0, 3, true, 0, -1, nullptr},
        {"a zero total starts a stamp", 3000, "n", 0, 5000, 0, false, 0, 0, nullptr},
        {"a zero total reports 0 %", 3600, "n", 0, 9000, 0, true, 0, 6000, "99:59:59"},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.what);
        now = c.atMs;
        // Cleared for each row, so that the size counts this row's signals alone and spy[0] is its
        // report.
        spy.clear();
        callback.OnProgress("req", c.fileId, c.total, c.done, 0, 0, false, c.kind);
        // Checked without waiting: the signal has to be sent inside OnProgress itself.
        ASSERT_EQ(spy.size(), c.emitted ? 1 : 0);
        if (!c.emitted) {
            continue;
        }
        // Positions in the signal: 2 is the percent, 3 the speed text, 4 the time left, 5 the
        // upload flag and 6 the kind.
        EXPECT_EQ(spy[0][2].toInt(), c.percent);
        EXPECT_EQ(spy[0][6].toInt(), c.kind);
        // A report that passes without a measured speed must leave both texts empty, not show a
        // zero speed; there is then nothing to format or compare.
        if (c.speed < 0) {
            EXPECT_TRUE(spy[0][3].toString().isEmpty());
            EXPECT_TRUE(spy[0][4].toString().isEmpty());
            continue;
        }
        // The expected text is built with the same formatter, so this checks the number and not
        // how sizes are written.
        EXPECT_EQ(spy[0][3].toString(), ClientUtils::FormatFileSize(c.speed) + "/s");
        if (c.timeLeft != nullptr) {
            EXPECT_EQ(spy[0][4].toString(), c.timeLeft);
        }
    }
}

// For an upload the first pair of amounts must be ignored: reading 999 of 999 would give 100 %.
// From the second pair come 1024000 / 10240000 = 10 % and 1024000 bytes in 1000 ms; the 9216000
// bytes left take 9 seconds.
TEST(FileHttpCallback, UploadsReadTheUploadAmountsAndTimeLeftFollowsTheSpeed)
{
    CHttpCallback callback;
    qint64 now = 0;
    callback.SetClock([&now] { return now; });
    QSignalSpy spy(&callback, &CHttpCallback::onProgress);
    // This report only sets the stamp at time 0. Its total, 10485760, differs from the next one,
    // so the 10 % below also shows that the latest total is used; the old one would give 9.
    callback.OnProgress("req", "u", 999, 999, 10 * 1024 * 1024, 0, true, 0);
    now = 1000;
    callback.OnProgress("req", "u", 999, 999, 10240000, 1024000, true, 0);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][2].toInt(), 10);
    EXPECT_EQ(spy[0][3].toString(), ClientUtils::FormatFileSize(1024000) + "/s");
    EXPECT_EQ(spy[0][4].toString(), "00:00:10") << "9 seconds left at this speed, plus one";
    EXPECT_TRUE(spy[0][5].toBool());
}

// The interval depends on how many transfers are tracked: 500 ms is enough in the first test,
// while with eleven ids a report must wait for a full second.
TEST(FileHttpCallback, WithElevenTransfersTrackedEachReportsAtMostOncePerSecond)
{
    CHttpCallback callback;
    qint64 now = 0;
    callback.SetClock([&now] { return now; });
    QSignalSpy spy(&callback, &CHttpCallback::onProgress);
    // Each of the ids "0" to "10" reports for the first time here, which only starts its stamp.
    // The zero count below covers these eleven calls too.
    for (int i = 0; i < 11; ++i) {
        callback.OnProgress("req", std::to_string(i), 100, 1, 0, 0, false, 0);
    }
    // Well past the 500 ms that a lone transfer needs, so a drop here can come only from the
    // number of transfers.
    now = 900;
    callback.OnProgress("req", "0", 100, 2, 0, 0, false, 0);
    EXPECT_EQ(spy.size(), 0);
    now = 1001;
    callback.OnProgress("req", "0", 100, 3, 0, 0, false, 0);
    EXPECT_EQ(spy.size(), 1);
}

// --- content

CMsgInfo FileMsg(int msgType, const QString& content, qint64 size, bool folder = false)
{
    CMsgInfo msg;
    msg.msgType = msgType;
    msg.content = content;
    msg.segments.push_back(std::make_shared<UIFileSegment>());
    // The size becomes part of the id, so the expected JSON of a row shows which message it came
    // from: size 5 gives "abc-5".
    msg.fileInfo.fileId = QStringLiteral("abc-%1").arg(size);
    msg.fileInfo.fileSize = size;
    msg.fileInfo.isFolder = folder;
    return msg;
}

// The rewrite keeps what the content already had and adds the id, but the place differs. Files get
// id and compress at the top level, folders also a name ending in .zip and their size. An online
// document repeats the id inside its first text entry and loses the entries after it, and rich
// text gets the id only inside its picture.
TEST(FileModelContent, TheFileIdGoesWhereEachKindOfMessageKeepsIt)
{
    struct Case {
        const char* what;
        CMsgInfo msg;
        const char* expected;
    };
    // Built by hand, as FileMsg would add a size and a segment that this case does without. Only
    // the picture's id "old" may change; the text before it and the width stay.
    CMsgInfo rich;
    rich.msgType = kMsgTypeRichText;
    rich.content = R"({"text":[{"txt":"hi"},{"img":{"id":"old","w":3}}]})";
    rich.fileInfo.fileId = "abc-9";
    // The compress value follows the size alone: 2 up to 1073741823 bytes, 0 from 1073741824 on,
    // for files and folders alike.
    const Case cases[] = {
        {"a file", FileMsg(3, R"({"name":"a.txt","size":5})", 5), R"({"compress":2,"id":"abc-5","name":"a.txt","size":5})"},
        {"one byte below 1 GiB is compressed", FileMsg(3, "{}", kLargeFileSize - 1),
         R"({"compress":2,"id":"abc-1073741823"})"},
        {"1 GiB travels uncompressed", FileMsg(29, "{}", kLargeFileSize), R"({"compress":0,"id":"abc-1073741824"})"},
        {"a folder sent as a file", FileMsg(3, R"({"name":"photos"})", 7, true),
         R"({"compress":2,"id":"abc-7","name":"photos.zip","size":7})"},
        {"a large folder", FileMsg(29, R"({"name":"big"})", kLargeFileSize, true),
         R"({"compress":0,"hash":9,"id":"abc-1073741824","msgType":29,"name":"big.zip","size":1073741824})"},
        {"an online document", FileMsg(30, R"({"name":"doc.docx","text":[{"a":1},{"b":2}]})", 4),
         R"({"compress":2,"id":"abc-4","name":"doc.docx","text":[{"a":1,"docUrlName":"doc.docx","fileId":"abc-4"}]})"},
        {"rich text with a picture", rich, R"({"text":[{"txt":"hi"},{"img":{"id":"abc-9","w":3}}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Json(FileModelTestAccess::UpdateFileContent(c.msg)), Json(c.expected));
    }
}

// --- names

TEST(FileNames, NamesFromOutsideStayOnePlainEntryOfTheirFolder)
{
    // What counts is the part after the last slash or backslash, with control characters dropped
    // and outer blanks trimmed. If that leaves nothing, as for "a/", or only "..", the fallback is
    // returned.
    const std::pair<QString, QString> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\win.ini", "win.ini"},
        {"/abs/path/x.png", "x.png"},
        {"..", "fallback"},
        {"a/", "fallback"},
        {"  tab\tand\nnewline.txt ", "tabandnewline.txt"},
        {QString::fromUtf8("照片.jpg"), QString::fromUtf8("照片.jpg")},
        {"", "fallback"},
        // Direction controls would show another extension than the one the file has.
        {QString::fromUtf8("invoice\u202efdp.exe"), "invoicefdp.exe"},
        {QString::fromUtf8("\u2066a\u2069\u200e\u200f\u061c\u202a\u202b\u202c\u202d.txt"), "a.txt"},
        {QString::fromUtf8("\u202e"), "fallback"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(file_names::SafeBaseName(name, "fallback"), expected) << name.toStdString();
    }
    // The fallback must be a plain name as well; "../.." is not, so the fixed name "file" comes
    // back.
    EXPECT_EQ(file_names::SafeBaseName("..", "../.."), "file");
    // The limit counts UTF-8 bytes, not characters: this character takes three, so the name is 900
    // bytes plus 5 for the extension. The cut must come out of the stem, because the extension
    // decides how the file opens.
    const QString longName = QString(300, QChar(0x7167)) + ".jpeg";
    const QString cut = file_names::SafeBaseName(longName);
    EXPECT_LE(cut.toUtf8().size(), file_names::kMaxNameBytes);
    EXPECT_TRUE(cut.endsWith(".jpeg"));
    // Cut at a character boundary: a pair of surrogates or a three-byte character stays whole.
    const QString pairs = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100) + ".png";
    // Each emoji is two UTF-16 units but four UTF-8 bytes, and ".png" takes four more. The integer
    // division gives the number of whole emojis that fit, so half a pair at the end would fail the
    // comparison.
    const QString pairsCut = file_names::SafeBaseName(pairs);
    EXPECT_EQ(pairsCut, QString::fromUtf8("\xF0\x9F\x98\x80").repeated((file_names::kMaxNameBytes - 4) / 4) + ".png");
    // The leading "a" takes one byte and shifts the three-byte characters, so the limit need not
    // fall on a boundary. There is no extension to keep here.
    const QString mixed = "a" + QString(200, QChar(0x7167));
    EXPECT_EQ(file_names::SafeBaseName(mixed), "a" + QString((file_names::kMaxNameBytes - 1) / 3, QChar(0x7167)));
    // The name loses its "../" before it is joined, and the folder's own trailing slash is not
    // doubled.
    EXPECT_EQ(file_names::PathInFolder("/data/image/", "../x.png"), "/data/image/x.png");

    // The path is judged after resolving "..": "/a/b/../c.txt" is really "/a/c.txt". "/a/bc/d"
    // starts with the text "/a/b" but lies in another folder, so a bare prefix test would not do.
    EXPECT_TRUE(file_names::IsInsideFolder("/a/b/c.txt", "/a/b"));
    EXPECT_FALSE(file_names::IsInsideFolder("/a/b/../c.txt", "/a/b"));
    EXPECT_FALSE(file_names::IsInsideFolder("/a/bc/d", "/a/b"));
    EXPECT_FALSE(file_names::IsPlainAbsolutePath("relative/x"));
    EXPECT_FALSE(file_names::IsPlainAbsolutePath("/a/../b"));
}

// The request id keeps the two archives apart while both keep the name that the receiver sees. The
// trailing slash on the first folder must not turn its name into an empty one.
TEST(FileNames, ArchivesOfFoldersWithTheSameNameNeverShareAPath)
{
    const QString first = file_names::FolderArchivePath("/u/upload", "{req-1}", "/home/a/photos/");
    const QString second = file_names::FolderArchivePath("/u/upload", "{req-2}", "/home/b/photos");
    EXPECT_TRUE(first.endsWith("/photos.zip"));
    EXPECT_TRUE(second.endsWith("/photos.zip"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(file_names::IsInsideFolder(first, "/u/upload"));
    // The request id becomes part of the path too, so one that climbs must still end up below the
    // upload folder.
    EXPECT_TRUE(file_names::IsInsideFolder(file_names::FolderArchivePath("/u/upload", "../../x", "/f"), "/u/upload"));
}

// --- the model on a temporary user folder, not signed in

class FileModelUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_context->MakeFolders();
        SetModelContext(m_context);
        ClientUtils::SetAppContext(m_context);
        m_model = model_tasks::MakeSharedQObject<CFileModel>();
        // findExecutable gives an empty string when 7z is not installed. The tests that need the
        // real program skip then; the other zip tests set a script of their own.
        m_model->SetZipProgram(QStandardPaths::findExecutable("7z"));
    }
    void TearDown() override
    {
        // The model goes first, and its work is waited for, so the contexts are still set while
        // anything of it runs.
        velmo::model_test::ReleaseAndWait(m_model);
        SetModelContext(nullptr);
        ClientUtils::SetAppContext(nullptr);
    }

    // A program that records nothing and does what script says.
    QString FakeZip(const QString& name, const QByteArray& script)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteFile(path, "#!/bin/sh\n" + script + "\n"));
        // WriteFile creates a file that cannot be executed. Without this the program would not
        // start, and every scripted outcome would turn into the same start failure.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    CMsgInfo FolderMsg(const QString& reqId, const QString& folder)
    {
        // No file path or size is set: the tests read the path of the archive from the message the
        // promise settles with.
        CMsgInfo msg;
        msg.reqId = reqId;
        msg.sessionId = "g-engineering";
        msg.msgType = 3;
        msg.fileInfo.isFolder = true;
        msg.fileInfo.folderPath = folder;
        return msg;
    }
    QString Folder(const QString& name, const std::vector<std::pair<QString, QByteArray>>& files)
    {
        const QString folder = m_dir.filePath(name);
        // Needed for an empty list of files, where no WriteFile call would create the folder.
        // Names such as "sub/b.bin" work because WriteFile makes the missing parents.
        QDir().mkpath(folder);
        for (const auto& [file, bytes] : files) {
            EXPECT_TRUE(WriteFile(folder + "/" + file, bytes));
        }
        return folder;
    }

    // Must stay above m_context, whose initializer reads its path. Being destroyed last, it also
    // removes the folder only after the model and the context are gone.
    QTemporaryDir m_dir;
    std::shared_ptr<FileModelContext> m_context = std::make_shared<FileModelContext>(m_dir.path());
    std::shared_ptr<CFileModel> m_model;
};

// The compression method of every local file header of a zip archive (0 = stored).
std::vector<int> ZipMethods(const QString& path)
{
    QFile file(path);
    std::vector<int> methods;
    // An unreadable archive gives an empty list, which the caller has to check for before it loops
    // over the methods.
    if (!file.open(QIODevice::ReadOnly)) {
        return methods;
    }
    const QByteArray bytes = file.readAll();
    int at = 0;
    // Local entries follow each other from the start of the file. The walk ends at the first other
    // signature, normally the central directory, or when fewer than 30 bytes, the fixed part of a
    // header, are left.
    while (at + 30 <= bytes.size() && bytes.mid(at, 4) == QByteArray("PK\x03\x04", 4)) {
        const auto* head = reinterpret_cast<const uchar*>(bytes.constData() + at);
        // Little-endian fields of the header: the method at 8, the packed size at 18, the name
        // length at 26, the extra length at 28. An entry "a.txt" of 5000 stored bytes without
        // extra data moves on by 30 + 5 + 0 + 5000 = 5035.
        methods.push_back(qFromLittleEndian<quint16>(head + 8));
        const quint32 size = qFromLittleEndian<quint32>(head + 18);
        at += 30 + qFromLittleEndian<quint16>(head + 26) + qFromLittleEndian<quint16>(head + 28) + int(size);
    }
    return methods;
}

TEST_F(FileModelUnit, AFolderIsZippedStoreOnlyByTheReal7zAndSentAsAFile)
{
    if (QStandardPaths::findExecutable("7z").isEmpty()) {
        GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    // Long runs of one byte would shrink to almost nothing, so a zip that did compress would
    // certainly pick a method other than 0. The second file checks that subfolders are included.
    const QString folder = Folder("photos", {{"a.txt", QByteArray(5000, 'a')}, {"sub/b.bin", QByteArray(70000, 'b')}});
    QSignalSpy progress(m_model->GetHttpCallback(), &CHttpCallback::onProgress);
    const auto [ok, msg] = Settle(m_model->PromiseDownloadFile(FolderMsg("{zip-1}", folder)));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(msg.fileInfo.filePath.endsWith("/photos.zip"));
    EXPECT_TRUE(file_names::IsInsideFolder(msg.fileInfo.filePath, m_context->GetUploadDir()));
    EXPECT_EQ(msg.msgType, kMsgTypeFile);
    EXPECT_EQ(msg.fileInfo.compress, 2);
    const std::vector<int> methods = ZipMethods(msg.fileInfo.filePath);
    // At least two, not exactly two, since folders may have entries of their own. It must stop the
    // test here: the loop below would pass on an empty list.
    ASSERT_GE(methods.size(), 2U) << "both files are in the archive";
    for (int method : methods) {
        EXPECT_EQ(method, 0) << "stored, not compressed";
    }
}

TEST_F(FileModelUnit, TwoFoldersOfTheSameNamePreparedAtOnceGetTheirOwnArchives)
{
    if (QStandardPaths::findExecutable("7z").isEmpty()) {
        GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    const QString one = Folder("one/photos", {{"x.txt", "first"}});
    const QString two = Folder("two/photos", {{"y.txt", "second, longer"}});
    // Both are started before either is waited for, so their zips can overlap; settling the first
    // before starting the second would not test that.
    auto first = m_model->PromiseDownloadFile(FolderMsg("{same-1}", one));
    auto second = m_model->PromiseDownloadFile(FolderMsg("{same-2}", two));
    const auto a = Settle(first);
    const auto b = Settle(second);
    ASSERT_TRUE(a.first && b.first);
    EXPECT_NE(a.second.fileInfo.filePath, b.second.fileInfo.filePath);
    EXPECT_TRUE(QFile::exists(a.second.fileInfo.filePath));
    EXPECT_TRUE(QFile::exists(b.second.fileInfo.filePath));
}

TEST_F(FileModelUnit, AZipThatFailsHangsOrLeavesNoArchiveIsAFailure)
{
    const QString folder = Folder("docs", {{"a.txt", "text"}});
    struct Case {
        const char* what;
        QByteArray script;
        int timeoutMs;
    };
    // The scripts write to "$5", the argument that holds the archive's path. The third row shows
    // that exit status 0 and an existing file are not enough, as the content is checked too. In
    // the last row exec replaces the shell with sleep, so ending the started process ends the
    // sleeper itself.
    const Case cases[] = {
        {"exit status 2", "echo broken; exit 2", 60000},
        {"exit 0 without an archive", "exit 0", 60000},
        {"exit 0 with a file that is no zip", "printf junk > \"$5\"; exit 0", 60000},
        {"hangs past the time-out", "exec sleep 30", 300},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new program per row, named with n before the request id below increments it.
        m_model->SetZipProgram(FakeZip(QStringLiteral("zip%1").arg(n), c.script));
        m_model->SetZipTimeoutMs(c.timeoutMs);
        QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
        const auto [ok, msg] = Settle(m_model->PromiseDownloadFile(FolderMsg(QStringLiteral("{bad-%1}").arg(n++), folder)));
        EXPECT_FALSE(ok);
        EXPECT_EQ(msg.fileInfo.fileState, kFileSendFailed);
        // The signal may come later than the settled promise, so it is waited for. The last one is
        // read because earlier states may have been reported before the failure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
        EXPECT_EQ(changed.last()[5].toInt(), kFileSendFailed);
    }
    // A program that cannot start must settle the promise as well, not leave the message pending.
    m_model->SetZipProgram(m_dir.filePath("no-such-program"));
    EXPECT_FALSE(Settle(m_model->PromiseDownloadFile(FolderMsg("{missing}", folder))).first);
}

// The archive's size decides, not the folder's: the folder holds four bytes in both rows, and one
// byte of archive makes the difference between a file and a large file.
TEST_F(FileModelUnit, AnArchiveOf1GiBIsSentAsALargeFileUncompressed)
{
    const QString folder = Folder("big", {{"a.txt", "text"}});
    // An archive of the given size that takes no room: a zip header, then a hole.
    const std::pair<qint64, int> cases[] = {{kLargeFileSize - 1, kMsgTypeFile}, {kLargeFileSize, kMsgTypeLargeFile}};
    for (const auto& [size, msgType] : cases) {
        // The four bytes are the signature of a zip entry, which the check that refuses "junk"
        // above looks for; truncate then extends the file to the wanted size. The doubled
        // backslashes leave octal escapes for the shell's printf.
        m_model->SetZipProgram(FakeZip(QStringLiteral("sized%1").arg(size),
                                       QStringLiteral("printf 'PK\\003\\004' > \"$5\"; truncate -s %1 \"$5\"")
                                           .arg(size)
                                           .toUtf8()));
        const auto [ok, msg] = Settle(m_model->PromiseDownloadFile(FolderMsg(QStringLiteral("{sized-%1}").arg(size), folder)));
        ASSERT_TRUE(ok) << size;
        EXPECT_EQ(QFileInfo(msg.fileInfo.filePath).size(), size);
        EXPECT_EQ(msg.msgType, msgType) << size;
        EXPECT_EQ(msg.fileInfo.compress, msgType == kMsgTypeLargeFile ? 0 : 2) << size;
        QFile::remove(msg.fileInfo.filePath);
    }
}

TEST_F(FileModelUnit, CancellingAFolderStopsItsZip)
{
    const QString folder = Folder("slow", {{"a.txt", "text"}});
    m_model->SetZipProgram(FakeZip("slowzip", "exec sleep 30"));
    const CMsgInfo msg = FolderMsg("{stop-1}", folder);
    auto promise = m_model->PromiseDownloadFile(msg);
    QSignalSpy progress(m_model->GetHttpCallback(), &CHttpCallback::onProgress);
    // Cancelling only after this report makes sure that a running zip is stopped and not one still
    // waiting to start.
    ASSERT_TRUE(progress.wait(10000)) << "the zip reports that it runs";
    EXPECT_EQ(progress[0][6].toInt(), CHttpCallback::kProgressZip);
    m_model->CancelFileTransfer(msg, msg.reqId, true);
    const auto [ok, stopped] = Settle(promise);
    EXPECT_FALSE(ok);
    // The state tells the two endings apart: a zip that was stopped must show as cancelled, not as
    // kFileSendFailed like one that broke.
    EXPECT_EQ(stopped.fileInfo.fileState, kFileSendCancel);
}

TEST_F(FileModelUnit, EmptyFoldersAreRefusedAndWithoutAKnownLimitNothingIsTooLarge)
{
    // If this script ever ran, the state would be kFileSendFailed, so kFileEmptyFolder below shows
    // that the folder was refused before any zip.
    m_model->SetZipProgram(FakeZip("never", "exit 7"));
    // The second folder does hold files, one of them in a subfolder, but all have zero bytes: the
    // sum of the sizes counts, not the number of files.
    for (const QString& folder : {Folder("empty", {}), Folder("zeros", {{"a", ""}, {"b/c", ""}})}) {
        QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
        const auto [ok, msg] = Settle(m_model->PromiseDownloadFile(FolderMsg("{empty}", folder)));
        EXPECT_FALSE(ok);
        EXPECT_EQ(msg.fileInfo.fileState, kFileEmptyFolder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
        EXPECT_EQ(changed[0][4].toString(), folder);
    }
    FileModelTestAccess access{*m_model};
    QSignalSpy warn(m_model.get(), &CFileModel::onShowFileModelWarn);
    // The context has no data managers, so no limit can be looked up and 1 TiB passes. Zero bytes
    // are refused even so, and the single warning below shows that the first call gave none.
    EXPECT_TRUE(access.CheckUploadFileSize(qint64(1) << 40, true)) << "no enterprise configuration";
    EXPECT_FALSE(access.CheckUploadFileSize(0, true));
    ASSERT_EQ(warn.size(), 1);
    EXPECT_EQ(warn[0][0].toString(), "Files with a size of 0 bytes cannot be sent");
}

TEST_F(FileModelUnit, UploadLocksAreOnePerFileId)
{
    FileModelTestAccess access{*m_model};
    // Compares the addresses of the mutexes. Both pointers are held until the comparison is over,
    // so a lock freed and made again at the same address cannot blur the result.
    EXPECT_EQ(access.UploadLock("a-1"), access.UploadLock("a-1"));
    EXPECT_NE(access.UploadLock("a-1"), access.UploadLock("b-1"));
}

TEST_F(FileModelUnit, NetDiskTextsAndTheFolderParameter)
{
    const std::pair<int, const char*> texts[] = {
        {2, "Missing or incorrect parameters"},
        {1101, "Insufficient space capacity"},
        {1107, "The saved file already exists on the server"},
        {1104, ""},
        {99, ""},
    };
    for (const auto& [code, text] : texts) {
        EXPECT_EQ(FileModelTestAccess::UploadErrMsg(code), text) << code;
    }
    // Decoded and compared byte by byte, so the JSON must be compact, without blanks.
    const QByteArray param = QByteArray::fromBase64(CFileModel::NetDiskFolderParam("item-7").toLatin1());
    EXPECT_EQ(param, R"({"gotoDirId":"item-7"})");
}

TEST_F(FileModelUnit, DownloadsThatNeedNothingQueueNothing)
{
    QSignalSpy changed(m_model.get(), &CFileModel::onFileChanged);
    CMsgInfo gone;
    // An expired file is left alone even with both flags set; a signal for it would be the first
    // one below and would carry its own id.
    gone.fileInfo.fileState = kFileExpired;
    gone.fileInfo.fileId = "x-1";
    m_model->DownloadFile(gone, true, true);

    // A message from the user's own gid whose file is still on disk in state kFileSucc: there is
    // nothing to fetch.
    const QString own = m_dir.filePath("file/own.txt");
    ASSERT_TRUE(WriteFile(own, "mine"));
    CMsgInfo mine;
    mine.sender = m_context->gid;
    mine.fileInfo.fileState = kFileSucc;
    mine.fileInfo.fileId = "y-4";
    mine.fileInfo.filePath = own;
    m_model->DownloadFile(mine, false, false);
    // A message without a file id is reported once, as expired; the queue runs in order, so
    // anything the two above had queued would have reported first.
    CMsgInfo noId;
    m_model->DownloadFile(noId, false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
    EXPECT_EQ(changed[0][5].toInt(), kFileExpired);
}

TEST_F(FileModelUnit, APageUploadsOnlyPickedOrStagingFilesAndDownloadsOnlyToPlainPaths)
{
    const QString picked = m_dir.filePath("picked.txt");
    const QString other = m_dir.filePath("other.txt");
    ASSERT_TRUE(WriteFile(picked, "p") && WriteFile(other, "o"));
    // Only this path is granted. The other file lies in the same folder and exists, so its refusal
    // comes from the missing grant.
    m_model->GrantUpload(picked);
    QSignalSpy ok(m_model.get(), &CFileModel::onPreUploadFileProxySucc);
    QSignalSpy refused(m_model.get(), &CFileModel::onUploadFileProxyFail);

    ProxyLocalFileInfo info;
    info.filePath = other;
    m_model->PreUploadFileProxy("{r-other}", info, 0);
    info.filePath = picked;
    m_model->PreUploadFileProxy("{r-picked}", info, 1);
    // Starts with the staging folder's path but leads to other.txt, which exists. A prefix check
    // alone would let it through.
    info.filePath = m_context->GetCustomMenuUploadDir() + "/../../other.txt";
    m_model->PreUploadFileProxy("{r-climb}", info, 0);
    // Counts both signals together, since the three answers may come in any order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok.size() + refused.size() == 3; }, 5000));
    ASSERT_EQ(ok.size(), 1);
    EXPECT_EQ(ok[0][0].toString(), "{r-picked}") << "no limit known: checkLimit 1 passes";
    EXPECT_EQ(ok[0][1].value<ProxyLocalFileInfo>().srcPath, picked);
    for (const auto& answer : refused) {
        EXPECT_EQ(answer[1].toInt(), CFileModel::kProxyErrNotPermitted);
        EXPECT_TRUE(answer[2].value<std::vector<QString>>().empty());
    }

    QSignalSpy downloadFail(m_model.get(), &CFileModel::onDownloadFileProxyFail);
    // The two steps up leave the temporary folder; a path containing ".." is refused as a download
    // target before anything is fetched.
    info.filePath = m_dir.filePath("a/../../x");
    m_model->DownloadFileProxy("{d-climb}", info);
    ASSERT_TRUE(downloadFail.wait(5000));
    EXPECT_EQ(downloadFail[0][1].toInt(), CFileModel::kProxyErrNotPermitted);

    // Only the client's own staging files are removed after an upload to an address.
    const QString staged = m_context->GetCustomMenuUploadDir() + "/menu.zip";
    ASSERT_TRUE(WriteFile(staged, "s"));
    QSignalSpy urlFailed(m_model.get(), &CFileModel::onUploadFileToUrlFailed);
    // Two uploads meant to fail: the first names a file that was not picked, the second a staging
    // file with an address under the reserved .example domain. Only what happens to the two files
    // afterwards differs.
    m_model->UploadFileToUrl("{u-1}", "up-1", other, "/v3/api/zrfile/upload.file");
    m_model->UploadFileToUrl("{u-2}", "up-2", staged, "https://elsewhere.example/upload");
    ASSERT_TRUE(QTest::qWaitFor([&] { return urlFailed.size() == 2; }, 5000));
    EXPECT_TRUE(QFile::exists(other)) << "a file the user did not pick is neither sent nor removed";
    EXPECT_FALSE(QFile::exists(staged)) << "a staging file goes, whatever the outcome";
}

} // namespace
