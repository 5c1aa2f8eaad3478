/*
 * Starts a Python HTTPS server for a test suite and steers it through its own /control paths,
 * using the same HttpRequest class as the client code. SetUp installs a new platform, points
 * discovery at the server and wipes its scenario and records, so tests do not see each other's
 * state. During a test, Configure changes the scenario, while Requests and Stats report what the
 * server has seen.
 */
#include "enterprise_server.h"

#include "core/crypto_util.h"
#include "core/http_request.h"
#include "core/http_resp.h"
#include "model/cloud_dns_address.h"
#include "model/service_config.h"

#include <QFile>
#include <QJsonDocument>

namespace zr::test {

namespace {

// An empty body means GET and anything else POST. Only the body text is returned, so a caller
// learns of a failed call just through what it parses.
std::string Control(const std::string& path, const std::string& body = {})
{
    HttpRequest request(EnterpriseServerTest::Url(path), body.empty() ? HttpRequest::kGet : HttpRequest::kPost);
    request.SetCaPath(EnterpriseServerTest::CaFile());
    return request.Perform(body)->Body();
}

} // namespace

void EnterpriseServerTest::SetUpTestSuite()
{
    s_server = new velmo::test::FakeServer;
    // The outcome is kept rather than asserted here, so that SetUp can fail each test with the
    // server's error output.
    s_started = s_server->Start(QStringLiteral("https_server.py"));
}

void EnterpriseServerTest::TearDownTestSuite()
{
    delete s_server;
    s_server = nullptr;
}

void EnterpriseServerTest::SetUp()
{
    // Fatal, because the port and the control calls below need a running server.
    ASSERT_TRUE(s_started) << s_server->StandardError().toStdString();
    m_platformObject = std::make_shared<ModelTestPlatform>(StorageDir(), CaFile());
    m_platform = std::make_unique<ScopedModelPlatform>(m_platformObject);
    ServiceConfig::SetDiscovery("127.0.0.1", Port());
    CloudDnsAddress::Instance().Set({});
    // Both resets are needed: this one undoes Configure, the next clears the counters and recorded
    // requests.
    Control("/control/config/reset");
    Control("/control/reset");
}

// Also runs when SetUp stopped early. m_platform is then still null, and resetting it does
// nothing.
void EnterpriseServerTest::TearDown()
{
    CloudDnsAddress::Instance().Set({});
    m_platform.reset();
}

int32_t EnterpriseServerTest::Port()
{
    return s_server->Port(QStringLiteral("https"));
}

std::string EnterpriseServerTest::CaFile()
{
    return s_server->CaFile().toStdString();
}

std::string EnterpriseServerTest::Url(const std::string& pathAndQuery)
{
    return "https://127.0.0.1:" + std::to_string(Port()) + pathAndQuery;
}

void EnterpriseServerTest::Configure(const std::string& json)
{
    const QJsonObject reply = Json(Control("/control/config", json));
    // The default of -1 makes a missing or unparseable reply fail, where a plain toInt() would
    // yield 0 and pass. The ASSERT leaves only this function, so the calling test goes on.
    ASSERT_EQ(reply.value("status").toObject().value("code").toInt(-1), 0) << json;
}

// Keeps the recorded order and compares the whole path, without a query string: a request to
// /v3/api/slow?stall=20 is found as /v3/api/slow.
QJsonArray EnterpriseServerTest::Requests(const QString& path)
{
    const QJsonArray all = Json(Control("/control/requests")).value("requests").toArray();
    if (path.isEmpty()) {
        return all;
    }
    QJsonArray matching;
    for (const auto& request : all) {
        if (request.toObject().value("path").toString() == path) {
            matching.append(request);
        }
    }
    return matching;
}

QJsonObject EnterpriseServerTest::Stats()
{
    return Json(Control("/control/stats")).value("stats").toObject();
}

void EnterpriseServerTest::ForgetRequests()
{
    Control("/control/reset");
}

// Invalid JSON or a non-object gives an empty object, so later lookups yield defaults instead of
// crashing.
QJsonObject EnterpriseServerTest::Json(const std::string& body)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

std::string EnterpriseServerTest::Md5Hex(const std::string& bytes)
{
    return HexEncode(Md5(bytes.data(), bytes.size()));
}

// An unreadable file gives an empty string, which matches no real digest.
std::string EnterpriseServerTest::FileMd5Hex(const QString& path)
{
    std::vector<uint8_t> digest;
    return Md5File(path.toStdString(), digest) ? HexEncode(digest) : std::string();
}

// Returns the path even if the file could not be opened. An existing file is overwritten.
QString EnterpriseServerTest::WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content.data(), static_cast<qint64>(content.size()));
    }
    return path;
}

} // namespace zr::test
