// The file services of app pages: download targets and folders, the one last answer of every
// transfer, upload trees, limits and pacing, and who may ask (Xvfb, real pages on loopback).

#include "entapp_test_env.h"

#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "ui/apps/web_view_containter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace entapp_test;
using Mgr = CEntAppMgrSubController;

// Creates the parent folders first, because opening a QFile for writing makes the file itself but
// never a missing directory. The single byte keeps the file from being empty.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
}

// Undoes two layers of encoding, since an answer script carries JSON text inside a script string
// literal. For f("{\"state\":5}"); the literal is put in square brackets to make a parsable JSON
// array, its first element gives the text {"state":5}, and parsing that gives the object. Text of
// another shape yields an empty object, whose missing numbers read as 0, the same as the state of
// a finished transfer, so the tests check the script count as well.
QJsonObject ArgOf(const QString& script)
{
    // name("<json text>");
    const int open = script.indexOf(QLatin1Char('('));
    // Cutting at the last closing parenthesis keeps parentheses inside the payload intact, as in
    // the file id holding alert(1) further down.
    const QString literal = script.mid(open + 1, script.lastIndexOf(QLatin1Char(')')) - open - 1);
    const QJsonArray wrapped = QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array();
    return QJsonDocument::fromJson(wrapped.at(0).toString().toUtf8()).object();
}

// Runs the controller against a real page while every dialog, timer and script call it would make
// is replaced by a recorder. Tests stand in for the page by emitting the channel object's signals,
// then read the lists filled by the hooks. The controller is declared after the window and the
// fake main window, so the fixture lets go of it before them.
class EntAppFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseTestEnterprise();
        BrowserWndCtr* browsers = WebBrowserInstance::GetInstance();
        browsers->getWindow()->setObjectName(Mgr::kWorkSpacePage);
        workbench.reset(browsers->createWindow(0, QUrl()));
        workbench->setObjectName(Mgr::kWorkbench);
        main = std::make_shared<FakeMainWnd>();
        main->workbench = workbench.get();
        // The models stay empty, so there is no organisation data behind the controller. The
        // chooser test relies on this for its failed lookup.
        mgr = std::make_shared<Mgr>(Mgr::Models{});
        mgr->SetMainWnd(main);
        Mgr::Hooks hooks;
        // Answers are recorded and not run, so the loaded document never sees them. The page they
        // were meant for is dropped here, which means these tests can count and read answers but
        // not tell two tabs apart.
        hooks.runScript = [this](QWebEnginePage*, const QString& text) { scripts << text; };
        hooks.askQuestion = [this](QWidget*, const QString&, const QString& text) {
            questions << text;
            return answer;
        };
        // Records caption, proposed name and mode of a file dialog and returns whatever the test
        // put into chosen. An empty chosen therefore plays the cancelled dialog.
        hooks.chooseFiles = [this](const QString& caption, const QString&, const QString& name, int mode) {
            dialogs << QStringLiteral("%1|%2|%3").arg(caption, name).arg(mode);
            return chosen;
        };
        hooks.showWarning = [this](QWidget*, const QString& title, const QString& text) {
            warnings << title + QLatin1Char('|') + text;
        };
        // Keeps the length of a pause and the step that should follow it. The step runs when the
        // test calls it, so pacing is checked without real waiting.
        hooks.schedule = [this](int ms, std::function<void()> fn) {
            pauses << ms;
            pending.push_back(std::move(fn));
        };
        // The receive folder lies below the temporary directory, which lets Paths tell it from a
        // folder the user picked by the leading recv.
        hooks.recvFileDir = [this] { return dir.path() + QStringLiteral("/recv"); };
        hooks.chooseUsers = [this](int type, const Mgr::ChooserSets& sets,
                                   std::function<void(const std::vector<qint64>&, const std::vector<int32_t>&)> done) {
            chooserTypes << type;
            chooserSets.push_back(sets);
            chooserDone = std::move(done);
        };
        hooks.openUrl = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
        mgr->SetHooks(hooks);
        tab = workbench->tabWidget()->webTab(0);
        mgr->_initEntAppMgrWebTabConnectFunc(tab, false, true);
        Load(pages.EnterpriseUrl());
        // Binding and loading may already have pushed scripts into the page. Clearing here lets
        // each test count from zero.
        scripts.clear();
    }
    void TearDown() override { LeaveTestEnterprise(); }

    // A failed wait leaves this helper and not the test that called it, because ASSERT_TRUE
    // returns from the enclosing function. The failure is still recorded.
    void Load(const QString& url)
    {
        tab->webView()->load(QUrl(url));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->webView()->url() == QUrl(url); }, kWaitMs));
    }
    EntAppChannelObj* Page() { return mgr->GetEntAppChannelObj(); }
    // Lists the target of each request relative to the temporary directory; the extra 1 drops the
    // separator, so <dir>/recv/a.txt becomes recv/a.txt. It expects the targets to lie below that
    // directory. The table is keyed by request id, which says nothing about paths, hence the sort.
    QStringList Paths() const
    {
        QStringList paths;
        for (const auto& [id, req] : mgr->ProxyFileReqs()) {
            paths << QDir::fromNativeSeparators(req.info.filePath).mid(dir.path().size() + 1);
        }
        paths.sort();
        return paths;
    }
    // Gives the id when exactly one request is open. None and several both give an empty string,
    // so tests assert on it before they use the id.
    QString OnlyReqId() const { return mgr->ProxyFileReqs().size() == 1 ? mgr->ProxyFileReqs().begin()->first : QString(); }

    LoopbackPages pages;
    QTemporaryDir dir;
    std::unique_ptr<BrowserWindow> workbench;
    std::shared_ptr<FakeMainWnd> main;
    std::shared_ptr<Mgr> mgr;
    WebTab* tab = nullptr;
    QStringList scripts;
    QStringList questions;
    QStringList dialogs;
    QStringList warnings;
    QStringList opened;
    QList<QUrl> chosen;
    QList<int> pauses;
    std::vector<std::function<void()>> pending;
    // The default refuses a question, so a test has to opt in to a confirmed upload.
    bool answer = false;
    QList<int> chooserTypes;
    std::vector<Mgr::ChooserSets> chooserSets;
    std::function<void(const std::vector<qint64>&, const std::vector<int32_t>&)> chooserDone;
};

// A name sent by the page is cut down to its last path component before it is joined to the
// receive folder: /etc/passwd becomes recv/passwd. When nothing usable is left, as with two dots,
// the name file is used. A name already taken gets a number in front of its extension.
TEST_F(EntAppFiles, PageNamesBecomePlainNewFilesInTheReceiveFolder)
{
    // This file makes e.txt a taken name, which is why its row expects e(1).txt.
    Touch(dir.path() + QStringLiteral("/recv/e.txt"));
    struct Case {
        QString name;
        QString target;
    };
    const Case cases[] = {
        {"a.txt", "recv/a.txt"}, {"../x", "recv/x"}, {"/etc/passwd", "recv/passwd"},
        {"a/b", "recv/b"},       {"e.txt", "recv/e(1).txt"}, {"..", "recv/file"},
    };
    for (const Case& c : cases) {
        const QJsonObject ask{{"svrType", 2}, {"optType", 0}, {"fileId", "f1"}, {"fileName", c.name}};
        mgr->_onUIJSStartDownloadFileReq(QString::fromUtf8(QJsonDocument(ask).toJson(QJsonDocument::Compact)));
        EXPECT_EQ(Paths(), QStringList{c.target}) << c.name.toStdString();
        const auto& req = mgr->ProxyFileReqs().begin()->second;
        EXPECT_EQ(req.info.bucketId, QStringLiteral("sysdisk"));
        EXPECT_EQ(req.info.svrType, 2);
        EXPECT_EQ(req.isUpload, 0);
        // The request is removed before the next row, because Paths and OnlyReqId are read on the
        // assumption of a single open request.
        mgr->EraseProxyFileReq(OnlyReqId());
    }
    // Several entries in one single request each get a file of their own.
    mgr->_onUIJSStartDownloadFileReq(QStringLiteral(
        R"({"optType":0,"fileInfoList":[{"fileId":"1","fileName":"a.txt"},{"fileId":"2","fileName":"a.txt"}]})"));
    // The second entry moves to a(1).txt although no transfer has delivered anything yet. The
    // table row that used a.txt was erased, so that name is free again for the first entry. In the
    // sorted list the opening parenthesis comes before the dot.
    EXPECT_EQ(Paths(), QStringList({"recv/a(1).txt", "recv/a.txt"}));
    EXPECT_TRUE(scripts.isEmpty()) << "nothing is answered at the start";
}

// Five entries go in and four targets come out. The folder A already exists in the chosen root, so
// both entries naming it share the new A(1); B/C is kept as a nested folder; the entry without a
// folder lands in the root; the entry whose folder climbs out of the root is dropped as a whole.
TEST_F(EntAppFiles, BatchFoldersStayInsideTheRootAndAnExistingOneGetsASuffix)
{
    QDir(dir.path()).mkpath(QStringLiteral("A"));
    chosen = {QUrl::fromLocalFile(dir.path())};
    mgr->_onUIJSStartBatchDownloadFileReq(QStringLiteral(
        R"({"fileInfoList":[{"fileId":"1","fileName":"a.txt","fileDir":"A"},{"fileId":"2","fileName":"b.txt","fileDir":"A"},)"
        R"({"fileId":"3","fileName":"c.txt","fileDir":"../outside-h70"},{"fileId":"4","fileName":"d.txt","fileDir":"B/C"},)"
        R"({"fileId":"5","fileName":"e.txt"}]})"));
    // One dialog serves the whole batch, with no proposed name.
    EXPECT_EQ(dialogs, QStringList({"Network disk download||2"}));
    EXPECT_EQ(Paths(), QStringList({"A(1)/a.txt", "A(1)/b.txt", "B/C/d.txt", "e.txt"}));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/A(1)")).isDir());
    // Dropping the entry is not enough: its folder must not have been created next to the root
    // either.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dir.path() + QStringLiteral("/../outside-h70")).absoluteFilePath()));

    // A batch of one is the single request: no folder dialog, the receive folder.
    for (const auto& [id, req] : std::map<QString, Mgr::ProxyFileReq>(mgr->ProxyFileReqs())) {
        // The loop walks a copy of the table, so erasing from the real one does not invalidate the
        // iteration.
        mgr->EraseProxyFileReq(id);
    }
    dialogs.clear();
    mgr->_onUIJSStartBatchDownloadFileReq(
        QStringLiteral(R"({"optType":0,"fileInfoList":[{"fileId":"1","fileName":"one.txt","fileDir":"A"}]})"));
    EXPECT_TRUE(dialogs.isEmpty());
    // The folder A named in the entry plays no part for a single file; the target sits directly in
    // the receive folder.
    EXPECT_EQ(Paths(), QStringList({"recv/one.txt"}));

    // A cancelled folder dialog starts nothing.
    mgr->EraseProxyFileReq(OnlyReqId());
    chosen.clear();
    mgr->_onUIJSStartBatchDownloadFileReq(QStringLiteral(R"({"fileInfoList":[{"fileName":"a"},{"fileName":"b"}]})"));
    EXPECT_TRUE(mgr->ProxyFileReqs().empty());
}

// A page cancels the transfers it started: another page naming the same file cancels nothing.
TEST_F(EntAppFiles, APageCancelsOnlyItsOwnTransfers)
{
    emit Page()->onUIJSStartDownloadFileReq(QStringLiteral(R"({"fileId":"fid-7","fileName":"r.txt"})"));
    ASSERT_FALSE(OnlyReqId().isEmpty());
    CWebViewContainter window;
    // A web window has a channel object of its own, so its file signals are connected to the
    // controller separately from those of the bound tab.
    mgr->ConnectEntAppChannelFileSignals(window.GetChannelObj());
    // The second page is on the enterprise's host too. Its cancel is refused because the transfer
    // is not its own, and not because the page may not use the file services.
    window.LoadUrl(QUrl(pages.EnterpriseUrl(QStringLiteral("/other-page"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.GetWebView()->url() == QUrl(pages.EnterpriseUrl(QStringLiteral("/other-page"))); },
                                kWaitMs));
    emit window.GetChannelObj()->onUIJSCancelDownloadFileReq(QStringLiteral(R"({"fileId":"fid-7"})"));
    // Downloads are cancelled by file id and uploads by request id, so both ways of naming the
    // foreign transfer are tried.
    emit window.GetChannelObj()->onUIJSCancelUploadFileReq(QStringLiteral(R"({"clientGuid":"%1"})").arg(OnlyReqId()));
    EXPECT_EQ(mgr->ProxyFileReqs().size(), 1U);
    // The same text from the page that started the transfer does remove it, which shows that the
    // request above was well formed.
    emit Page()->onUIJSCancelDownloadFileReq(QStringLiteral(R"({"fileId":"fid-7"})"));
    EXPECT_TRUE(mgr->ProxyFileReqs().empty());
}

// Takes one request at a time through a progress report and then one ending, and expects a single
// script after the ending and an empty request table. Downloads cover success, three kinds of
// failure, a cancel and an unknown id; uploads cover success, failure and cancel.
TEST_F(EntAppFiles, EveryTransferEndsWithOneAnswerAndLeavesBothTables)
{
    enum class End { Done, Fail, IpFail, NetDiskFail, Cancel, Unknown };
    // Holds what the last answer must contain and whether the user sees a warning as well. The row
    // for the unknown id leaves the loop early, so its state of -1 is not compared with anything.
    struct Case {
        End end;
        int state;
        int errCode;
        bool warned;
    };
    const Case cases[] = {
        {End::Done, 0, 0, false},           {End::Fail, 3, 5, false},
        {End::IpFail, 3, 1000100, true},    {End::NetDiskFail, 3, 1014, true},
        {End::Cancel, 3, Mgr::kErrCancelled, false}, {End::Unknown, -1, 0, false},
    };
    for (const Case& c : cases) {
        scripts.clear();
        warnings.clear();
        emit Page()->onUIJSStartDownloadFileReq(QStringLiteral(R"({"fileId":"fid-9","fileName":"r.txt"})"));
        const QString reqId = OnlyReqId();
        ASSERT_FALSE(reqId.isEmpty());
        mgr->_onDownloadProgress(reqId, QStringLiteral("other"), 40, QString(), QString());
        ASSERT_EQ(scripts.size(), 1);
        EXPECT_EQ(ArgOf(scripts.at(0)).value("state").toInt(), 5);
        // The report named the file as other, yet the answer carries fid-9. The id comes from the
        // stored request and not from the report.
        EXPECT_EQ(ArgOf(scripts.at(0)).value("fileId").toString(), QStringLiteral("fid-9"));
        EXPECT_EQ(ArgOf(scripts.at(0)).value("progress").toInt(), 40);
        // Removes the progress answer, so that the count after the switch covers the last answer
        // alone.
        scripts.clear();
        switch (c.end) {
        case End::Done: mgr->_onDownloadFileProxyDone(reqId); break;
        case End::Fail: mgr->_onDownloadFileProxyFail(reqId, 5); break;
        case End::IpFail: mgr->_onDownloadFileProxyFail(reqId, 1000100); break;
        case End::NetDiskFail: mgr->_onDownloadNetDiskFileFail(reqId, 1014, "zrnetdiskd:1014 no"); break;
        case End::Cancel:
            emit Page()->onUIJSCancelDownloadFileReq(QStringLiteral(R"({"fileId":"fid-9"})"));
            break;
        case End::Unknown:
            mgr->_onDownloadFileProxyDone(QStringLiteral("{nobody}"));
            mgr->_onDownloadFileProxyFail(QStringLiteral("{nobody}"), 1);
            EXPECT_TRUE(scripts.isEmpty());
            // Reports for an id nobody holds leave the real request open. It has to be erased by
            // hand, or the next round would not find exactly one.
            mgr->EraseProxyFileReq(reqId);
            continue;
        }
        ASSERT_EQ(scripts.size(), 1) << static_cast<int>(c.end);
        EXPECT_TRUE(scripts.at(0).startsWith("onDownloadFileResult(\""));
        const QJsonObject arg = ArgOf(scripts.at(0));
        EXPECT_EQ(arg.value("state").toInt(), c.state);
        EXPECT_EQ(arg.value("errCode").toInt(), c.errCode);
        EXPECT_EQ(arg.value("fileName").toString(), QStringLiteral("r.txt"));
        EXPECT_EQ(warnings.size(), c.warned ? 1 : 0);
        EXPECT_TRUE(mgr->ProxyFileReqs().empty());
        EXPECT_TRUE(mgr->GetReqIdListBySender(nullptr).isEmpty());
        // Reports after the end change nothing.
        mgr->_onDownloadFileProxyDone(reqId);
        EXPECT_EQ(scripts.size(), 1);
    }

    // Uploads: done (also for server type 3), failure and cancel each answer once after the announcement.
    Touch(dir.path() + QStringLiteral("/up.bin"));
    chosen = {QUrl::fromLocalFile(dir.path() + QStringLiteral("/up.bin"))};
    for (int svrType : {0, 3}) {
        for (int end = 0; end < 3; ++end) {
            scripts.clear();
            emit Page()->onUIJSStartUploadFileReq(QStringLiteral(R"({"svrType":%1,"bucketId":"b1"})").arg(svrType));
            const QString reqId = OnlyReqId();
            ASSERT_FALSE(reqId.isEmpty());
            // Starting an upload gives two scripts at once: the chosen selection, then a result
            // with state 3 and errCode 0. State 3 alone is therefore no failure; a failed or
            // cancelled upload has the same state with a code other than 0.
            ASSERT_EQ(scripts.size(), 2);
            EXPECT_TRUE(scripts.at(0).startsWith("onSelectedUploadFolderResult("));
            EXPECT_EQ(ArgOf(scripts.at(1)).value("state").toInt(), 3);
            EXPECT_EQ(ArgOf(scripts.at(1)).value("errCode").toInt(), 0);
            EXPECT_EQ(ArgOf(scripts.at(1)).value("clientGuid").toString(), reqId);
            // A download report for an upload request must add nothing. The count goes from 2 to 3
            // across this call and the next, and the third script is the upload's.
            mgr->_onDownloadProgress(reqId, QString(), 10, QString(), QString());
            mgr->_onUploadProgress(reqId, QStringLiteral("md5-4096"), 50, QString(), QString());
            ASSERT_EQ(scripts.size(), 3);
            EXPECT_EQ(ArgOf(scripts.at(2)).value("state").toInt(), 2);
            // The size is taken from the part after the dash: md5-4096 gives 4096.
            EXPECT_EQ(ArgOf(scripts.at(2)).value("fileSize").toInt(), 4096);
            if (end == 0) {
                mgr->_onUploadFileProxyDone(reqId, QStringLiteral("guid-77"));
            } else if (end == 1) {
                mgr->_onUploadFileProxyFail(reqId, 1109, {});
            } else {
                emit Page()->onUIJSCancelUploadFileReq(QStringLiteral(R"({"clientGuid":"%1"})").arg(reqId));
            }
            ASSERT_EQ(scripts.size(), 4);
            const QJsonObject last = ArgOf(scripts.at(3));
            EXPECT_EQ(last.value("state").toInt(), end == 0 ? 0 : 3);
            EXPECT_EQ(last.value("errCode").toInt(), end == 0 ? 0 : end == 1 ? 1109 : Mgr::kErrCancelled);
            if (end == 0) {
                EXPECT_EQ(last.value("fileId").toString(), QStringLiteral("guid-77"));
                EXPECT_TRUE(last.contains("updateTime"));
            }
            EXPECT_TRUE(mgr->ProxyFileReqs().empty());
        }
    }
}

// Checks the folder list and the folder of each file for a picked tree. A folder that holds files
// is listed with a trailing slash and a deepest subfolder also without one, so s1/f.txt under
// Photos gives Photos/s1 and Photos/s1/. A folder that merely leads to a deeper one, like s1 above
// s2, is not listed. The root's name ends at its dot: Photos.2024 becomes Photos.
TEST_F(EntAppFiles, UploadTreesKeepTheDeepestFolders)
{
    struct Case {
        QString root;
        QStringList files;
        QStringList emptyDirs;
        QStringList dirs;
        QStringList fileDirs;
    };
    const Case cases[] = {
        {"Photos.2024", {"a.jpg"}, {}, {"Photos/"}, {"Photos/"}},
        {"Photos", {"s1/f.txt"}, {}, {"Photos/s1", "Photos/s1/"}, {"Photos/s1/"}},
        {"Photos", {}, {"s1/s2"}, {"Photos/s1/s2"}, {}},
        {"Photos", {"s1/s2/f.txt"}, {}, {"Photos/s1/s2", "Photos/s1/s2/"}, {"Photos/s1/s2/"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir base;
        const QString root = base.path() + QLatin1Char('/') + c.root;
        QDir().mkpath(root);
        for (const QString& f : c.files) {
            Touch(root + QLatin1Char('/') + f);
        }
        for (const QString& d : c.emptyDirs) {
            QDir(root).mkpath(d);
        }
        std::vector<Mgr::UploadFileItem> items;
        const QString encoded = mgr->_parseUrlsToReqLists({QUrl::fromLocalFile(root)}, QStringLiteral("op"), items);
        // The return value is Base64 around a JSON object with the folders and the operation id,
        // while the files come back through the items parameter.
        const QJsonObject obj = QJsonDocument::fromJson(QByteArray::fromBase64(encoded.toLatin1())).object();
        QStringList dirs;
        for (const QJsonValue& v : obj.value("dirs").toArray()) {
            dirs << v.toString();
        }
        // The order of folders is not part of the rule. The file folders need no sorting, since no
        // row has more than one file.
        dirs.sort();
        QStringList fileDirs;
        for (const auto& item : items) {
            fileDirs << item.fileDir;
            EXPECT_FALSE(item.reqId.isEmpty());
        }
        EXPECT_EQ(dirs, c.dirs) << c.root.toStdString() << c.files.join(',').toStdString();
        EXPECT_EQ(fileDirs, c.fileDirs);
        EXPECT_EQ(obj.value("operationId").toString(), QStringLiteral("op"));
    }

    // An empty tree announces nothing.
    QTemporaryDir empty;
    QDir(empty.path()).mkpath(QStringLiteral("Photos/s1"));
    // The tree holds one empty subfolder. The table above shows that parsing would list such a
    // folder, but a request without any file sends the page no announcement.
    chosen = {QUrl::fromLocalFile(empty.path() + QStringLiteral("/Photos"))};
    emit Page()->onUIJSStartUploadFolderReq(QStringLiteral("{}"));
    EXPECT_TRUE(scripts.isEmpty());
    // A dropped folder request uploads nothing and asks nothing.
    emit Page()->onUIJSStartUploadFolderReq(QStringLiteral(R"({"isDrag":true})"));
    // The one dialog belongs to the request before; the dropped one opened none.
    EXPECT_EQ(dialogs.size(), 1);
}

// The first half picks 101 files, one above the limit of 100, and expects a warning and no request
// at all. The second half picks 12 files, which are announced in groups of 5, 5 and 2 with a
// scheduled pause between the groups.
TEST_F(EntAppFiles, ManyFilesAreRefusedAndAGroupOfFiveWaitsOnTheTimer)
{
    QTemporaryDir many;
    for (int i = 0; i < 101; ++i) {
        Touch(many.path() + QStringLiteral("/Big/f%1").arg(i));
    }
    chosen = {QUrl::fromLocalFile(many.path() + QStringLiteral("/Big"))};
    // The walk stops as soon as the limit is passed.
    const Mgr::UploadTree walked = Mgr::WalkUploadTree(chosen, 10);
    EXPECT_TRUE(walked.tooMany);
    // The limit of 10 plus the one file that passed it; the other 90 are not collected.
    EXPECT_EQ(walked.items.size(), 11U);
    emit Page()->onUIJSStartUploadFolderReq(QStringLiteral("{}"));
    // The warning may come after the emit has returned, so the test waits for it before checking
    // that nothing was started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings.isEmpty(); }, kWaitMs));
    EXPECT_EQ(warnings, QStringList({"Tip|The number of files exceeds 100 and cannot be uploaded."}));
    EXPECT_TRUE(scripts.isEmpty());
    EXPECT_TRUE(mgr->ProxyFileReqs().empty());

    QTemporaryDir twelve;
    for (int i = 0; i < 12; ++i) {
        Touch(twelve.path() + QStringLiteral("/Set/f%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    chosen = {QUrl::fromLocalFile(twelve.path() + QStringLiteral("/Set"))};
    emit Page()->onUIJSStartUploadFolderReq(QStringLiteral(R"({"bucketId":"b"})"));
    // Counts upload results only, leaving out the script that announces the chosen folder.
    const auto announced = [&] { return scripts.filter(QStringLiteral("onUploadFileResult(")).size(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return announced() == 5; }, kWaitMs));
    EXPECT_EQ(pauses, QList<int>({100}));
    // The event loop runs during the pause.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 1000));
    // The step is moved out of the list before it runs, because running it appends the next step
    // and may make the vector reallocate under a function still in use.
    auto step = std::move(pending.back());
    step();
    EXPECT_EQ(announced(), 10);
    // The second pause is 10 ms longer than the first. After the last group, which has two files,
    // no further pause is scheduled.
    EXPECT_EQ(pauses, QList<int>({100, 110}));
    step = std::move(pending.back());
    step();
    EXPECT_EQ(announced(), 12);
    EXPECT_EQ(pauses.size(), 2);
    EXPECT_EQ(mgr->ProxyFileReqs().size(), 12U);
    // All files of one request share one operation id.
    QSet<QString> ops;
    for (const auto& [id, req] : mgr->ProxyFileReqs()) {
        ops.insert(req.info.operationId);
        EXPECT_EQ(req.isUpload, 1);
    }
    EXPECT_EQ(ops.size(), 1);
}

// A drop carries its files in the request itself, so no file dialog stands between the page and
// the disk; the question takes its place. The same text is sent twice, first refused and then
// confirmed.
TEST_F(EntAppFiles, ADropIsUploadedOnlyAfterTheUserConfirmed)
{
    Touch(dir.path() + QStringLiteral("/drop.txt"));
    // The dropped list is Base64 of a JSON object whose filePath is an array of file URLs, not of
    // plain paths.
    const QByteArray drop = QJsonDocument(QJsonObject{{"filePath", QJsonArray{QUrl::fromLocalFile(dir.path() + "/drop.txt").toString()}}})
                                .toJson(QJsonDocument::Compact)
                                .toBase64();
    const QString json = QStringLiteral(R"({"isDrag":true,"filePath":"%1"})").arg(QString::fromLatin1(drop));
    answer = false;
    emit Page()->onUIJSStartUploadFileReq(json);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.at(0).contains(dir.path() + QStringLiteral("/drop.txt")));
    EXPECT_TRUE(scripts.isEmpty());
    EXPECT_TRUE(mgr->ProxyFileReqs().empty());
    answer = true;
    emit Page()->onUIJSStartUploadFileReq(json);
    EXPECT_EQ(mgr->ProxyFileReqs().size(), 1U);
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(EntAppFiles, PagesOutsideTheEnterpriseGetNoFileService)
{
    Load(pages.OtherUrl());
    // With a selection ready, an upload that did open its dialog would get files. The empty lists
    // below therefore come from the refusal and not from a cancelled dialog.
    chosen = {QUrl::fromLocalFile(dir.path())};
    emit Page()->onUIJSStartDownloadFileReq(QStringLiteral(R"({"fileId":"1","fileName":"a"})"));
    emit Page()->onUIJSStartUploadFolderReq(QStringLiteral("{}"));
    emit Page()->onUIJSStartUploadAttached(QStringLiteral("{}"));
    emit Page()->onUiJsGetFileDownloadState(QStringLiteral(R"({"fileIdList":["1"]})"));
    emit Page()->onUIJsOpenUserChooser(QStringLiteral(R"({"type":0})"));
    emit Page()->onUIJsGetUserAvatar(QStringLiteral(R"({"gids":[1]})"));
    EXPECT_TRUE(chooserTypes.isEmpty());
    EXPECT_TRUE(mgr->ProxyFileReqs().empty());
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(scripts.isEmpty());

    // An enterprise web window is served, and its answers go to it.
    CWebViewContainter window;
    QStringList windowScripts;
    // A web window reports the scripts it runs through this signal. The runScript recorder must
    // stay empty for it, which is checked at the end.
    QObject::connect(&window, &CWebViewContainter::scriptRun, [&](const QString& s) { windowScripts << s; });
    mgr->ConnectEntAppChannelFileSignals(window.GetChannelObj());
    window.LoadUrl(QUrl(pages.EnterpriseUrl()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.GetWebView()->url() == QUrl(pages.EnterpriseUrl()); }, kWaitMs));
    emit window.GetChannelObj()->onUIJSStartDownloadFileReq(QStringLiteral(R"({"fileId":"1","fileName":"w.txt"})"));
    const QString reqId = OnlyReqId();
    EXPECT_EQ(mgr->GetReqIdListBySender(&window), QStringList{reqId});
    mgr->_onDownloadFileProxyDone(reqId);
    ASSERT_EQ(windowScripts.size(), 1);
    EXPECT_EQ(ArgOf(windowScripts.at(0)).value("state").toInt(), 0);
    EXPECT_TRUE(scripts.isEmpty());
    EXPECT_TRUE(mgr->GetReqIdListBySender(&window).isEmpty());
}

TEST_F(EntAppFiles, OpeningNeverUsesThePagesPathAndTheStateQueryAnswersOnce)
{
    // Without a record for the id the page's path is not opened, however real it is.
    Touch(dir.path() + QStringLiteral("/real.txt"));
    const QString b64 = QString::fromLatin1((dir.path() + QStringLiteral("/real.txt")).toUtf8().toBase64());
    emit Page()->onUIJSOpenFileReq(QStringLiteral(R"({"optType":0,"fileId":"9","filePath":"%1"})").arg(b64));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.at(0).endsWith("File does not exist or has been removed"));
    ASSERT_EQ(scripts.size(), 1);
    const QJsonObject arg = ArgOf(scripts.at(0));
    EXPECT_EQ(arg.value("state").toInt(), 1);
    // The request gives no name, so the answer uses the last component of the decoded path, though
    // that path is never opened.
    EXPECT_EQ(arg.value("fileName").toString(), QStringLiteral("real.txt"));

    scripts.clear();
    emit Page()->onUiJsGetFileDownloadState(QStringLiteral(R"({"fileIdList":["1","2"]})"));
    ASSERT_EQ(scripts.size(), 1);
    // With no records at hand both ids are left out, and the page still gets one answer, with an
    // empty list.
    EXPECT_EQ(scripts.at(0), QStringLiteral(R"(onGetFileDownloadStateResult("{\"localExist\":[]}");)"));
    EXPECT_TRUE(mgr->ProxyFileReqs().empty());
    // A page-made script text stays one argument.
    scripts.clear();
    // The file id holds a quote, a closing parenthesis and a comment mark. It must come back
    // unchanged as data inside the one argument.
    emit Page()->onUIJSStartDownloadFileReq(QStringLiteral(R"({"fileId":"');alert(1);//","fileName":"q.txt"})"));
    mgr->_onDownloadFileProxyDone(OnlyReqId());
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(ArgOf(scripts.at(0)).value("fileId").toString(), QStringLiteral("');alert(1);//"));
}

TEST_F(EntAppFiles, TheChooserPreselectsEachIdOnceAndAFailedLookupAnswersOnlyTheUsersOnlyKind)
{
    // Both ids are above the 32-bit range: 4294967301 is 2^32 + 5, so an id cut to 32 bits would
    // arrive as 5 and fail the comparison.
    const qint64 a = 4294967301LL;
    const qint64 b = 4294967302LL;
    // Ids are accepted as numbers and as strings, and repeats merge: b comes once as a number and
    // once as text, department 7 twice. The notModify lists fill the fixed sets.
    emit Page()->onUIJsOpenUserChooser(QStringLiteral(R"({"type":1,"users":[%1,%2],"modifySeledUsers":["%2"],)"
                                                      R"("notModifySeledUsers":[%1],"modifySeledDepts":[7,7],"notModifySeledDepts":[9]})")
                                           .arg(a)
                                           .arg(b));
    ASSERT_EQ(chooserSets.size(), 1U);
    EXPECT_EQ(chooserSets[0].selectedUsers, std::set<qint64>({a, b}));
    EXPECT_EQ(chooserSets[0].fixedUsers, std::set<qint64>({a}));
    EXPECT_EQ(chooserSets[0].selectedDepts, std::set<int32_t>({7}));
    EXPECT_EQ(chooserSets[0].fixedDepts, std::set<int32_t>({9}));
    // No organisation to look the choice up in: type 1 stays silent, type 0 answers an empty text.
    chooserDone({a}, {7});
    EXPECT_TRUE(scripts.isEmpty());
    emit Page()->onUIJsOpenUserChooser(QStringLiteral("not json"));
    // Text that is no JSON opens the chooser as type 0, while the unknown type 5 below opens none.
    EXPECT_EQ(chooserTypes, QList<int>({1, 0}));
    chooserDone({a}, {});
    EXPECT_EQ(scripts, QStringList({R"(onUserChooserResult("");)"}));
    emit Page()->onUIJsOpenUserChooser(QStringLiteral(R"({"type":5})"));
    EXPECT_EQ(chooserTypes.size(), 2);

    CUserInfo user;
    user.gid = a;
    // The name contains an apostrophe, a backslash and double quotes. The user's name and account
    // lose these characters, but the department name keeps its apostrophe.
    user.chsName = QStringLiteral("O'Brien \\\"x\"");
    user.account = QStringLiteral("o'b");
    std::map<qint64, CDeptInfoList> depts;
    depts[a] = CDeptInfoList{CDeptInfo(7, QStringLiteral("R'D"), 0, 0)};
    const QJsonObject users = QJsonDocument::fromJson(Mgr::_makeSelectedUsersJson({user}, depts).toUtf8()).object();
    const QJsonObject first = users.value("users").toArray().at(0).toObject();
    EXPECT_EQ(first.value("chsName").toString(), QStringLiteral("OBrien x"));
    EXPECT_EQ(first.value("account").toString(), QStringLiteral("ob"));
    EXPECT_EQ(first.value("gid").toVariant().toLongLong(), a);
    EXPECT_EQ(first.value("fromDept").toArray().at(0).toObject().value("deptName").toString(), QStringLiteral("R'D"));
    const QJsonObject both = QJsonDocument::fromJson(
        Mgr::_makeSelectedUsersAndDeptsJson({user}, {}, {{9, "Nine"}, {3, "Three"}}).toUtf8()).object();
    // Departments come out in the order of their ids, so 3 stands before 9 although it was passed
    // second.
    EXPECT_EQ(both.value("depts").toArray().at(0).toObject().value("deptId").toInt(), 3);
    EXPECT_TRUE(both.value("users").toArray().at(0).toObject().value("fromDept").toArray().isEmpty());
}

TEST_F(EntAppFiles, AvatarsOfMissingPicturesAreLeftOut)
{
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The picture file is named after the user's id and has no extension, so the format has to be
    // given explicitly.
    ASSERT_TRUE(picture.save(dir.path() + QStringLiteral("/4294967301"), "PNG"));
    WebAppSupport::SetAvatarDirSource([this] { return dir.path(); });
    emit Page()->onUIJsGetUserAvatar(QStringLiteral(R"({"gids":[4294967301,4294967302]})"));
    // The source is global and its function refers to this fixture. It is reset before the first
    // assertion that could end the test early.
    WebAppSupport::SetAvatarDirSource({});
    ASSERT_EQ(scripts.size(), 1);
    const QJsonObject avatars = ArgOf(scripts.at(0)).value("avatars").toObject();
    EXPECT_EQ(avatars.keys(), QStringList({"4294967301"}));
    QImage back;
    ASSERT_TRUE(back.loadFromData(QByteArray::fromBase64(avatars.value("4294967301").toString().toLatin1()), "PNG"));
    // The 20 by 10 picture is enlarged to 100 by 50, which keeps its proportions.
    EXPECT_EQ(back.size(), QSize(100, 50));
    EXPECT_EQ(Mgr::_makeUserAvatarJson(dir.path() + QStringLiteral("/none"), {4294967301LL}),
              QStringLiteral(R"({"avatars":{}})"));
}

} // namespace
