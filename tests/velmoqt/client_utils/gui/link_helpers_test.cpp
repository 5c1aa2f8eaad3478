#include "client_utils/gui/link_helpers.h"

#include "gui_test_support.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

struct SplitCase {
    const char* text;
    std::vector<std::pair<const char*, bool>> pieces;
};

TEST(SplitLinks, CutsTextIntoOrdinaryAndLinkPieces)
{
    const SplitCase cases[] = {
        {"no dot at all", {{"no dot at all", false}}},
        {R"(\\server\share)", {{R"(\\server\share)", false}}}, // a network path without a dot stays text
        {"www.example.com", {{"www.example.com", true}}},
        {"http://a.com https://b.org", {{"http://a.com", true}, {" ", false}, {"https://b.org", true}}},
        {"see example.foo now", {{"see example.foo now", false}}}, // "foo" is no known top-level domain
        {"visit http://host.local:8080/path?q=1&x=2 today",
            {{"visit ", false}, {"http://host.local:8080/path?q=1&x=2", true}, {" today", false}}},
        {"ping 192.168.1.20 now", {{"ping ", false}, {"192.168.1.20", true}, {" now", false}}},
        {R"(open \\fs.corp\share\a.txt please)",
            {{"open ", false}, {R"(\\fs.corp\share\a.txt)", true}, {" please", false}}},
        {"ends with example.com.", {{"ends with ", false}, {"example.com", true}, {".", false}}},
        {"ftp://files.example.net/pub", {{"ftp://files.example.net/pub", true}}},
        {"3.14 is not a link", {{"3.14 is not a link", false}}},
        {"中文example.cn中文", {{"中文", false}, {"example.cn", true}, {"中文", false}}},
    };
    for (const SplitCase& c : cases) {
        LinkPieces pieces;
        SplitLinks(QString::fromUtf8(c.text), pieces);
        LinkPieces expected;
        for (const auto& [text, isLink] : c.pieces) {
            expected.emplace_back(QString::fromUtf8(text), isLink);
        }
        EXPECT_EQ(pieces, expected) << c.text;
    }
}

TEST(SplitLinks, AppendsWithoutClearing)
{
    LinkPieces pieces{{QStringLiteral("before"), false}};
    SplitLinks(QStringLiteral("a.com"), pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces.back(), std::make_pair(QStringLiteral("a.com"), true));
}

TEST(MessageLinks, OnlyWebMailAndOwnAddressesOpenFromOthers)
{
    const struct {
        const char* target;
        bool fromOthers;
        bool fromSelf;
    } cases[] = {
        {"http://example.com/a", true, true},
        {"https://example.com", true, true},
        {"HTTPS://EXAMPLE.COM", true, true},
        {"mailto:bob@example.com", true, true},
        {"zurizov://opensess?account=bob", true, true},
        {"ftp://example.com/file", false, false},
        {"file:///etc/passwd", false, true},
        {"/home/u/report.txt", false, true},
        {"file://host/share/a.txt", false, false},
        {R"(\\host\share\a.txt)", false, false},
        {"//host/share/a.txt", false, false},
        {"smb://host/share", false, false},
        {"javascript:alert(1)", false, false},
        {"http://", false, false},
        {"relative/path.txt", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        const QString target = QString::fromUtf8(c.target);
        EXPECT_EQ(IsOpenableMessageLink(target, false), c.fromOthers) << c.target;
        EXPECT_EQ(IsOpenableMessageLink(target, true), c.fromSelf) << c.target;
    }
}

class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

TEST(MessageLinks, OpeningGoesThroughTheDesktopOnlyWhenAllowed)
{
    UrlRecorder recorder;
    for (const char* scheme : {"https", "file", "ftp"}) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "Open");
    }
    guitest::LogCapture log;
    EXPECT_TRUE(OpenMessageLink(QStringLiteral("https://example.com/x"), false));
    EXPECT_FALSE(OpenMessageLink(QStringLiteral("ftp://example.com/x"), false));
    EXPECT_FALSE(OpenMessageLink(QStringLiteral("/tmp/own.txt"), false));
    EXPECT_TRUE(OpenMessageLink(QStringLiteral("/tmp/own.txt"), true));
    for (const char* scheme : {"https", "file", "ftp"}) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/x")),
                                   QUrl::fromLocalFile(QStringLiteral("/tmp/own.txt"))}));
    EXPECT_TRUE(log.Has(zr::kLogWarning, "message link not opened: ftp://example.com/x"));
}

TEST(DesktopUrl, AFailureIsLogged)
{
    guitest::LogCapture log;
    // The offscreen platform offers no desktop services, so nothing outside the test is started.
    EXPECT_FALSE(OpenDesktopServicesUrl(QUrl(QStringLiteral("velmo-test-nohandler:abc"))));
    EXPECT_TRUE(log.Has(zr::kLogError, "open local file is error:velmo-test-nohandler:abc"));
}

TEST(AppOpenUrl, KeepsTheEncodedTextAsGiven)
{
    EXPECT_EQ(MakeAppOpenUrlPath(QStringLiteral("https%3A%2F%2Fa.com%2F%3Fx%3D1")),
        QStringLiteral("/v3/api/zrapp/openurl?redirect=https%3A%2F%2Fa.com%2F%3Fx%3D1"));
}

} // namespace

#include "link_helpers_test.moc"
