#include "address_secrets.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

// What a log may show of an address: a token the client put in never, also where it stands as a
// segment of the path; other addresses keep their path.
TEST(AddressSecrets, ALogFormNeverShowsANotedSecret)
{
    BrovixSecrets::Forget();
    const QString secret = QStringLiteral("tk4294967297");
    BrovixSecrets::Note(secret, QUrl(QStringLiteral("https://apps.acme.example/")));
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"https://apps.acme.example/a/tk4294967297/b?x=1", "https://apps.acme.example"},
        {"https://apps.acme.example/a?t=tk4294967297#f", "https://apps.acme.example"},
        {"https://evil.example/tk4294967297", "https://evil.example"},
        {"https://bob:pw@apps.acme.example/a/b?t=x#f", "https://apps.acme.example/a/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrovixSecrets::LogForm(QUrl(QString::fromUtf8(c.url))).toStdString(), c.shown) << c.url;
    }
    BrovixSecrets::Forget();
}

} // namespace
