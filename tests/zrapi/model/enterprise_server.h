#pragma once

#include "fake_server.h"
#include "model_test_platform.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zr::test {

// The fake enterprise server (tests/fakeserver/https_server.py), started once for a test program,
// with a fresh storage folder, platform and scenario for every test. The public discovery host
// is the server itself.
class EnterpriseServerTest : public ::testing::Test {
public:
    static int32_t Port();
    static std::string CaFile();
    // "https://127.0.0.1:<port>" followed by pathAndQuery.
    static std::string Url(const std::string& pathAndQuery);

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Merges the JSON object text into the server's scenario.
    static void Configure(const std::string& json);
    // The recorded requests since the last reset, those of one path only when path is given.
    static QJsonArray Requests(const QString& path = {});
    static QJsonObject Stats();
    // Resets the counters and forgets the recorded requests.
    static void ForgetRequests();
    static QJsonObject Json(const std::string& body);
    static std::string Md5Hex(const std::string& bytes);
    static std::string FileMd5Hex(const QString& path);
    static QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& content);

    std::string StorageDir() const { return m_dir.path().toStdString(); }

    QTemporaryDir m_dir;
    std::shared_ptr<ModelTestPlatform> m_platformObject;
    std::unique_ptr<ScopedModelPlatform> m_platform;

private:
    static inline velmo::test::FakeServer* s_server = nullptr;
    static inline bool s_started = false;
};

} // namespace zr::test
