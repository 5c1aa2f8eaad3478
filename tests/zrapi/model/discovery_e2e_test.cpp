/*
 * Runs service discovery end to end against a local enterprise server. A test scripts the server's
 * replies with Configure, calls the client code, then checks both the result and the requests the
 * server recorded. A lookup first asks for the DNS servers, then asks one of them for the servers
 * of a kind, and keeps both answers in a BuinDnsCache that also writes them to a store file.
 * Recorded requests add up within a test until ForgetRequests, and WaitForStoreWrites must come
 * before the file is read.
 */
#include "core/kv_store.h"
#include "model/buin_dns_cache.h"
#include "model/cipher_http.h"
#include "model/cloud_dns_address.h"
#include "model/dns_mgr.h"
#include "model/dns_redirect_cache.h"
#include "model/dns_resolver.h"
#include "model/request_ids.h"
#include "model/url_resolver.h"
#include "core/http_resp.h"
#include "enterprise_server.h"

#include <QCoreApplication>
#include <algorithm>
#include <QTest>
#include <QThread>

namespace {

using zr::BuinDnsCache;
using zr::test::EnterpriseServerTest;

class DiscoveryE2e : public EnterpriseServerTest {
protected:
    // Each call makes a new cache object for the same user; its three values return in the store
    // path as 10001-55-alice.
    std::shared_ptr<BuinDnsCache> Cache() { return std::make_shared<BuinDnsCache>(10001, 55, "alice"); }

    // Builds one server entry as JSON text with the test server's port. The extra text goes in
    // just before the closing brace, so it has to begin with its own comma, as in ,"proto":"http".
    std::string Node(const std::string& host, const std::string& extra = {}) const
    {
        return R"({"host":")" + host + R"(","port":)" + std::to_string(Port()) + extra + "}";
    }

    // Lists the host each request was addressed to, in recorded order. "localhost" and the numeric
    // loopback host both lead to the same test server, so this text is what tells the two apart.
    static std::vector<std::string> Hosts(const QJsonArray& requests)
    {
        std::vector<std::string> hosts;
        for (const auto& request : requests) {
            hosts.push_back(request.toObject().value("host").toString().toStdString());
        }
        return hosts;
    }
};

TEST_F(DiscoveryE2e, FindsAKindThroughTheDnsServersAndServesItFromTheCacheAfterwards)
{
    auto cache = Cache();
    const auto servers = zr::DnsResolver(cache).GetServerArray("zrinfo");
    ASSERT_TRUE(servers.ok);
    ASSERT_EQ(servers.servers.size(), 1u);
    EXPECT_EQ(servers.servers[0]->host, "127.0.0.1");
    EXPECT_EQ(servers.servers[0]->port, Port());
    // The scripted entries need not name a protocol; https is what an entry without one gets, as
    // the zrnoproto case further down relies on.
    EXPECT_EQ(servers.servers[0]->proto, "https");

    const QJsonArray dnsList = Requests("/v3/api/zrdns/dns.list");
    ASSERT_EQ(dnsList.size(), 1);
    EXPECT_EQ(dnsList[0].toObject().value("query").toObject().value("buin").toString(), "10001");
    const QJsonArray serverList = Requests("/v3/api/zrdns/server.list");
    ASSERT_EQ(serverList.size(), 1);
    EXPECT_EQ(serverList[0].toObject().value("query").toObject(),
              (QJsonObject{{"buin", "10001"}, {"server", "zrinfo"}}));

    EXPECT_TRUE(zr::DnsResolver(cache).GetServerArray("zrinfo").ok);
    EXPECT_TRUE(zr::DnsResolver(cache).GetServerArray("zrmsg").ok);
    // The repeated zrinfo lookup adds no request. The zrmsg lookup adds one server.list but reuses
    // the known DNS servers, which gives 1 and 1 + 1 = 2.
    EXPECT_EQ(Requests("/v3/api/zrdns/dns.list").size(), 1);
    EXPECT_EQ(Requests("/v3/api/zrdns/server.list").size(), 2);

    // The DNS servers that answered are kept for a day; the file outlives the cache object.
    m_platformObject->WaitForStoreWrites();
    zr::KvStore file("velmoqt/10001-55-alice/10001.dns.store");
    // The stored value is a point in time in seconds, not a duration. The tolerance of 60 covers
    // the time spent since it was set.
    EXPECT_NEAR(static_cast<double>(file.GetRootUInt64("dns-ttl", 0)), double(zr::NowSeconds() + 86400), 60);
    EXPECT_EQ(file.GetUInt32("zrinfo-0", "port", 0), static_cast<uint32_t>(Port()));
}

TEST_F(DiscoveryE2e, AFailingDnsServerIsSkippedAndWhenAllFailTheCacheStartsOver)
{
    Configure(R"({"down_hosts":["localhost"],"dns_nodes":[)" + Node("localhost") + "," + Node("127.0.0.1") + "]}");
    auto cache = Cache();
    ASSERT_TRUE(zr::DnsResolver(cache).GetServerArray("zrmsg").ok);
    // The order shows that the failing server was tried first and that the lookup then moved on to
    // the next one by itself.
    EXPECT_EQ(Hosts(Requests("/v3/api/zrdns/server.list")), (std::vector<std::string>{"localhost", "127.0.0.1"}));

    // Configure changes only the settings it names: localhost is still down from the call above,
    // so this list holds no working server.
    Configure(R"({"dns_nodes":[)" + Node("localhost") + "]}");
    // A different user gets a cache of its own, so the lists already found for alice cannot help.
    auto other = std::make_shared<BuinDnsCache>(10001, 56, "bob");
    EXPECT_FALSE(zr::DnsResolver(other).GetServerArray("zrmsg").ok);
    EXPECT_TRUE(m_platformObject->log->Contains("has not dns server in cache"));
    EXPECT_FALSE(zr::DnsResolver(other).GetServerArray("zrmsg").ok);
    // One request came from alice's lookup and one from each of bob's two. The second failure asks
    // again because the cache was emptied after the first.
    EXPECT_EQ(Requests("/v3/api/zrdns/dns.list").size(), 3);

    // A reply whose result is not 0 counts as a failing DNS server too.
    Configure(R"({"down_hosts":[],"server_list_result":3})");
    // No host is down any more, so the result of 3 alone makes this lookup fail.
    EXPECT_FALSE(zr::DnsResolver(other).GetServerArray("zrmsg").ok);
    EXPECT_TRUE(m_platformObject->log->Contains("http rsp parse to json error, body:"));
}

TEST_F(DiscoveryE2e, RestPathsResolveToHttpsServersOnlyAndOutcomesSetTheirLifetime)
{
    // Two kinds point at the same server: zrnoproto leaves the protocol out, zrplain names http.
    Configure(R"({"servers":{"zrnoproto":[)" + Node("127.0.0.1") + R"(],"zrplain":[)"
              + Node("127.0.0.1", R"(,"proto":"http")") + "]}}");
    auto cache = Cache();
    zr::CipherHttp noProto("/v3/api/zrnoproto/x", std::make_shared<zr::UrlResolver>(cache), "test-http-token",
                           CaFile(), StorageDir());
    const auto reply = noProto.Post(R"({"req":{}})");
    EXPECT_EQ(reply->HttpCode(), 200);
    EXPECT_TRUE(reply->IsStatusOk()) << reply->Body();

    zr::CipherHttp plain("/v3/api/zrplain/x", std::make_shared<zr::UrlResolver>(cache), "test-http-token", CaFile(),
                         StorageDir());
    EXPECT_EQ(plain.Post("{}")->ResultCode(), zr::kHttpNoFullUrl);
    // The http entry is dropped before a connection is made: the post ends with kHttpNoFullUrl,
    // and the server has counted no unencrypted request.
    EXPECT_EQ(Stats().value("plain_requests").toInt(), 0);

    // 404 expires the kind (served for the rest of its first minute), 200 keeps it for a day.
    zr::CipherHttp missing("/v3/api/zrinfo/x?force_status=404", std::make_shared<zr::UrlResolver>(cache),
                           "test-http-token", CaFile(), StorageDir());
    EXPECT_EQ(missing.Post("{}")->HttpCode(), 404);
    // Expiry changes memory only; storing any list writes the file. An expired kind has no uint64
    // expiry, so the default comes back.
    cache->SetServerArray("probe", {});
    m_platformObject->WaitForStoreWrites();
    // A default of 1 tells a missing value from a stored 0, which a default of 0 could not do.
    EXPECT_EQ(zr::KvStore("velmoqt/10001-55-alice/10001.dns.store").GetRootUInt64("zrinfo-ttl", 1), 1u);
    zr::CipherHttp good("/v3/api/zrinfo/x", std::make_shared<zr::UrlResolver>(cache), "test-http-token", CaFile(),
                        StorageDir());
    EXPECT_EQ(good.Post("{}")->HttpCode(), 200);
    // The list is stored again so that the file is written after the 200 has renewed the lifetime
    // of zrinfo.
    cache->SetServerArray("probe", {});
    m_platformObject->WaitForStoreWrites();
    EXPECT_NEAR(double(zr::KvStore("velmoqt/10001-55-alice/10001.dns.store").GetRootUInt64("zrinfo-ttl", 0)),
                double(zr::NowSeconds() + 86400), 60);
}

TEST_F(DiscoveryE2e, RedirectServersAreLookedUpOnceAndMissingNamesAgain)
{
    // A null entry makes the server answer without a redirect for this name.
    Configure(R"({"redirects":{"missing":null}})");
    zr::DnsMgr manager;
    const auto redirects = manager.GetRedirectCache();
    const auto found = redirects->GetRedirectServer("statisc");
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.info->port, Port());
    EXPECT_EQ(found.info->kind, "statisc");
    EXPECT_TRUE(redirects->GetRedirectServer("statisc").found);
    EXPECT_FALSE(redirects->GetRedirectServer("missing").found);
    EXPECT_FALSE(redirects->GetRedirectServer("missing").found);
    // One request for statisc, whose second lookup is served from memory, plus two for missing,
    // because a failed lookup is not remembered.
    EXPECT_EQ(Requests("/v3/api/zrdns/dns.redirect").size(), 3);
}

TEST_F(DiscoveryE2e, TheInnerHostIsPreferredAndTheOuterOneTakesOverWhenItIsDown)
{
    const std::string file = "velmoqt/cloud.dns.store";
    const int32_t port = Port();
    struct Case {
        const char* name;
        const char* down;
        int32_t result;
        const char* current;
        int innerProbes;
        int outerProbes;
    };
    // The result code and the current host are checked separately, because kDnsSwitchUnchanged
    // comes back both when the inner host is chosen and when the outer one takes over.
    const Case cases[] = {
        {"both answer", "[]", zr::kDnsSwitchUnchanged, "localhost", 1, 0},
        {"inner down", R"(["localhost"])", zr::kDnsSwitchUnchanged, "127.0.0.1", 2, 1},
        // Setting the address emptied the current host, and no answer puts one in.
        {"both down", R"(["localhost","127.0.0.1"])", zr::kDnsSwitchNoHostAnswered, "", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(std::string(R"({"down_hosts":)") + c.down + "}");
        // The outer host comes before the inner one in the arguments, and localhost plays the
        // inner one. The address is set again for each case, so no case starts from the host
        // chosen in the case before.
        zr::SetCloudDnsAddress(file, "127.0.0.1", "localhost", port, 10001);
        // Drops what was recorded so far, so the counts below belong to the switch alone.
        ForgetRequests();
        EXPECT_EQ(zr::SwitchDnsAddressIfNeed(), c.result);
        EXPECT_EQ(zr::CloudDnsAddress::Instance().CurrentHost(), c.current);
        const auto probes = Hosts(Requests("/v3/api/zrdns/dns.list"));
        EXPECT_EQ(std::count(probes.begin(), probes.end(), "localhost"), c.innerProbes);
        EXPECT_EQ(std::count(probes.begin(), probes.end(), "127.0.0.1"), c.outerProbes);
        for (const auto& request : Requests("/v3/api/zrdns/dns.list")) {
            // Probes carry the number 0 although the address was set with 10001, so a probe can be
            // told from a discovery query by this value.
            EXPECT_EQ(request.toObject().value("query").toObject().value("buin").toString(), "0");
        }
    }

    // Discovery queries go to the host chosen, with the cloud address's enterprise number.
    Configure(R"({"down_hosts":[]})");
    zr::SetCloudDnsAddress(file, "127.0.0.1", "localhost", port, 7);
    ForgetRequests();
    // The cache is built with the number 0, so the 7 seen in the query can only come from the
    // cloud address set above.
    auto cache = std::make_shared<BuinDnsCache>(0, 55, "alice");
    ASSERT_TRUE(cache->GetDnsServerArray().ok);
    const QJsonArray queries = Requests("/v3/api/zrdns/dns.list");
    // A single request means that the query itself went straight to the inner host, with no
    // separate probe before it.
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].toObject().value("host").toString(), "localhost");
    EXPECT_EQ(queries[0].toObject().value("query").toObject().value("buin").toString(), "7");
}

TEST_F(DiscoveryE2e, EnterpriseServerListsAreVerifiedAndDeciphered)
{
    // Two of the four entries are malformed: one has text as its buin, the other has its port as a
    // string. They are left out without failing the list, so the entry with buin 3 moves up to
    // index 1.
    Configure(R"({"qr_keys":{"k1":[{"buin":10001,"name":"Corp 公司","addr":"im.corp","port":443},
        {"buin":"x","name":"n","addr":"a","port":1},{"buin":2,"name":"n","addr":"a","port":"443"},
        {"buin":3,"name":"Third","addr":"im.third","port":8443}]}})");
    zr::DnsMgr manager;
    const auto list = manager.GetEnterpriseServerList("k1");
    EXPECT_EQ(list.result, 0);
    ASSERT_EQ(list.servers.size(), 2u);
    EXPECT_EQ(list.servers[0].name, "Corp 公司");
    EXPECT_EQ(list.servers[0].addr, "im.corp");
    EXPECT_EQ(list.servers[1].buin, 3);
    EXPECT_EQ(list.servers[1].port, 8443);
    const QJsonObject query = Requests("/v3/api/zrdns/qrcode.srvinfo.query")[0].toObject().value("query").toObject();
    EXPECT_EQ(query.value("key").toString(), "k1");
    EXPECT_EQ(query.value("nonce").toString().size(), 6);

    const auto unknown = manager.GetEnterpriseServerList("nope");
    // A refusal by the server keeps the server's own result and message. The negative results
    // below are set on the client's side: -2 for a reply that cannot be verified, -1 when the
    // server does not answer.
    EXPECT_EQ(unknown.result, 3);
    EXPECT_EQ(unknown.errmsg, "unknown key");
    EXPECT_TRUE(unknown.servers.empty());

    Configure(R"({"qr_bad_signature":true})");
    EXPECT_EQ(manager.GetEnterpriseServerList("k1").result, -2);
    EXPECT_TRUE(m_platformObject->log->Contains("Failed to decrypt enterprise servers."));

    Configure(R"({"down_hosts":["127.0.0.1"]})");
    EXPECT_EQ(manager.GetEnterpriseServerList("k1").result, -1);
}

TEST_F(DiscoveryE2e, MobileAccountListsKeepSixtyFourBitGids)
{
    // Each number scripts one shape of reply: enterprises with accounts, a bare buin, an error
    // with a message and an error without one.
    Configure(R"({"mobiles":{
        "13800000000":{"result":5,"enterprises":[{"buin":10001,"entName":"Corp","accounts":[
            {"gid":55,"account":"alice","username":"Alice"},
            {"gid":8589934592,"account":"big","username":"Big"},
            {"gid":"x","account":"bad","username":"Bad"}]},
            {"buin":"bad","entName":"Skipped","accounts":[]}]},
        "13900000000":{"result":0,"buin":20002,"errmsg":"ignored"},
        "13700000000":{"result":7,"errmsg":"locked"},
        "13600000000":{"result":7}}})");
    zr::DnsMgr manager;
    const auto many = manager.GetMoileEnterpriseList("13800000000");
    // A nonzero result does not discard the list that came with it. Of the three accounts the one
    // with a text gid is dropped, and so is the enterprise whose buin is not a number.
    EXPECT_EQ(many.result, 5);
    ASSERT_EQ(many.accounts.size(), 2u);
    EXPECT_EQ(many.accounts[0].account, "alice");
    EXPECT_EQ(many.accounts[0].entName, "Corp");
    // The value is 2 to the power of 33; cut to 32 bits it would become 0.
    EXPECT_EQ(many.accounts[1].gid, 8589934592LL);

    const auto one = manager.GetMoileEnterpriseList("13900000000");
    EXPECT_EQ(one.result, 0);
    EXPECT_EQ(one.errmsg, "");
    // A reply with only a buin still gives one account, with gid 0 because none was sent. The
    // message is cleared since the result is 0.
    ASSERT_EQ(one.accounts.size(), 1u);
    EXPECT_EQ(one.accounts[0].buin, 20002);
    EXPECT_EQ(one.accounts[0].gid, 0);

    const auto locked = manager.GetMoileEnterpriseList("13700000000");
    EXPECT_EQ(locked.result, 7);
    EXPECT_EQ(locked.errmsg, "locked");
    // The same result of 7 without a message or a list is taken for a malformed reply and becomes
    // -2.
    EXPECT_EQ(manager.GetMoileEnterpriseList("13600000000").result, -2);
}

TEST_F(DiscoveryE2e, AsyncPostsAnswerOnTheMainLoop)
{
    auto cache = Cache();
    std::shared_ptr<zr::HttpRespImpl> answer;
    QThread* answeredOn = nullptr;
    // The callback stores through references to the locals above, so the test has to wait for it
    // before it looks at them.
    zr::AsyncHttpPost(cache, "/v3/api/zrinfo/logout",
                      zr::BuildRequestEnvelope(R"({"reloginKey":"k"})", "test-http-token", "r", 1),
                      [&](std::shared_ptr<zr::HttpRespImpl> response) {
                          answer = std::move(response);
                          answeredOn = QThread::currentThread();
                      });
    // qWaitFor keeps processing events while it waits. The answer is delivered through the main
    // loop, so a plain blocking wait here would keep it from arriving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer != nullptr; }, 20000));
    EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(answer->IsStatusOk()) << answer->Body();

    zr::AsyncHttpPost(cache, "/v3/api/zrinfo/logout", "{}", nullptr);
    // The log is read with no wait in between, so a missing callback has to be reported before
    // AsyncHttpPost returns.
    EXPECT_TRUE(m_platformObject->log->Contains("async http post without a callback"));
}

} // namespace
