/*
 * Checks how REST paths become server addresses: splitting a kind out of a path, validating
 * discovery replies, expiring cached lists, picking a discovery host, and feeding HTTP outcomes
 * back into the cache. The fixture stores everything in a temporary folder and points discovery at
 * a closed port, so a cache miss ends as a quick failure instead of a real lookup. Cache time
 * comes from m_now, which tests move by hand instead of sleeping. The cloud address and the
 * plain-http switch are process-wide, so they are put back around each test.
 */
#include "core/crypto_util.h"
#include "core/http_resp.h"
#include "core/http_url.h"
#include "core/kv_store.h"
#include "model/buin_dns_cache.h"
#include "model/cloud_dns_address.h"
#include "model/dns_mgr.h"
#include "model/service_config.h"
#include "model/url_resolver.h"
#include "fake_dns_cache.h"
#include "model_test_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

using zr::BuinDnsCache;
using zr::DnsSvrInfoPtr;

// Builds the record without checking it, so tests can also make invalid entries such as port 0 or
// an empty proto.
DnsSvrInfoPtr Server(const std::string& kind, const std::string& host, int32_t port, const std::string& proto = "https")
{
    auto info = std::make_shared<zr::DnsSvrInfo>();
    *info = {kind, host, port, proto};
    return info;
}

// Keeps the list's order and ignores its ok flag, so a test that cares about a miss has to check
// ok itself.
std::vector<std::string> Hosts(const zr::DnsServerList& list)
{
    std::vector<std::string> hosts;
    for (const auto& server : list.servers) {
        hosts.push_back(server->host);
    }
    return hosts;
}

class DnsTest : public ::testing::Test {
protected:
    DnsTest() : m_platform(std::make_shared<zr::test::ModelTestPlatform>(m_dir.path().toStdString()))
    {
        // A closed local port: a lookup that reaches the network fails at once.
        zr::ServiceConfig::SetDiscovery("127.0.0.1", 1);
        // The address is shared by the whole process, so one left by an earlier test would change
        // which host and buin this test sees.
        zr::CloudDnsAddress::Instance().Set({});
    }
    // Cleanup sits in the destructor so that it also runs after a failed ASSERT. If plain http
    // stayed allowed, the check that an http server is refused would fail in a later run within
    // the same process.
    ~DnsTest() override
    {
        zr::CloudDnsAddress::Instance().Set({});
        zr::ServiceConfig::SetAllowPlainHttp(false);
    }

    // The clock lambda holds this and reads m_now at call time, so moving m_now affects caches
    // that already exist. The returned cache must therefore not be used after the fixture is gone.
    std::shared_ptr<BuinDnsCache> Cache(uint32_t buin = 10001, int64_t gid = 55, const std::string& account = "alice")
    {
        return std::make_shared<BuinDnsCache>(buin, gid, account, [this] { return m_now; });
    }
    std::string Root() const { return m_dir.path().toStdString() + "/velmoqt/"; }

    // Must stay declared before m_platform, whose initializer reads m_dir.path(). Members are
    // built in declaration order.
    QTemporaryDir m_dir;
    zr::test::ScopedModelPlatform m_platform;
    int64_t m_now = 1700000000;
};

// The prefix matches in any case, and a kind counts only when a slash and more path follow it:
// "/v3/api/zrinfo/logout" gives zrinfo, while "/v3/api/zrinfo" gives nothing.
TEST_F(DnsTest, ServerKindIsTheFirstSegmentAfterTheRestPrefix)
{
    const struct {
        const char* uri;
        bool ok;
        const char* kind;
    } cases[] = {
        {"/v3/api/zrinfo/logout", true, "zrinfo"},
        {"/V3/API/zrinfo/logout", true, "zrinfo"},
        {"/v3/api/zrmsg/client.message.send?vm_random_sequence=1", true, "zrmsg"},
        {"/v3/api/zrinfo", false, ""},
        {"/v3/api/", false, ""},
        {"/v4/api/zrinfo/logout", false, ""},
        {"zrinfo/logout", false, ""},
    };
    for (const auto& c : cases) {
        std::string kind;
        EXPECT_EQ(zr::_GetServerKindFromUri(c.uri, kind), c.ok) << c.uri;
        // On failure the content of kind is not part of the contract, so only the return value is
        // compared.
        if (c.ok) {
            EXPECT_EQ(kind, c.kind) << c.uri;
        }
    }
}

TEST_F(DnsTest, RepliesAreCheckedAndNodesWithoutProtoMeanHttps)
{
    const auto parse = [](const char* text) {
        rapidjson::Document doc;
        doc.Parse(text);
        return doc;
    };
    EXPECT_TRUE(zr::_IsDnsReplyOk(parse(R"({"result":0,"nodes":[{}]})")));
    // The result has to be the number 0, not the string "0", and nodes has to be a non-empty
    // array. Unparseable text and a top-level array must be refused too, without being read as an
    // object.
    for (const char* bad : {R"({"result":3,"nodes":[{}]})", R"({"result":"0","nodes":[{}]})", R"({"result":0,"nodes":[]})",
                            R"({"result":0})", R"({"nodes":[{}]})", "not json", "[]"}) {
        EXPECT_FALSE(zr::_IsDnsReplyOk(parse(bad))) << bad;
    }
    // Only a and b survive. The others fail on a string port, port 0, an empty host, a port above
    // 65535, a numeric host and a numeric proto. One bad node does not discard the rest of the
    // array.
    const auto reply = parse(R"({"nodes":[
        {"host":"a","port":443},
        {"host":"b","port":8443,"proto":"http"},
        {"host":"c","port":"443"},
        {"host":"d","port":0},
        {"host":"","port":1},
        {"host":"e","port":70000},
        {"host":7,"port":1},
        {"host":"f","port":1,"proto":5}]})");
    const auto servers = zr::_ParseDnsSvrInfoArray(reply["nodes"], "zrinfo", true);
    // Fatal on purpose, since the lines below index into the vector.
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0]->proto, "https");
    EXPECT_EQ(servers[0]->kind, "zrinfo");
    EXPECT_EQ(servers[1]->proto, "http");
    // With false as the last argument, the http announced by node b is not taken over and the
    // server counts as https.
    EXPECT_EQ(zr::_ParseDnsSvrInfoArray(reply["nodes"], "dns", false)[1]->proto, "https");
}

TEST_F(DnsTest, AStoredKindLivesTenMinutesADayWhenUsedAndAMinuteWhenExpired)
{
    auto cache = Cache();
    const int64_t start = m_now;
    cache->SetServerArray("zrinfo", {Server("zrinfo", "h1", 443)});
    // The limit is inclusive: a list stored at second 0 is still served at 600 and missed at 601.
    m_now = start + 600;
    EXPECT_TRUE(cache->GetServerArray("zrinfo").ok);
    m_now = start + 601;
    EXPECT_FALSE(cache->GetServerArray("zrinfo").ok);

    cache->SetServerArray("zrmsg", {Server("zrmsg", "h2", 443)});
    // The ten seconds show where the day starts. It runs from the SetTtl call, so the list is
    // still served 86410 seconds after it was stored. Counted from storing, it would have ended
    // ten seconds earlier.
    m_now += 10;
    cache->SetTtl("zrmsg", BuinDnsCache::kInUseTtlSec);
    m_now += 86400;
    EXPECT_TRUE(cache->GetServerArray("zrmsg").ok);
    m_now += 1;
    EXPECT_FALSE(cache->GetServerArray("zrmsg").ok);

    const int64_t stored = m_now;
    cache->SetServerArray("zrfile", {Server("zrfile", "h3", 443)});
    // Here the minute counts from storing, not from the Expire call. Expire comes at second 30,
    // yet the list is served at 60 and gone at 61, where a count from the call would have lasted
    // until 90.
    m_now = stored + 30;
    cache->Expire("zrfile");
    m_now = stored + 60;
    EXPECT_TRUE(cache->GetServerArray("zrfile").ok);
    m_now = stored + 61;
    EXPECT_FALSE(cache->GetServerArray("zrfile").ok);
    EXPECT_FALSE(cache->GetServerArray("never-stored").ok);
}

TEST_F(DnsTest, DnsServersAreServedOnlyWhileTheirExpiryIsSet)
{
    auto cache = Cache();
    cache->SetServerArray("dns", {Server("dns", "dns1", 443)});
    EXPECT_EQ(Hosts(cache->GetDnsServerArray()), std::vector<std::string>{"dns1"});
    // The clock does not move here, so the "dns" kind is dropped at once, unlike the other kinds,
    // which stay usable for up to a minute after being stored.
    cache->Expire("dns");
    // A miss asks the discovery service, which is not reachable here.
    EXPECT_FALSE(cache->GetDnsServerArray().ok);
    // The log line proves that the miss really led to a lookup attempt and not just to an empty
    // answer.
    EXPECT_TRUE(m_platform->log->Contains("get dns server from cloud failed, http error"));
}

TEST_F(DnsTest, ListsAreReadUpToTheirSizeAndInvalidEntriesAreDropped)
{
    auto cache = Cache();
    cache->SetServerArray("zrinfo", {Server("zrinfo", "a", 1), Server("zrinfo", "b", 2), Server("zrinfo", "c", 3),
                                     Server("zrinfo", "d", 4), Server("zrinfo", "e", 5)});
    // A shorter list overwrites entries 0 to 2 only. Entries 3 and 4 stay in the file, so a reader
    // must stop at the stored size or d and e would come back.
    cache->SetServerArray("zrinfo", {Server("zrinfo", "x", 1), Server("zrinfo", "y", 2), Server("zrinfo", "z", 3)});
    EXPECT_EQ(Hosts(cache->GetServerArray("zrinfo")), (std::vector<std::string>{"x", "y", "z"}));
    // The file is opened separately below, so pending writes have to be finished first.
    m_platform->WaitForStoreWrites();
    zr::KvStore file("velmoqt/10001-55-alice/10001.dns.store");
    EXPECT_EQ(file.GetString("zrinfo-4", "host", ""), "e");

    // Invalid entries are skipped one by one. A list is a miss only when nothing valid remains, as
    // with the single server without a proto below.
    cache->SetServerArray("zrmsg", {Server("zrmsg", "bad", 0), Server("zrmsg", "good", 443)});
    EXPECT_EQ(Hosts(cache->GetServerArray("zrmsg")), std::vector<std::string>{"good"});
    cache->SetServerArray("zrfile", {Server("zrfile", "noproto", 443, "")});
    EXPECT_FALSE(cache->GetServerArray("zrfile").ok);
}

TEST_F(DnsTest, TheCacheFileIsNamedAfterTheGivenBuinAndQueriesUseTheCloudBuin)
{
    // The last field, 7, is the cloud buin. A cache made for buin 0 or 1 reports 7 instead, while
    // 10001 keeps its own.
    zr::CloudDnsAddress::Instance().Set({"", "", 0, 7});
    EXPECT_EQ(Cache(0, 55, "alice")->GetBuin(), 7u);
    EXPECT_EQ(Cache(1, 55, "alice")->GetBuin(), 7u);
    EXPECT_EQ(Cache(10001, 55, "alice")->GetBuin(), 10001u);
    // The path uses the buin as given, so 0 stays 0 here although GetBuin reports 7. The account
    // folder is used only with a non-zero gid and a usable account name. Otherwise the file sits
    // directly in the root, which also keeps "../x" from leading out of the folder.
    EXPECT_EQ(BuinDnsCache::StorePath(0, 55, "alice"), "/velmoqt/0-55-alice/0.dns.store");
    EXPECT_EQ(BuinDnsCache::StorePath(10001, 0, "alice"), "/velmoqt/10001.dns.store");
    EXPECT_EQ(BuinDnsCache::StorePath(10001, 55, ""), "/velmoqt/10001.dns.store");
    EXPECT_EQ(BuinDnsCache::StorePath(10001, 55, "../x"), "/velmoqt/10001.dns.store");
    // The buin is printed as unsigned, and a negative gid is accepted, which is where the double
    // dash comes from.
    EXPECT_EQ(BuinDnsCache::StorePath(4294967295u, -3, "a"), "/velmoqt/4294967295--3-a/4294967295.dns.store");
}

TEST_F(DnsTest, TheManagerKeepsOneCachePerGidAndDeletesOnlyLooseCacheFiles)
{
    zr::DnsMgr manager;
    // Holding this pointer keeps the first cache alive after ClearCache. A new cache therefore
    // cannot land on the same address and make the inequality below fail by chance.
    const auto first = manager.GetBuinDnsCache(10001, 55, "alice");
    // The gid alone is the key: a different buin and account with gid 55 still get the cache
    // created for 10001 and alice.
    EXPECT_EQ(manager.GetBuinDnsCache(20002, 55, "bob"), first);
    EXPECT_NE(manager.GetBuinDnsCache(10001, 56, "alice"), first);
    manager.ClearCache();
    EXPECT_NE(manager.GetBuinDnsCache(10001, 55, "alice"), first);

    QDir().mkpath(QString::fromStdString(Root() + "10001-55-alice"));
    for (const char* name : {"cloud.dns.store", "10001.dns.store", "tmp.dns.store", "other.store",
                             "10001-55-alice/10001.dns.store"}) {
        // Opening for writing creates an empty file, and the QFile closes it at the end of each
        // pass, before the cleanup runs.
        QFile file(QString::fromStdString(Root() + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
    }
    // Removes files ending in .dns.store from the root itself, sparing cloud.dns.store, and does
    // not go into the account folders.
    zr::DnsMgr::ClearDnsCacheStoreFile();
    std::set<std::string> left;
    for (const char* name : {"cloud.dns.store", "10001.dns.store", "tmp.dns.store", "other.store",
                             "10001-55-alice/10001.dns.store"}) {
        if (QFile::exists(QString::fromStdString(Root() + name))) {
            left.insert(name);
        }
    }
    EXPECT_EQ(left, (std::set<std::string>{"cloud.dns.store", "other.store", "10001-55-alice/10001.dns.store"}));
}

TEST_F(DnsTest, ResolvesRestPathsToHttpsServersAndFeedsOutcomesBack)
{
    auto cache = std::make_shared<zr::test::FakeDnsCache>();
    // The proto is compared without regard to case, and the URL is built with a lowercase scheme.
    cache->Serve("zrinfo", "info.example", 8443, "HTTPS");
    cache->Serve("zrmsg", "msg.example", 443, "http");
    zr::UrlResolver resolver(cache);

    // A complete URL passes through unchanged and has no kind, so no cached server is involved.
    for (const char* complete : {"https://x.example/a", "http://x.example/a"}) {
        const auto resolution = resolver.ResolveUrl(complete);
        EXPECT_TRUE(resolution.ok);
        EXPECT_EQ(resolution.url, complete);
        EXPECT_EQ(resolution.kind, "");
    }
    auto resolution = resolver.ResolveUrl("/v3/api/zrinfo/logout");
    EXPECT_TRUE(resolution.ok);
    EXPECT_EQ(resolution.kind, "zrinfo");
    EXPECT_EQ(resolution.url, "https://info.example:8443/v3/api/zrinfo/logout");
    EXPECT_TRUE(resolver.ResolveUrl("/V3/API/zrinfo/logout").ok);
    EXPECT_FALSE(resolver.ResolveUrl("/v3/api/zrinfo").ok);
    // Unlike the REST prefix, the scheme of a complete URL is matched case-sensitively, so this is
    // neither a known scheme nor a REST path.
    EXPECT_FALSE(resolver.ResolveUrl("HTTPS://x.example/a").ok);

    // A server announced as plain http never carries a REST body, unless the deployment allows it.
    EXPECT_FALSE(resolver.ResolveUrl("/v3/api/zrmsg/send").ok);
    EXPECT_TRUE(m_platform->log->Contains("server is NOT https, kind:zrmsg"));
    zr::ServiceConfig::SetAllowPlainHttp(true);
    EXPECT_EQ(resolver.ResolveUrl("/v3/api/zrmsg/send").url, "http://msg.example/v3/api/zrmsg/send");

    // Hands the resolver a finished response with a chosen transport result and HTTP status, as if
    // a request for zrinfo had just ended.
    const auto report = [&](int32_t resultCode, int32_t httpCode) {
        auto response = std::make_shared<zr::HttpRespImpl>();
        response->SetResultCode(resultCode);
        response->SetHttpCode(httpCode);
        resolver.OnHttpResult(response, "zrinfo");
    };
    // A transfer that worked with status 200 or 302 extends the kind to a day. A 404, a 500 or a
    // non-zero result code expires it, so a failing server is soon looked up again.
    report(0, 200);
    report(0, 302);
    report(0, 404);
    report(0, 500);
    report(7, 0);
    EXPECT_EQ(cache->Events(), (std::vector<std::string>{"ttl zrinfo 86400", "ttl zrinfo 86400", "expire zrinfo",
                                                         "expire zrinfo", "expire zrinfo"}));
}

TEST_F(DnsTest, SignaturesAreTheSha1OfTheSortedJoinedStrings)
{
    // The strings are sorted and joined without a separator: xyz, b, a, c become a, b, c, xyz and
    // then "abcxyz". The order in which the caller passes them does not matter.
    const std::string joined = "abcxyz";
    const std::string signature = zr::HexEncode(zr::Sha1(joined.data(), joined.size()));
    EXPECT_TRUE(zr::_VerifyDnsSignature({"xyz", "b", "a", "c"}, signature));
    EXPECT_FALSE(zr::_VerifyDnsSignature({"xyz", "b", "a", "c", "d"}, signature));
    // Dropping one hex digit must fail, so a partial match of the signature is not enough.
    EXPECT_FALSE(zr::_VerifyDnsSignature({"xyz", "b", "a", "c"}, signature.substr(1)));
}

// The range from 'A' to '}' holds 61 characters, so six of them give about 5.2e10 values. With
// evenly spread nonces, a repeat among 200 is a chance of well under one in a million.
TEST_F(DnsTest, NoncesAreSixCharactersFromAToBraceAndDoNotRepeat)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string nonce = zr::_MakeDnsNonce();
        ASSERT_EQ(nonce.size(), 6u);
        for (const char c : nonce) {
            EXPECT_TRUE(c >= 'A' && c <= '}') << nonce;
        }
        seen.insert(nonce);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST_F(DnsTest, ASingleConfiguredHostIsChosenWithoutProbing)
{
    const std::string file = "velmoqt/cloud.dns.store";
    zr::SetCloudDnsAddress(file, "outer.example", "", 8443, 7);
    EXPECT_EQ(zr::CloudDnsAddress::Instance().CurrentHost(), "outer.example");
    // With a single host, SetCloudDnsAddress has already made it current, so there is nothing to
    // switch.
    EXPECT_EQ(zr::SwitchDnsAddressIfNeed(), zr::kDnsSwitchUnchanged);
    // Setting the address again drops the current choice even though the values are the same. The
    // next call therefore reports a change, and the one after it does not.
    zr::CloudDnsAddress::Instance().Set({"outer.example", "", 8443, 7});
    EXPECT_EQ(zr::SwitchDnsAddressIfNeed(), zr::kDnsSwitchChanged);
    EXPECT_EQ(zr::SwitchDnsAddressIfNeed(), zr::kDnsSwitchUnchanged);

    std::string outer;
    std::string inner;
    int32_t port = 0;
    int32_t buin = 0;
    m_platform->WaitForStoreWrites();
    zr::GetCloudDnsAddressFromFile(file, outer, inner, port, buin);
    EXPECT_EQ(outer, "outer.example");
    EXPECT_EQ(inner, "");
    EXPECT_EQ(port, 8443);
    EXPECT_EQ(buin, 7);

    // Storing two empty hosts clears the current host as well, and switching then reports that
    // none is configured.
    zr::SetCloudDnsAddress(file, "", "", 0, 0);
    EXPECT_EQ(zr::CloudDnsAddress::Instance().CurrentHost(), "");
    EXPECT_EQ(zr::SwitchDnsAddressIfNeed(), zr::kDnsSwitchNoHostConfigured);

    // The values in memory differ from the file on purpose. Reading a missing file must overwrite
    // the outputs with empty strings and zeros, neither keeping the old values nor falling back to
    // memory.
    zr::CloudDnsAddress::Instance().Set({"o", "i", 1, 2});
    zr::GetCloudDnsAddressFromFile("velmoqt/missing.store", outer, inner, port, buin);
    EXPECT_EQ(outer + inner, "");
    EXPECT_EQ(port + buin, 0);
    zr::GetCloudDnsAddressFromCache(outer, inner, port, buin);
    EXPECT_EQ(outer + "|" + inner, "o|i");
}

// Port 0 and port 443 are both left out. Parameters come out in name order, and the brace that a
// nonce may contain has to be percent-encoded.
TEST_F(DnsTest, DiscoveryUrlsAreHttpsAndLeaveDefaultPortsOut)
{
    EXPECT_EQ(zr::_MakeDnsUrl("h", 0, "/p", {{"buin", "0"}})->Build(), "https://h/p?buin=0");
    EXPECT_EQ(zr::_MakeDnsUrl("h", 443, "/p", {})->Build(), "https://h/p");
    EXPECT_EQ(zr::_MakeDnsUrl("h", 8443, "/p", {{"nonce", "A}"}, {"key", "k"}})->Build(),
              "https://h:8443/p?key=k&nonce=A%7D");
}

} // namespace
