#include "data/compact_json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

TEST(CompactJsonTest, MatchesQtsCompactFormForOrdinaryContent)
{
    QString controls;
    for (int c = 0; c < 0x80; ++c) {
        controls += QChar(c);
    }
    const QByteArray samples[] = {
        R"({"text":[{"txt":"hi"}],"msgType":0,"isDraft":null})",
        R"({"b":true,"a":false,"n":-5,"f":1.5,"g":0.1,"h":1e+20,"i":12345.0,"j":-0.25,"k":[],"l":{}})",
        R"({"s":"\u4e2d\u6587 \/ \" \\ \t \n \r \b \f \u2028 \ud83d\ude00","size":1073741824})",
        R"({"nested":{"z":[1,[2,{"y":"x"}]],"a":null}})",
    };
    for (const QByteArray& sample : samples) {
        const QJsonObject object = QJsonDocument::fromJson(sample).object();
        ASSERT_FALSE(object.isEmpty()) << sample.constData();
        EXPECT_EQ(ToCompactJsonUtf8(object), QJsonDocument(object).toJson(QJsonDocument::Compact)) << sample.constData();
    }
    const QJsonObject withControls{{QStringLiteral("c"), controls}};
    EXPECT_EQ(ToCompactJsonUtf8(withControls), QJsonDocument(withControls).toJson(QJsonDocument::Compact));
}

TEST(CompactJsonTest, IntegersReadFromTextKeepEveryDigit)
{
    const QJsonObject object =
        QJsonDocument::fromJson(R"({"msgId":1234567890123456789,"gid":-9007199254740993,"t":9007199254740993})")
            .object();
    EXPECT_EQ(ToCompactJson(object), R"({"gid":-9007199254740993,"msgId":1234567890123456789,"t":9007199254740993})");
}
