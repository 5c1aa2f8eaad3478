#include "client_utils/gui/link_helpers.h"
#include "client_utils/url_token.h"

#include "address_secrets.h"
#include "gui_test_support.h"

#include <QDesktopServices>
#include <QLabel>
#include <QWidget>
#include <QRegExp>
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

// The grammar as first written, one traditional expression searched from each position: the
// reference for what the scanner must find in ordinary text.
LinkPieces ReferenceSplit(const QString& text)
{
    static const QString kPattern = QStringLiteral(
        R"re((\\\\[^\[\s]+)|(((((http|ftp|https)://)?(((25[0-5]|2[0-4]\d|(([01]\d{2})|(\d?\d)))\.){3}(25[0-5]|2[0-4]\d|(([01]\d{2})|(\d?\d)))))|((http|ftp|https)://(([a-zA-Z0-9\-]+\.)+([a-zA-Z0-9\-]+)))|(([a-zA-Z0-9\-]+\.)+(aero|asia|biz|cat|com|coop|edu|gov|info|int|jobs|mil|mobi|museum|name|net|org|pro|tel|travel|ac|ad|ae|af|ag|ai|al|am|an|ao|aq|ar|as|at|au|aw|ax|az|ba|bb|bd|be|bf|bg|bh|bi|bj|bm|bn|bo|br|bs|bt|bv|bw|by|bz|ca|cc|cd|cf|cg|ch|ci|ck|cl|cm|cn|co|cr|cu|cv|cx|cy|cz|cz|de|dj|dk|dm|do|dz|ec|ee|eg|er|es|et|eu|fi|fj|fk|fm|fo|fr|ga|gb|gd|ge|gf|gg|gh|gi|gl|gm|gn|gp|gq|gr|gs|gt|gu|gw|gy|hk|hm|hn|hr|ht|hu|id|ie|il|im|in|io|iq|ir|is|it|je|jm|jo|jp|ke|kg|kh|ki|km|kn|kp|kr|vm|ky|kz|la|lb|lc|li|lk|lr|ls|lt|lu|lv|ly|ma|mc|md|me|mg|mh|mk|ml|mn|mn|mo|mp|mr|ms|mt|mu|mv|mw|mx|my|mz|na|nc|ne|nf|ng|ni|nl|no|np|nr|nu|nz|nom|pa|pe|pf|pg|ph|pk|pl|pm|pn|pr|ps|pt|pw|py|qa|re|ra|rs|ru|rw|sa|sb|sc|sd|se|sg|sh|si|sj|sj|sk|sl|sm|sn|so|sr|st|su|sv|sy|sz|tc|td|tf|tg|th|tj|tk|tl|tm|tn|to|tp|tr|tt|tv|tw|tz|ua|ug|uk|us|uy|uz|va|vc|ve|vg|vi|vn|vu|wf|ws|ye|yt|yu|za|zm|zw|arpa)(\.[a-zA-Z0-9\-]+)*))(:\d{1,5})?([/?][0-9a-zA-Z\-_.:/+%?\*&=#\(\)|;~!@$\^\\`\[\]]*)?($|(?=[^a-zA-Z0-9]))))re");
    LinkPieces pieces;
    if (!text.contains(QLatin1Char('.'))) {
        pieces.emplace_back(text, false);
        return pieces;
    }
    QRegExp pattern(kPattern, Qt::CaseSensitive, QRegExp::RegExp);
    int position = 0;
    for (;;) {
        const int index = pattern.indexIn(text, position);
        const int length = pattern.matchedLength();
        if (index < 0 || length <= 0) {
            break;
        }
        if (index > position) {
            pieces.emplace_back(text.mid(position, index - position), false);
        }
        pieces.emplace_back(text.mid(index, length), true);
        position = index + length;
    }
    if (position < text.size()) {
        pieces.emplace_back(text.mid(position), false);
    }
    return pieces;
}

TEST(SplitLinks, FindsWhatTheOriginalExpressionFinds)
{
    const char* texts[] = {
        "mail me at bob@example.com or see https://intranet.corp.example.org:8443/a/b?c=d#e, ok?",
        "1234.1.1.1 and 10.0.0.256 and 255.255.255.255:80/x and http://10.1.2.3/y",
        "a.com-foo.org then x.co-op.de and www.example.comx and example.community",
        "a..b.com, .c.net, d.e.f.g.uk. trailing www.example.com/path(1)[2]~!@$^ end",
        R"(\\srv\share\[x] \\ \\[a \\a.b\c open \\fs.corp\dir\file.txt)",
        "HTTP://UPPER.COM http://nodot ftp://f.example.io https://x.y http://a-b.c-d",
        "1.2.3.4.example.com 1.2.3.4.5 9.9.9.9999 0.0.0.0 01.02.03.004 v1.2.3",
        "中文example.cn中文 ＡＢ.com test.中文.com e.g. i.e. etc. 3.14 v2.0.1 a.b",
        "see file.txt and report.pdf, archive.tar.gz, index.html (www.go.jp).",
        "http://example.com:123456 http://example.com:12345x example.com:80/",
        "http://http://a.com https://ftp://b.org x-y.gov.uk/a\\b?c",
    };
    for (const char* utf8 : texts) {
        const QString text = QString::fromUtf8(utf8);
        LinkPieces pieces;
        SplitLinks(text, pieces);
        EXPECT_EQ(pieces, ReferenceSplit(text)) << utf8;
    }
}

TEST(SplitLinks, LongDottedTextsTakeTimeInProportionToTheirLength)
{
    // Each of these cost the original expression a scan to the end from every position: 12,000
    // characters of "a-a." took 26 s. The ctest timeout catches a return of that.
    for (const QString& unit : {QStringLiteral("a-a."), QStringLiteral("1."), QStringLiteral("a.b-"),
             QStringLiteral("http://a."), QStringLiteral("\\\\[")}) {
        const QString text = unit.repeated(20000 / unit.size());
        LinkPieces pieces;
        SplitLinks(text, pieces);
        QString joined;
        for (const auto& piece : pieces) {
            joined += piece.first;
        }
        EXPECT_EQ(joined, text) << unit.toStdString();
    }
    LinkPieces pieces;
    SplitLinks(QStringLiteral("a-a.").repeated(3000), pieces);
    EXPECT_EQ(pieces, (LinkPieces{{QStringLiteral("a-a.").repeated(3000), false}}));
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

TEST(DesktopUrl, OnlyLocalFilesOpenHereAndAFailureIsLogged)
{
    guitest::LogCapture log;
    // The offscreen platform offers no desktop services, so nothing outside the test is started.
    EXPECT_FALSE(OpenDesktopServicesUrl(QUrl::fromLocalFile(QStringLiteral("/velmo-test/none.txt"))));
    EXPECT_TRUE(log.Has(zr::kLogError, "open local file is error:file:///velmo-test/none.txt"));
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    EXPECT_FALSE(OpenDesktopServicesUrl(QUrl(QStringLiteral("https://example.com/x"))));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_TRUE(recorder.opened.isEmpty());
}

// The one hand-off: web addresses only, and a token only to the origin it was put in for.
TEST(DesktopHandOff, OnlyWebAddressesGoAndATokenStaysWithItsOrigin)
{
    BrovixSecrets::Forget();
    const QString token = QStringLiteral("ident-4f1c+9/=");
    const QString own = AppendTokenToAppUrl(QStringLiteral("https://apps.acme.example/mail?t=$TOKEN$"), token);
    const QString encoded = QString::fromStdString(UrlEncode(token.toStdString()));
    const struct {
        QString url;
        HandOff verdict;
    } cases[] = {
        {QStringLiteral("https://example.com/a?b=c"), HandOff::Opened},
        {QStringLiteral("HTTP://EXAMPLE.COM"), HandOff::Opened},
        {QString(), HandOff::Empty},
        {QStringLiteral("   "), HandOff::Empty},
        {QStringLiteral("javascript:alert(document.cookie)"), HandOff::NotWeb},
        {QStringLiteral("JavaScript:alert(1)"), HandOff::NotWeb},
        {QStringLiteral("file:///etc/passwd"), HandOff::NotWeb},
        {QStringLiteral("data:text/html,<script>alert(1)</script>"), HandOff::NotWeb},
        {QStringLiteral("mailto:bob@example.com"), HandOff::NotWeb},
        {QStringLiteral("ftp://example.com/f"), HandOff::NotWeb},
        {QStringLiteral("smb://host/share"), HandOff::NotWeb},
        {QStringLiteral("zurizov://opensess?account=bob"), HandOff::NotWeb},
        {QStringLiteral("http://"), HandOff::NotWeb},
        {QStringLiteral("https:relative"), HandOff::NotWeb},
        {QStringLiteral("/etc/passwd"), HandOff::NotWeb},
        // The token where it was put in; elsewhere as written, encoded again, or in another scheme
        // or port of the same host.
        {own, HandOff::Opened},
        {QStringLiteral("https://apps.acme.example/other?x=") + encoded, HandOff::Opened},
        {QStringLiteral("https://evil.example/?t=") + encoded, HandOff::TokenElsewhere},
        {QStringLiteral("https://evil.example/?t=") + QString::fromStdString(UrlEncode(encoded.toStdString())),
         HandOff::TokenElsewhere},
        {QStringLiteral("https://evil.example/#") + token, HandOff::TokenElsewhere},
        {QStringLiteral("http://apps.acme.example/mail?t=") + encoded, HandOff::TokenElsewhere},
        {QStringLiteral("https://apps.acme.example:8443/mail?t=") + encoded, HandOff::TokenElsewhere},
        // The own origin, where its server could hand the token on (an open redirect).
        {QStringLiteral("https://apps.acme.example/go?to=https://evil.example/%3Ft%3D") + encoded,
         HandOff::TokenElsewhere},
        {QStringLiteral("https://apps.acme.example/go?to=x") + encoded, HandOff::TokenElsewhere},
        // Someone named before the host, or text the browser shows otherwise than it leads.
        {QStringLiteral("https://user:pass@example.com/"), HandOff::Misleading},
        {QStringLiteral("https://apps.acme.example@evil.example/"), HandOff::Misleading},
        {QStringLiteral("https://example.com/a%0Ab"), HandOff::Misleading},
        {QStringLiteral("https://example.com/a%00b"), HandOff::Misleading},
        {QStringLiteral("https://example.com/invoice%E2%80%AEfdp.exe"), HandOff::Misleading},
        {QStringLiteral("https://example.com/?q=") + QString(kMaxHandOffLength, QLatin1Char('a')), HandOff::TooLong},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JudgeHandOff(QUrl(c.url)), c.verdict) << c.url.toStdString();
    }
    BrovixSecrets::Forget();
}

// What the user is told, over the window where the action was taken, and what reaches the desktop.
TEST(DesktopHandOff, TheUserIsToldWhatDidNotGoAndWhenTheDesktopCouldNotOpenIt)
{
    QWidget window;
    window.resize(600, 400);
    auto* button = new QWidget(&window);
    window.show();
    const auto tip = [&] {
        auto* label = window.findChild<QLabel*>(QLatin1String(kHandOffTipName));
        return label ? label->text() : QString();
    };
    QList<QUrl> handed;
    bool desktopOpens = true;
    const auto desktop = [&](const QUrl& url) {
        handed << url;
        return desktopOpens;
    };
    guitest::LogCapture log;
    EXPECT_EQ(OpenOutside(QUrl(QStringLiteral("https://example.com/a")), button, desktop), HandOff::Opened);
    EXPECT_TRUE(tip().isEmpty());
    EXPECT_EQ(OpenOutside(QUrl(QStringLiteral("file:///etc/passwd")), button, desktop), HandOff::NotWeb);
    EXPECT_EQ(tip(), HandOffTip(HandOff::NotWeb));
    EXPECT_EQ(OpenOutside(QUrl(), button, desktop), HandOff::Empty);
    EXPECT_EQ(tip(), HandOffTip(HandOff::Empty));
    desktopOpens = false;
    EXPECT_EQ(OpenOutside(QUrl(QStringLiteral("https://example.com/b?token=secret")), button, desktop),
              HandOff::NotOpened);
    EXPECT_EQ(tip(), HandOffTip(HandOff::NotOpened));
    EXPECT_EQ(window.findChildren<QLabel*>(QLatin1String(kHandOffTipName)).size(), 1);
    EXPECT_EQ(handed, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/a")),
                                   QUrl(QStringLiteral("https://example.com/b?token=secret"))}));
    // Without a stand-in the desktop's own handler is asked: offscreen there is none, as on a
    // desktop without a browser.
    EXPECT_EQ(OpenOutside(QUrl(QStringLiteral("https://example.com/c")), button), HandOff::NotOpened);
    EXPECT_FALSE(log.Has(zr::kLogError, "secret"));
    EXPECT_EQ(OpenOutside(QUrl(QStringLiteral("https://bob:secret@example.com/")), button, desktop), HandOff::Misleading);
    EXPECT_EQ(tip(), HandOffTip(HandOff::Misleading));
    EXPECT_EQ(handed.size(), 2);
    EXPECT_FALSE(log.Has(zr::kLogWarning, "secret"));
    for (const HandOff verdict : {HandOff::Empty, HandOff::NotWeb, HandOff::TokenElsewhere, HandOff::Misleading,
                                  HandOff::TooLong, HandOff::NotOpened}) {
        EXPECT_FALSE(HandOffTip(verdict).isEmpty());
    }
}

TEST(AppOpenUrl, KeepsTheEncodedTextAsGiven)
{
    EXPECT_EQ(MakeAppOpenUrlPath(QStringLiteral("https%3A%2F%2Fa.com%2F%3Fx%3D1")),
        QStringLiteral("/v3/api/zrapp/openurl?redirect=https%3A%2F%2Fa.com%2F%3Fx%3D1"));
}

} // namespace

#include "link_helpers_test.moc"
