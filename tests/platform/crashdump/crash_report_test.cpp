/*
 * Puts fake dumps in a temporary folder, has the handler upload them to a local HTTPS server and
 * checks what arrives, what is deleted and what is held back. A test writes its files, calls Send,
 * then asks the server through its control paths which uploads it recorded. The server and the
 * handler instance outlive a single test, so SetUp resets the one and configures the other anew
 * each time. The last test crashes a child process instead and reads its error output.
 */
#include "qbreakpad_handler.h"

#include "fake_server.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The refused-upload test repeats this path inside its JSON, so the two must change together.
constexpr char kUploadPath[] = "/v3/api/zrview/crash/upload";

class CrashReport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Velmo"));
        QCoreApplication::setApplicationVersion(QStringLiteral("242.8.9"));
        s_server = new velmo::test::FakeServer;
        // The result is only stored here; SetUp asserts it, so a server that did not start fails
        // each test with the server's error output.
        s_started = s_server->Start(QStringLiteral("https_server.py"));
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_started) << s_server->StandardError().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        // These requests need a started server, hence the asserts first. Without them the 500
        // reply set by one test could reach the next.
        Control("/control/reset");
        Control("/control/config/reset");
        QBreakpadHandler* handler = QBreakpadHandler::instance();
        handler->setDumpPath(m_dir.path());
        handler->setUploadUrl(Url("https", kUploadPath));
        handler->setCaCertificates(QSslCertificate::fromPath(s_server->CaFile()));
        handler->setUploadAllowed(true);
    }

    // The port is the https one for either scheme, so the http address built from kUploadPath
    // differs from the accepted one in its scheme alone.
    static QUrl Url(const char* scheme, const QString& path)
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(QLatin1String(scheme))
                        .arg(s_server->Port(QStringLiteral("https")))
                        .arg(path));
    }
    // Sends a GET when body is empty and a POST otherwise, and blocks in a local event loop until
    // the reply ends. An answer that is not a JSON object comes back as an empty object.
    static QJsonObject Control(const QString& path, const QByteArray& body = {})
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(Url("https", path));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(s_server->CaFile()));
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = body.isEmpty() ? manager.get(request) : manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return answer;
    }
    static QJsonArray Uploads()
    {
        QJsonArray uploads;
        for (const QJsonValue& request : Control(QStringLiteral("/control/requests")).value("requests").toArray()) {
            if (request.toObject().value("path").toString() == QLatin1String(kUploadPath)) {
                uploads.append(request);
            }
        }
        return uploads;
    }
    // The local QFile closes on return, which flushes the bytes, so the file is whole before
    // sendDumps looks for it.
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Headers come as pairs of name and value. HTTP header names ignore case, so the match does
    // too; the first match wins and an absent header gives an empty string.
    static QString Header(const QJsonObject& request, const QString& name)
    {
        for (const QJsonValue& pair : request.value("headers").toArray()) {
            if (pair.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0) {
                return pair.toArray().at(1).toString();
            }
        }
        return {};
    }
    // Runs sendDumps and waits for count uploads to end.
    static QList<QList<QVariant>> Send(int count)
    {
        // The spy must exist before sendDumps starts, or an early signal would be lost.
        QSignalSpy sent(QBreakpadHandler::instance(), &QBreakpadHandler::dumpSent);
        QBreakpadHandler::instance()->sendDumps();
        // Each wait ends at the next signal or after 10 seconds without one, so the list can be
        // shorter than count; the tests assert its size before they index it. Argument 1 of an
        // entry tells whether the upload succeeded.
        while (sent.size() < count && sent.wait(10000)) {
        }
        return sent;
    }

    // Static because GoogleTest makes a new fixture object, and so a new m_dir, for each test,
    // while the server starts once for the suite.
    static velmo::test::FakeServer* s_server;
    static bool s_started;
    QTemporaryDir m_dir;
};

velmo::test::FakeServer* CrashReport::s_server = nullptr;
bool CrashReport::s_started = false;

TEST_F(CrashReport, EachDumpIsPostedAsItsOwnFormAndDeletedOnceTaken)
{
    const QString first = Write("a1.dmp", QByteArray(70000, 'x'));
    const QString second = Write("b2.dmp", "dump two");
    // Without the .dmp ending this file must be neither sent nor deleted, hence two uploads from
    // three files.
    const QString text = Write("notes.txt", "not a dump");

    const auto sent = Send(2);
    ASSERT_EQ(sent.size(), 2);
    for (const auto& args : sent) {
        EXPECT_TRUE(args.at(1).toBool()) << args.at(0).toString().toStdString();
    }
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(text));

    const QJsonArray uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2);
    QStringList fileNames;
    for (const QJsonValue& value : uploads) {
        const QJsonObject upload = value.toObject();
        EXPECT_EQ(upload.value("method").toString(), "POST");
        EXPECT_EQ(Header(upload, "User-Agent"), "Velmo/242.8.9");
        EXPECT_TRUE(Header(upload, "Content-Type").startsWith("multipart/form-data; boundary="));
        const QJsonArray parts = upload.value("parts").toArray();
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[0].toObject().value("name").toString(), "prod");
        EXPECT_EQ(parts[0].toObject().value("value").toString(), "Velmo");
        EXPECT_EQ(parts[1].toObject().value("name").toString(), "ver");
        EXPECT_EQ(parts[1].toObject().value("value").toString(), "242.8.9");
        const QJsonObject dump = parts[2].toObject();
        EXPECT_EQ(dump.value("name").toString(), "upload_file_minidump");
        EXPECT_EQ(dump.value("content_type").toString(), "application/octet-stream");
        // The dumps may arrive in either order, so the expected bytes are picked by file name and
        // the names are sorted before the comparison.
        fileNames << dump.value("filename").toString();
        const QByteArray bytes = dump.value("filename").toString() == "a1.dmp" ? QByteArray(70000, 'x') : "dump two";
        EXPECT_EQ(dump.value("size").toInt(), bytes.size());
        EXPECT_EQ(dump.value("md5").toString(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    }
    fileNames.sort();
    EXPECT_EQ(fileNames, QStringList({"a1.dmp", "b2.dmp"}));
}

TEST_F(CrashReport, ARefusedUploadKeepsTheDumpForLater)
{
    const QString dump = Write("c3.dmp", "kept");
    Control("/control/config", R"({"path_replies":{"/v3/api/zrview/crash/upload":{"status":500,"http":500}}})");
    const auto sent = Send(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent[0].at(1).toBool());
    EXPECT_TRUE(QFile::exists(dump));
    // One recorded request shows that the dump did reach the server and was not sent again at
    // once.
    EXPECT_EQ(Uploads().size(), 1);
}

TEST_F(CrashReport, NothingLeavesWithoutConsentOrOverPlainHttp)
{
    const QString dump = Write("d4.dmp", "private");
    QBreakpadHandler* handler = QBreakpadHandler::instance();
    const QUrl https = handler->uploadUrl();

    // Addresses that are empty, invalid or not https leave the previous one in place.
    for (const QUrl& url : {QUrl(), QUrl(QStringLiteral("http://[::1")), Url("http", kUploadPath)}) {
        handler->setUploadUrl(url);
        EXPECT_EQ(handler->uploadUrl(), https) << url.toString().toStdString();
    }

    handler->setUploadAllowed(false);
    QSignalSpy sent(handler, &QBreakpadHandler::dumpSent);
    handler->sendDumps();
    // No signal is expected, so there is nothing to wait for; one pass over the pending events
    // lets queued work run before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent.isEmpty());
    const QJsonObject stats = Control(QStringLiteral("/control/stats"));
    EXPECT_EQ(stats.value("stats").toObject().value("plain_requests").toInt(), 0);
    EXPECT_TRUE(Uploads().isEmpty());
    EXPECT_TRUE(QFile::exists(dump));
}

TEST_F(CrashReport, ARelativeDumpFolderLiesInTheProgramsFolder)
{
    // The random name makes sure the folder was not there before, so its existence below is the
    // work of setDumpPath.
    const QString name = QStringLiteral("crashrpt-test-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QBreakpadHandler::instance()->setDumpPath(name);
    const QString expected = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" + name);
    EXPECT_EQ(QBreakpadHandler::instance()->dumpPath(), expected);
    EXPECT_TRUE(QDir(expected).exists());
    QDir(expected).removeRecursively();
}

TEST_F(CrashReport, ACrashingProgramWritesItsDumpAndSaysWhere)
{
    QProcess child;
    child.start(velmo::test::BuildPath("CRASH_REPORT_CHILD"), {m_dir.path()});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.exitCode(), SIGSEGV);
    const QString output = QString::fromLocal8Bit(child.readAllStandardError());
    // The printed path lacks the file ending: group 1 is the folder up to the last slash and group
    // 2 the 36-character id, to which .dmp is added below.
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("Succeed to write minidump, dump path: (.+)/([0-9a-f-]{36})\n"))
            .match(output);
    ASSERT_TRUE(line.hasMatch()) << output.toStdString();
    EXPECT_EQ(line.captured(1), m_dir.path());
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.dmp"}, QDir::Files), QStringList{line.captured(2) + ".dmp"});
}

} // namespace
