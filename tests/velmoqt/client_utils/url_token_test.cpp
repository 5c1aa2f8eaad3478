/*
 * Checks how values are put into web addresses: percent-encoding, the file id placeholder, and the
 * token, account and device type added to an app address. Both Append functions replace a token
 * placeholder where there is one and otherwise add items to the query. For an address with a "#/"
 * route, that is the query of the route. Inserted values are encoded first, so they cannot break
 * up the address around them.
 */
#include "url_token.h"

#include "test_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlEncode, Bytes)
{
    // This is form encoding: a space becomes "+", so a real plus sign has to be written as %2B.
    EXPECT_EQ(UrlEncode("a b&c"), "a+b%26c");
    EXPECT_EQ(UrlEncode("-_.~AZaz09"), "-_.~AZaz09");
    // Encoding works on UTF-8 bytes, so é gives two escapes and 张 gives three.
    EXPECT_EQ(UrlEncode(QStringLiteral("é张").toStdString()), "%C3%A9%E5%BC%A0");
    // The length is given because the string starts with a NUL, at which a plain C string would
    // end.
    EXPECT_EQ(UrlEncode(std::string("\x00/+", 3)), "%00%2F%2B");
}

TEST(ReplaceFileIdPlaceholder, Cases)
{
    const QString plain = QStringLiteral("https://docs.example/view?id=1");
    // An empty id leaves the address as it was.
    EXPECT_EQ(ReplaceFileIdPlaceholder(plain, QString()), plain);
    EXPECT_EQ(ReplaceFileIdPlaceholder(QStringLiteral("https://d/v?id=$velmo_file_id$&b=$VELMO_FILE_ID$"),
                                       QStringLiteral("a b/1")),
              QStringLiteral("https://d/v?id=a+b%2F1&b=a+b%2F1"));
}

struct UrlCase {
    const char* name;
    const char* url;
    const char* expected;
};

TEST(AppendTokenToAppUrl, Cases)
{
    const QString token = QStringLiteral("ab+c/d");
    // With a placeholder, devtype=pc goes directly after the token, ahead of the items that
    // follow; without one it goes at the end of the query. An ordinary query loses its old devtype
    // first, so devtype=mobile&x=1 becomes x=1&devtype=pc. A fragment that is no route stays last,
    // with the query put in front of it.
    const std::vector<UrlCase> cases = {
        {"placeholder", "https://app.example/a?t=$TOKEN$", "https://app.example/a?t=ab%2Bc%2Fd&devtype=pc"},
        {"placeholder in lower case", "https://app.example/a?t=$token$&x=1",
         "https://app.example/a?t=ab%2Bc%2Fd&devtype=pc&x=1"},
        {"route without a query", "https://app.example/#/home", "https://app.example/#/home?devtype=pc"},
        {"route with a devtype item", "https://app.example/#/home?a=1&devtype=x",
         "https://app.example/#/home?a=1&devtype=pc"},
        {"route whose first item is devtype", "https://app.example/#/home?devtype=x&a=1",
         "https://app.example/#/home?devtype=x&a=1&devtype=pc"},
        {"query with devtype", "https://app.example/a?devtype=mobile&x=1", "https://app.example/a?x=1&devtype=pc"},
        {"no query", "https://app.example/a", "https://app.example/a?devtype=pc"},
        {"fragment without the route mark", "https://app.example/a#top", "https://app.example/a?devtype=pc#top"},
        {"a query before the route leaves the route's own", "https://app.example/?x=1/#/home",
         "https://app.example/?x=1/#/home?devtype=pc"},
        {"no scheme", "//app.example/a", "http://app.example/a?devtype=pc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppendTokenToAppUrl(QString::fromUtf8(c.url), token), QString::fromUtf8(c.expected)) << c.name;
    }
}

// The token goes only where the placeholder is a value of its own: never into another item's value,
// nor into an address that names another address (a redirect that would hand it on).
TEST(AppendTokenToAppUrl, ThePlaceholderGetsTheTokenOnlyWhereItStandsAlone)
{
    // The token has only letters and digits, so encoding leaves it unchanged and the plain
    // contains() below can find it.
    const QString token = QStringLiteral("tk4294967297");
    const struct {
        const char* name;
        const char* url;
        bool tokened;
    } cases[] = {
        {"whole query value", "https://app.example/a?x=1&t=$TOKEN$", true},
        {"whole path segment", "https://app.example/a/$TOKEN$/b", true},
        {"whole value of the route's query", "https://app.example/#/home?t=$TOKEN$", true},
        {"inside a redirect address", "https://app.example/login?next=https://evil.example/?t=$TOKEN$", false},
        {"inside an encoded redirect address", "https://app.example/login?next=https%3A%2F%2Fevil.example%2F%3Ft%3D$TOKEN$",
         false},
        {"beside another address", "https://app.example/a?t=$TOKEN$&next=//evil.example/", false},
        {"inside another value", "https://app.example/a?r=x$TOKEN$", false},
        {"in the host", "https://$TOKEN$.app.example/a", false},
        {"as a name", "https://app.example/a?$TOKEN$=1", false},
    };
    for (const auto& c : cases) {
        const QString url = AppendTokenToAppUrl(QString::fromUtf8(c.url), token);
        EXPECT_EQ(url.contains(token), c.tokened) << c.name << ": " << url.toStdString();
        // The placeholder must be gone in every case, also where the token was withheld.
        EXPECT_FALSE(url.contains(QStringLiteral("$TOKEN$"), Qt::CaseInsensitive)) << c.name;
    }
}

TEST(AppendTokenAndAccountToAppUrl, Cases)
{
    const QString token = QStringLiteral("t+1");
    // The order of the added items depends on the path taken. After a placeholder come account and
    // then devtype; without one the query gets token, devtype and account. An old devtype=1 is
    // dropped, and the token t+1 is written as t%2B1 in all three cases.
    const std::vector<UrlCase> cases = {
        {"placeholder", "https://app.example/a?token=$TOKEN$",
         "https://app.example/a?token=t%2B1&account=zhang.san&devtype=pc"},
        {"query", "https://app.example/a?devtype=1", "https://app.example/a?token=t%2B1&devtype=pc&account=zhang.san"},
        {"route", "https://app.example/#/r", "https://app.example/#/r?token=t%2B1&devtype=pc&account=zhang.san"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppendTokenAndAccountToAppUrl(QString::fromUtf8(c.url), token, QStringLiteral("zhang.san")),
                  QString::fromUtf8(c.expected))
            << c.name;
    }
}

TEST(AppendTokenAndAccountToAppUrl, AccountCannotAddUrlParts)
{
    // The characters &, = and # would start a new item, a value and a fragment. Encoded as %26,
    // %3D and %23 they remain part of the account value.
    const QString url = AppendTokenAndAccountToAppUrl(QStringLiteral("https://app.example/a?token=$TOKEN$"),
                                                      QStringLiteral("t"), QStringLiteral("a&admin=1#x"));
    EXPECT_EQ(url, QStringLiteral("https://app.example/a?token=t&account=a%26admin%3D1%23x&devtype=pc"));
}

} // namespace
