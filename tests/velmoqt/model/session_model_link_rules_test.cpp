// The chat window's link rules: page addresses, where the identity token may go, which local
// paths a link may reveal, and the capture program run without a shell (a fake program records
// its arguments).

#include "session_model_link_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace link_rules;

// The token holds characters that have a meaning in a query: pasted in raw, its "&" would end the
// value at "a+b/c=d" and start a further item "e". Encoded it reads "a%2Bb%2Fc%3Dd%26e", the form
// the tests below look for.
const QString kToken = QStringLiteral("a+b/c=d&e");

TEST(LinkRules, ArticleAddressKeepsTheServersSchemeAndPortAndEncodesEveryValue)
{
    // The three servers differ in a trailing slash, the scheme and an explicit port; the first
    // shows that its slash must not be doubled before "/v3".
    const struct {
        const char* server;
        const char* prefix;
    } cases[] = {
        {"https://im.acme.example:8443/", "https://im.acme.example:8443/v3/api/zrapp/get.mpnews.article?"},
        {"http://im.acme.example:8080", "http://im.acme.example:8080/v3/api/zrapp/get.mpnews.article?"},
        {"https://im.acme.example", "https://im.acme.example/v3/api/zrapp/get.mpnews.article?"},
    };
    for (const auto& c : cases) {
        // The ids are chosen to break an unencoded query: "s&1=2" would add an item of its own,
        // and the "#" of "a#b" would turn the rest into a fragment, which query() below leaves
        // out.
        const QString url = MakeArticleUrl(QUrl(c.server), kToken, "s&1=2", "a#b");
        EXPECT_TRUE(url.startsWith(c.prefix)) << url.toStdString();
        const QUrlQuery query(QUrl(url).query());
        EXPECT_EQ(query.queryItemValue("token", QUrl::FullyDecoded), kToken);
        EXPECT_EQ(query.queryItemValue("sessionId", QUrl::FullyDecoded), "s&1=2");
        EXPECT_EQ(query.queryItemValue("articleId", QUrl::FullyDecoded), "a#b");
        // Three items prove that no value was split; the lookups by name alone would not notice a
        // stray fourth.
        EXPECT_EQ(query.queryItems().size(), 3) << url.toStdString();
    }
}

// The case with "%2" guards the way the values are filled in: with chained QString::arg calls, a
// "%2" brought in by the entrance would itself be taken for a place to fill.
TEST(LinkRules, VoteAddressEncodesValuesFillsOncePassAndAddsOnlyForType1)
{
    const QString base = MakeVoteUrl("https://vote.acme.example/p", kToken, "g-1", "zh_cn", 0);
    EXPECT_EQ(base, "https://vote.acme.example/p?token=a%2Bb%2Fc%3Dd%26e&sessId=g-1&lang=zh_cn");
    EXPECT_EQ(MakeVoteUrl("e", "t", "s", "l", 1), "e?token=t&sessId=s&lang=l&add=1");
    EXPECT_EQ(MakeVoteUrl("e", "t", "s", "l", 2), "e?token=t&sessId=s&lang=l");
    // An entrance holding "%2" keeps it; an empty entrance starts with "?token=".
    EXPECT_EQ(MakeVoteUrl("e%2", "t", "s", "l", 0), "e%2?token=t&sessId=s&lang=l");
    EXPECT_TRUE(MakeVoteUrl("", "t", "s", "l", 0).startsWith("?token="));
}

TEST(LinkRules, TheTokenGoesOnlyIntoLinksOfEnterpriseHosts)
{
    const auto enterprise = [](const QUrl& url) {
        return url.scheme() == "https" && url.host() == "apps.acme.example";
    };
    const struct {
        const char* link;
        bool replaced;
    } cases[] = {
        {"https://apps.acme.example/page?t=$TOKEN$", true},
        {"https://evil.example/steal?t=$TOKEN$", false},
        {"http://apps.acme.example/page?t=$TOKEN$", false},
        {"https://apps.acme.example.evil.example/?t=$TOKEN$", false},
        {"https://evil.example@apps.acme.example/?t=$TOKEN$", true}, // the host is apps.acme.example
        {"https://$TOKEN$.evil.example/", false},
        {"HTTPS://apps.acme.example/?t=$TOKEN$", true},
        {"/home/alice/$TOKEN$", false},
    };
    for (const auto& c : cases) {
        const QString out = ReplaceTokenIfAllowed(c.link, kToken, enterprise);
        // The two checks mirror each other: an allowed link holds the percent-encoded token and no
        // placeholder, a refused one still holds the placeholder and no token.
        EXPECT_EQ(out.contains(QUrl::toPercentEncoding(kToken)), c.replaced) << c.link;
        EXPECT_EQ(out.contains("$TOKEN$"), !c.replaced) << c.link;
    }
    // Without a predicate no host counts as an enterprise host, so the link comes back unchanged.
    EXPECT_EQ(ReplaceTokenIfAllowed("https://apps.acme.example/?t=$TOKEN$", kToken, nullptr),
              "https://apps.acme.example/?t=$TOKEN$");
}

TEST(LinkRules, LogLinesNeverHoldAnyOfTheToken)
{
    // The token appears twice, encoded and raw, because a search for one form does not find the
    // other.
    const QString link = "https://apps.acme.example/?t=" + QString::fromLatin1(QUrl::toPercentEncoding(kToken)) +
                         "&raw=" + kToken;
    const QString line = RedactToken(link, kToken);
    EXPECT_FALSE(line.contains(kToken));
    EXPECT_FALSE(line.contains(QUrl::toPercentEncoding(kToken)));
    // Half of nine characters is 4, so this looks for the tail "c=d&e". It catches a redaction
    // that cuts off only the start of the token.
    EXPECT_FALSE(line.contains(kToken.mid(kToken.size() / 2)));
    // An empty token must leave the text alone; QString::replace with an empty search text would
    // insert the replacement around every character.
    EXPECT_EQ(RedactToken("no token here", ""), "no token here");
}

TEST(LinkRules, LinksAreWebLocalOrIgnoredByTheirExactPrefix)
{
    const struct {
        const char* link;
        LinkKind kind;
    } cases[] = {
        {"https://a.example/", LinkKind::Web}, {"http://a.example/", LinkKind::Web},
        {"HTTPS://a.example/", LinkKind::LocalPath}, {"/home/alice", LinkKind::LocalPath},
        {"file:///etc/passwd", LinkKind::Ignored}, {"", LinkKind::Ignored},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyLink(c.link), c.kind) << c.link;
    }
}

TEST(LinkRules, OnlyFoldersInsideTheReceiveAndCacheFoldersAreRevealed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString recv = dir.path() + "/recv";
    const QString cache = dir.path() + "/cache";
    const QString outside = dir.path() + "/outside";
    for (const QString& folder : {recv + "/sub", cache, outside}) {
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QFile doc(recv + "/sub/report.txt");
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    QFile tool(recv + "/sub/tool.sh");
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    // Both files lie in the same allowed folder, so the refusal of tool.sh cannot come from its
    // place; what sets it apart is its name and this execute permission.
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The link's own path lies inside recv but resolves to outside, so comparing the text of the
    // paths would wrongly accept it.
    ASSERT_TRUE(QFile::link(outside, recv + "/escape"));
    const QStringList roots{recv, cache};

    // Expected folders are canonical because the temporary directory may itself be reached through
    // a link. canonicalFilePath gives an empty string for a path that does not exist, so this has
    // to follow mkpath.
    const QString sub = QFileInfo(recv + "/sub").canonicalFilePath();
    const struct {
        QString path;
        // An empty folder means the path is refused.
        QString folder;
    } cases[] = {
        {recv + "/sub", sub},
        {recv + "/sub/report.txt", sub},      // a file reveals its folder
        {cache, QFileInfo(cache).canonicalFilePath()},
        {recv + "/sub/tool.sh", ""},          // executable
        {recv + "/sub/missing", ""},
        {outside, ""},
        {recv + "/../outside", ""},
        {recv + "/escape", ""},               // a link leading out
        {"//server/share/x", ""},             // remote
        {"\\\\server\\share\\x", ""},
        {"relative/path", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderToReveal(c.path, roots), c.folder) << c.path.toStdString();
    }
}

class CaptureProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The space in the name checks that the program's path is also taken whole and not split
        // into words.
        m_program = m_dir.path() + "/fake capture";
        m_reply = m_dir.path() + "/reply.json";
        m_args = m_dir.path() + "/args.txt";
    }
    // The fake program writes each argument on its own line, then runs body.
    void WriteProgram(const QString& body)
    {
        QFile script(m_program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The two-argument arg fills both places in one pass, so a "%1" inside body would stay as
        // it is. The "%s" is no place marker for arg and reaches printf unchanged.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n%2\n")
                         .arg(m_args, body)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList RecordedArgs() const
    {
        QFile file(m_args);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Skipping empty parts drops the one after the last newline. It would also drop an empty
        // argument, and an argument with a newline would come back as two, so the tests pass
        // neither.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    QString m_program;
    QString m_reply;
    QString m_args;
};

TEST_F(CaptureProgram, ArgumentsReachTheProgramAsTheyAreWithoutAShell)
{
    WriteProgram(QStringLiteral("printf '{\"Type\": 2, \"LocalPath\": \"/tmp/shot.png\"}' > '%1'").arg(m_reply));
    const QString marker = m_dir.path() + "/injected";
    // A shell would split "a b" and run touch through the ";" or the "$(...)". The marker file
    // would then exist and the recorded list would differ from args.
    const QStringList args{"--out", "a b", "x; touch " + marker, "$(touch " + marker + ")"};
    const CaptureResult result = RunCaptureProgram(m_program, args, m_reply, 5000);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(RecordedArgs(), args);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(result.resultType, 2);
    EXPECT_EQ(result.imagePath, "/tmp/shot.png");
}

TEST_F(CaptureProgram, AHungProgramIsKilledAndAMissingReplyGivesTypeZero)
{
    // With exec the sleeper takes the place of the shell, so killing the started process ends the
    // sleep itself and leaves no child behind.
    WriteProgram(QStringLiteral("exec sleep 30"));
    const CaptureResult result = RunCaptureProgram(m_program, {}, m_reply, 200);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.resultType, 0);
    EXPECT_TRUE(result.imagePath.isEmpty());

    // A program that cannot be started is told apart from one that hung by started being false;
    // both give type 0.
    const CaptureResult missing = RunCaptureProgram(m_dir.path() + "/no such program", {}, m_reply, 200);
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.resultType, 0);
}

} // namespace
