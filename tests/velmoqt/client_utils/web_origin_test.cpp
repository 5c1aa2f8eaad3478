#include "web_origin.h"

#include <gtest/gtest.h>

namespace {

using ClientUtils::OriginOf;
using ClientUtils::OriginOfEntry;
using ClientUtils::SameOrigin;
using ClientUtils::WebOrigin;

struct OriginCase {
    const char* name;
    const char* url;
    bool same; // as "https://im.example.test:8443/app"
};

TEST(WebOrigin, OneRuleForSchemeHostAndPort)
{
    const QUrl enterprise(QStringLiteral("https://im.example.test:8443/app"));
    const std::vector<OriginCase> cases = {
        {"another path and query", "https://im.example.test:8443/other?x=1#f", true},
        {"another port", "https://im.example.test:8444/app", false},
        {"the default port", "https://im.example.test/app", false},
        {"another scheme", "http://im.example.test:8443/app", false},
        {"upper case", "HTTPS://IM.Example.TEST:8443/app", true},
        {"a trailing dot", "https://im.example.test.:8443/app", true},
        {"user info", "https://user:pass@im.example.test:8443/app", false},
        {"user name only", "https://im.example.test@im.example.test:8443/app", false},
        {"a longer name", "https://im.example.test.evil.example:8443/app", false},
        {"a name ending like it", "https://evilim.example.test:8443/app", false},
        {"an IP address for the name", "https://127.0.0.1:8443/app", false},
        {"no host", "https:///app", false},
        {"a local file", "file:///im.example.test/app", false},
        {"a resource", "qrc:/im.example.test/app", false},
    };
    for (const OriginCase& c : cases) {
        EXPECT_EQ(SameOrigin(QUrl(QString::fromUtf8(c.url)), enterprise), c.same) << c.name;
        EXPECT_EQ(SameOrigin(enterprise, QUrl(QString::fromUtf8(c.url))), c.same) << c.name << " (turned round)";
    }
}

TEST(WebOrigin, NormalisedForms)
{
    struct Form {
        const char* name;
        const char* a;
        const char* b;
        bool same;
    };
    const std::vector<Form> forms = {
        {"the default https port written out", "https://host.example/", "https://host.example:443/", true},
        {"the default http port written out", "http://host.example/", "http://host.example:80/", true},
        {"https on port 80", "https://host.example:80/", "http://host.example/", false},
        {"punycode and its Unicode name", "https://xn--bcher-kva.example/", "https://BÜCHER.example/", true},
        {"IPv4 in short form", "https://127.1:9/", "https://127.0.0.1:9/", true},
        {"IPv6 written two ways", "https://[0:0::1]/", "https://[::1]:443/", true},
        {"IP against the name localhost", "https://localhost/", "https://127.0.0.1/", false},
        {"wss and https", "wss://host.example/", "https://host.example/", false},
        {"two addresses without origin", "about:blank", "about:blank", false},
    };
    for (const Form& f : forms) {
        EXPECT_EQ(SameOrigin(QUrl(QString::fromUtf8(f.a)), QUrl(QString::fromUtf8(f.b))), f.same) << f.name;
    }
}

TEST(WebOrigin, ShownAndConfiguredForms)
{
    EXPECT_EQ(OriginOf(QUrl(QStringLiteral("HTTPS://Host.Example.:8443/x?token=1"))).ToString(),
              QStringLiteral("https://host.example:8443"));
    EXPECT_EQ(OriginOf(QUrl(QStringLiteral("https://host.example:443/x"))).ToString(), QStringLiteral("https://host.example"));
    EXPECT_EQ(OriginOf(QUrl(QStringLiteral("https://[::1]:8443/"))).ToString(), QStringLiteral("https://[::1]:8443"));
    EXPECT_TRUE(OriginOf(QUrl(QStringLiteral("https://u:p@host.example/"))).ToString().isEmpty());

    const WebOrigin bare = OriginOfEntry(QStringLiteral(" Apps.Acme.Example "));
    EXPECT_EQ(bare.ToString(), QStringLiteral("https://apps.acme.example"));
    EXPECT_EQ(OriginOfEntry(QStringLiteral("apps.acme.example:8443")).ToString(), QStringLiteral("https://apps.acme.example:8443"));
    EXPECT_EQ(OriginOfEntry(QStringLiteral("http://apps.acme.example")).ToString(), QStringLiteral("http://apps.acme.example"));
    EXPECT_FALSE(OriginOfEntry(QStringLiteral("a b")).IsValid());
    EXPECT_FALSE(OriginOfEntry(QString()).IsValid());
    EXPECT_TRUE(ClientUtils::IsOriginIn(QUrl(QStringLiteral("https://apps.acme.example/x")), {bare}));
    EXPECT_FALSE(ClientUtils::IsOriginIn(QUrl(QStringLiteral("https://apps.acme.example:8443/x")), {bare}));
}

} // namespace
