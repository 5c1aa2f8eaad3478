/*
 * Runs the fake servers and one core facade signed in to them, for tests that need real requests
 * and events. StartServers starts the servers, notes their ports and writes a common CA bundle,
 * while Join takes those three values from another process; _signIn then runs the facade's main
 * loop on a thread, posts the login and waits for the outcome. Events arrive through the callback
 * and are counted under the mutex in Parts, where EventCount and WaitEvent read them. The service
 * context is installed only after a successful sign-in, and Stop withdraws it before it ends the
 * loop and the servers.
 */
#include "signed_in_enterprise.h"
#include "leak_check_exit.h"

#include "cli_platform.h"
#include "fake_server.h"
#include "json_line_callback.h"
#include "packet_server.h"

#include "core/http_request.h"
#include "core/http_resp.h"
#include "core/memory_secret_store.h"
#include "model/api.h"
#include "model/fixed_servers.h"
#include "model/service_config.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace velmo::net_test {

namespace {

// Read once, in _signIn; setting it later does not change a facade already made. Empty means the
// counting callback is used directly.
CallbackWrapper g_callbackWrapper;

} // namespace

void SetCallbackWrapper(CallbackWrapper wrapper)
{
    g_callbackWrapper = std::move(wrapper);
}

// Held by shared_ptr because the event callback, the loop's thread and the posted tasks each keep
// a copy, so it lives as long as they may touch it. The mutex guards events; changed is notified
// at each count.
struct SignedInEnterprise::Parts {
    zrtest::PacketServer packets;
    velmo::test::FakeServer https;
    std::shared_ptr<zrcli::CliPlatform> platform;
    std::shared_ptr<zrcli::JsonLineCallback> callback;
    std::shared_ptr<zr::Api> api;
    std::thread loop;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, int> events;
};

bool SignedInEnterprise::Start(std::string& why)
{
    return StartServers(why) && _signIn("alice", "secret-1", 55, false, why);
}

bool SignedInEnterprise::StartServers(std::string& why)
{
    m_parts = std::make_shared<Parts>();
    auto& p = *m_parts;
    if (!p.packets.Start() || !p.https.Start(QStringLiteral("https_server.py"))) {
        why = "a fake server did not start: " + p.https.StandardError().toStdString();
        return false;
    }
    m_httpsPort = p.https.Port(QStringLiteral("https"));
    m_packetPort = p.packets.PacketPort();
    // The two servers have CA files of their own, but the client is given a single path, so both
    // are joined into one file.
    m_caBundle = m_storage->filePath("ca-bundle.crt").toStdString();
    QFile bundle(QString::fromStdString(m_caBundle));
    if (!bundle.open(QIODevice::WriteOnly)) {
        why = "no CA bundle";
        return false;
    }
    for (const QString& ca : {p.https.CaFile(), QString::fromStdString(p.packets.CaFile())}) {
        QFile in(ca);
        if (in.open(QIODevice::ReadOnly)) {
            bundle.write(in.readAll());
        }
    }
    // Writes out what is still buffered; the client opens the file by its path later.
    bundle.close();
    _pointClientAtServers();
    return true;
}

// Called by StartServers for clients that sign in by themselves, and by _signIn for Join, which
// skips StartServers. On the Start path it simply sets the same values twice.
void SignedInEnterprise::_pointClientAtServers() const
{
    zr::ServiceConfig::SetDiscovery("127.0.0.1", m_httpsPort);
    zr::FixedServers::Set("zrmfront", "127.0.0.1", m_packetPort, "https");
    zr::FixedServers::Set("*", "127.0.0.1", m_httpsPort, "https");
}

bool SignedInEnterprise::Join(const QStringList& address, const std::string& account, const std::string& password,
                              qint64 gid, std::string& why)
{
    // The order is that of Address(): https port, packet port, bundle path.
    if (address.size() != 3) {
        why = "the address is https port, packet port and CA bundle";
        return false;
    }
    // The server objects in these Parts are never started; this process knows the servers only by
    // the address.
    m_parts = std::make_shared<Parts>();
    m_httpsPort = address[0].toInt();
    m_packetPort = address[1].toInt();
    m_caBundle = address[2].toStdString();
    // This process leaves through _Exit: the first process's Stop removes the folder.
    m_storage = std::make_unique<QTemporaryDir>(QFileInfo(address[2]).absolutePath() + "/peer-XXXXXX");
    return _signIn(account, password, gid, true, why);
}

std::string SignedInEnterprise::UntrustedCaBundle() const
{
    return m_parts ? m_parts->https.OtherCaFile().toStdString() : std::string();
}

QStringList SignedInEnterprise::Address() const
{
    return {QString::number(m_httpsPort), QString::number(m_packetPort), QString::fromStdString(m_caBundle)};
}

bool SignedInEnterprise::_signIn(const std::string& account, const std::string& password, qint64 gid,
                                 bool printEvents, std::string& why)
{
    auto& p = *m_parts;
    _pointClientAtServers();
    const std::string core = m_storage->filePath("core").toStdString();
    p.platform = std::make_shared<zrcli::CliPlatform>(core, m_caBundle, "", false);
    auto parts = m_parts;
    // The callback counts each event by name before it wakes the waiters; printEvents is true only
    // for a joined process, whose output the first one reads.
    p.callback = std::make_shared<zrcli::JsonLineCallback>(
        [parts](const std::string& event) {
            std::lock_guard<std::mutex> lock(parts->mutex);
            ++parts->events[event];
            parts->changed.notify_all();
        },
        printEvents);
    zr::Api::Parts apiParts;
    apiParts.secrets = std::make_shared<zr::MemorySecretStore>();
    std::shared_ptr<zr_gen::ApiCallback> callback = p.callback;
    // The wrapper has to pass events on to the callback it is given. Otherwise nothing is counted
    // and the wait below runs into its timeout.
    if (g_callbackWrapper) {
        callback = g_callbackWrapper(callback);
    }
    p.api = zr::Api::Create(p.platform, callback, apiParts);
    p.loop = std::thread([parts] { parts->platform->mainLoop->Run(); });
    const int32_t buin = 10001;
    // Posted, so that the facade is called on its main loop's thread and not on the test's.
    p.platform->mainLoop->Post(
        [parts, account, password, buin] { parts->api->LoginWithUserName(account, buin, password, false, false); });
    {
        std::unique_lock<std::mutex> lock(p.mutex);
        // Either outcome ends the wait, so a refused login does not take the full 60 seconds. A
        // refusal and a timeout give the same reason text.
        if (!p.changed.wait_for(lock, std::chrono::seconds(60),
                                [&] { return p.events["OnLoginSucc"] + p.events["OnLoginFailed"] > 0; }) ||
            p.events["OnLoginSucc"] == 0) {
            why = account + " did not sign in";
            return false;
        }
    }
    if (p.api->GetHttpToken().empty()) {
        why = "signed in without an HTTP token";
        return false;
    }
    m_context = std::make_shared<TestServiceContext>();
    m_context->api = p.api;
    m_context->gid = gid;
    m_context->buin = buin;
    m_context->coreDataDir = QString::fromStdString(core);
    m_context->avatarDir = m_storage->filePath("user/avatar");
    SetServiceContext(m_context);
    return true;
}

bool SignedInEnterprise::SignInAgain(std::string& why)
{
    auto parts = m_parts;
    if (!parts || !parts->api) {
        why = "never signed in";
        return false;
    }
    // Earlier sign-ins are in the count: after one, the wait is for a second.
    const int before = EventCount("OnLoginSucc");
    parts->platform->mainLoop->Post(
        [parts] { parts->api->LoginWithUserName("alice", 10001, "secret-1", false, false); });
    if (!WaitEvent("OnLoginSucc", before + 1, std::chrono::seconds(60)) || parts->api->GetHttpToken().empty()) {
        why = "alice did not sign in again";
        return false;
    }
    return true;
}

int SignedInEnterprise::EventCount(const std::string& event) const
{
    std::lock_guard<std::mutex> lock(m_parts->mutex);
    const auto found = m_parts->events.find(event);
    return found == m_parts->events.end() ? 0 : found->second;
}

// The count is a total since sign-in, not an increase. Take EventCount before the action and wait
// for that plus one; an event that has already come satisfies the wait at once.
bool SignedInEnterprise::WaitEvent(const std::string& event, int count, std::chrono::seconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_parts->mutex);
    return m_parts->changed.wait_for(lock, timeout, [&] { return m_parts->events[event] >= count; });
}

// Usable only after _signIn has made the callback, which writes the event lines too.
void SignedInEnterprise::Print(const QJsonObject& line) const
{
    m_parts->callback->Print(QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString());
}

QJsonObject SignedInEnterprise::Packets(const QJsonObject& command)
{
    return m_parts->packets.Call(command);
}

int SignedInEnterprise::PacketControlPort() const
{
    return m_parts->packets.ControlPort();
}

int SignedInEnterprise::QrPort() const
{
    return m_parts->packets.QrPort();
}

void SignedInEnterprise::Stop()
{
    SetServiceContext(nullptr);
    // Nothing was started, so only the folder has to go.
    if (!m_parts) {
        m_storage->remove();
        return;
    }
    auto parts = m_parts;
    // False when no sign-in began, as after StartServers alone. Disconnect runs on the loop's own
    // thread ahead of Quit, and join then waits for Run to return.
    if (parts->loop.joinable()) {
        parts->platform->mainLoop->Post([parts] {
            parts->api->Disconnect();
            parts->platform->mainLoop->Quit();
        });
        parts->loop.join();
    }
    // The programs leave through _Exit, which would leave the servers running and the folders behind.
    parts->https.Stop();
    parts->packets.Stop();
    m_storage->remove();
}

std::string SignedInEnterprise::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_httpsPort) + path;
}

std::string SignedInEnterprise::OtherPortUrl(const std::string& path) const
{
    const int port = m_parts ? m_parts->https.Port(QStringLiteral("other_port")) : 0;
    return port > 0 ? "https://127.0.0.1:" + std::to_string(port) + path : std::string();
}

// An empty body makes it a GET, any other a POST. A reply that is not a JSON object comes back as
// an empty one.
QJsonObject SignedInEnterprise::Control(const std::string& path, const std::string& body) const
{
    zr::HttpRequest request(Url(path), body.empty() ? zr::HttpRequest::kGet : zr::HttpRequest::kPost);
    request.SetCaPath(m_caBundle);
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.Perform(body)->Body())).object();
}

// Keeps the server's order, so callers can index the requests by position.
QJsonArray SignedInEnterprise::Requests(const QString& path) const
{
    QJsonArray matching;
    for (const auto& item : Control("/control/requests").value("requests").toArray()) {
        if (item.toObject().value("path").toString() == path) {
            matching.append(item);
        }
    }
    return matching;
}

// The tests run even when the start failed, with *server left null, so each can report the reason.
// Stop is called in both cases, as some servers may be running.
void RunTestsSignedIn(int* argc, char** argv, SignedInEnterprise** server, std::string* startFailure)
{
    ::testing::InitGoogleTest(argc, argv);
    SignedInEnterprise enterprise;
    if (enterprise.Start(*startFailure)) {
        *server = &enterprise;
    }
    const int result = RUN_ALL_TESTS();
    enterprise.Stop();
    velmo::test::ExitAfterLeakCheck(result);
}

} // namespace velmo::net_test
