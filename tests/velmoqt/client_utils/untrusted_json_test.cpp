#include "client_utils/untrusted_json.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using ClientUtils::ParseUntrustedJson;

TEST(UntrustedJson, ReadsWhatQtReadsAndRefusesWhatWouldLeakOrRecurse)
{
    struct Case {
        QByteArray text;
        bool parsed;
    };
    const Case cases[] = {
        {R"({"a":1,"b":[true,null,"x"]})", true},
        {"\xEF\xBB\xBF{\"a\":1}", true},
        {R"({"a":{"b":1},"a":{"c":2}})", true}, // the later value wins, as with Qt alone
        {" [1, 2.5e3, -0] ", true},
        // Duplicate keys and then a failure: Qt's parser alone leaked here.
        {R"({"":{"":{"":""},"":""},""})", false},
        {R"({"a":{"b":{}},"a":{}} trailing)", false},
        {QByteArray("{\"a\":{\"b\":{}},\"a\":{}}\0x", 23), false},
        {QByteArray(200, '[') + QByteArray(200, ']'), false},
        {"", false},
        {"{\"a\":", false},
    };
    for (const Case& c : cases) {
        QJsonParseError error{};
        const QJsonDocument document = ParseUntrustedJson(c.text, &error);
        EXPECT_EQ(!document.isNull(), c.parsed) << c.text.toStdString();
        EXPECT_EQ(error.error == QJsonParseError::NoError, c.parsed) << c.text.toStdString();
        if (c.parsed) {
            EXPECT_EQ(document, QJsonDocument::fromJson(c.text)) << c.text.toStdString();
        }
    }
    EXPECT_EQ(ParseUntrustedJson(R"({"a":{"b":1},"a":{"c":2}})").object().value("a").toObject().value("c").toInt(), 2);
}
