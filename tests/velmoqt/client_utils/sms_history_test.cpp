/*
 * Checks how a stored SMS message becomes a row of JSON history, and how rows are collected into
 * an array. The stored content is parsed as JSON, its text parts are joined into one string, and
 * the send time and message id are added beside the members already there.
 */
#include "client_utils/sms_history.h"
#include "data/msg_info.h"

#include <QDateTime>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

CMsgInfo Sms(const char* storedContent, qint64 sendTime, double msgId)
{
    CMsgInfo msg;
    msg.msgType = 7;
    msg.text = QString::fromUtf8(storedContent);
    msg.sendTime = sendTime;
    msg.msgId = msgId;
    return msg;
}

TEST(SmsHistory, Rows)
{
    // The extra 999 ms must not show: the row's time ends in whole seconds.
    const qint64 sendTime =
        QDateTime(QDate(2024, 3, 15), QTime(9, 5, 7), Qt::LocalTime).toMSecsSinceEpoch() + 999;
    struct Case {
        const char* name;
        const char* stored;
        const char* text;
        bool keepsOther;
    };
    const std::vector<Case> cases = {
        {"parts joined", R"({"text":[{"txt":"Hello "},{"txt":"张三"}],"phone":"138"})", "Hello 张三", true},
        {"no text member", R"({"phone":"138"})", "", true},
        {"empty array", R"({"text":[],"phone":"138"})", "", true},
        {"not JSON", "plain words", "", false},
    };
    for (const auto& c : cases) {
        const QJsonObject row = SmsMsgToHistoryJson(Sms(c.stored, sendTime, 12345678901.0)).toObject();
        EXPECT_EQ(row.value("sendTime").toString(), QStringLiteral("2024-03-15 09:05:07")) << c.name;
        EXPECT_EQ(row.value("text").toString(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(row.value("msgId").toDouble(), 12345678901.0) << c.name;
        EXPECT_EQ(row.value("phone").toString(), c.keepsOther ? QStringLiteral("138") : QString()) << c.name;
        // Four members are phone, text, sendTime and msgId. Content that is not JSON has no phone
        // to keep, which leaves three.
        EXPECT_EQ(row.size(), c.keepsOther ? 4 : 3) << c.name;
    }
}

TEST(SmsHistory, NullValuesAreNotAppended)
{
    QJsonArray rows;
    AppendNonNullJsonValue(rows, QJsonValue());
    AppendNonNullJsonValue(rows, QJsonObject{{"a", 1}});
    AppendNonNullJsonValue(rows, QJsonValue(QJsonValue::Null));
    AppendNonNullJsonValue(rows, QJsonValue(0));
    // Only the two nulls are dropped; the number 0 is a value and stays.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toObject().value("a").toInt(), 1);
}

} // namespace
