#include "client_utils/untrusted_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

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
        {" [1, 2.5e3, -0] ", true},
        // Duplicate keys and then a failure: Qt's parser alone leaked here.
        {R"({"":{"":{"":""},"":""},""})", false},
        {R"({"a":{"b":{}},"a":{}} trailing)", false},
        {QByteArray("{\"a\":{\"b\":{}},\"a\":{}}\0x", 23), false},
        {QByteArray(200, '[') + QByteArray(200, ']'), false},
        {"", false},
        {"{\"a\":", false},
        {"\"bare\"", false},
        {"{\"a\":\"\xff\"}", false}, // not UTF-8
        {R"({"big":12345678901234567890,"exact":9007199254740993,"neg":-5000000001,"f":0.5,"e":"\u00e9\ud83d\ude00"})", true},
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
    // A repeated key keeps its last value, as with Qt's parser (which leaks here, so it is not asked).
    const QJsonObject repeated = ParseUntrustedJson(R"({"a":{"b":1},"a":{"c":5000000001},"a":[{"d":[]}]})").object();
    EXPECT_EQ(repeated, (QJsonObject{{"a", QJsonArray{QJsonObject{{"d", QJsonArray()}}}}}));
    EXPECT_EQ(ParseUntrustedJson(R"({"a":{"b":1},"a":{"c":5000000001}})").object().value("a").toObject().value("c").toVariant(),
        QVariant(qint64(5000000001)));
    // Removing a repeat changes nothing else: a lone surrogate escape, which Qt's parser takes,
    // reads the same in a text that repeats a key (the rewrite keeps it an escape).
    const QByteArray lone = R"({"t":"a \udc00 b \u00e9\ud83d\ude00","y":2})";
    EXPECT_FALSE(QJsonDocument::fromJson(lone).isNull());
    EXPECT_EQ(ParseUntrustedJson(R"({"t":"a \udc00 b \u00e9\ud83d\ude00","y":1,"y":2})"), QJsonDocument::fromJson(lone));
    EXPECT_EQ(ParseUntrustedJson(lone), QJsonDocument::fromJson(lone));

    // Keys count within their own object only: the same key in a parent, a child or a sibling is
    // no repeat, and a repeat deep inside is kept at its last value there.
    const QJsonObject nested =
        ParseUntrustedJson(R"({"k":1,"in":{"k":2,"s":[{"k":3},{"k":4}],"k":5},"t":{"k":6}})").object();
    EXPECT_EQ(nested.value("k").toInt(), 1);
    EXPECT_EQ(nested.value("in").toObject().value("k").toInt(), 5);
    EXPECT_EQ(nested.value("in").toObject().value("s").toArray().at(1).toObject().value("k").toInt(), 4);
    EXPECT_EQ(nested.value("t").toObject().value("k").toInt(), 6);

    // Objects of many members are checked another way than small ones: a repeat between the first
    // and the last of twenty, inside an array, is found; twenty distinct keys are kept as given.
    QByteArray many = "[{";
    for (int i = 0; i < 20; ++i) {
        many += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    }
    const QByteArray distinct = many.left(many.size() - 1) + "}]";
    const QJsonArray kept = ParseUntrustedJson(distinct).array();
    EXPECT_EQ(kept, QJsonDocument::fromJson(distinct).array());
    EXPECT_EQ(kept.at(0).toObject().size(), 20);
    const QJsonObject lastWins = ParseUntrustedJson(many + "\"k0\":99}]").array().at(0).toObject();
    EXPECT_EQ(lastWins.size(), 20);
    EXPECT_EQ(lastWins.value("k0").toInt(), 99);
}
