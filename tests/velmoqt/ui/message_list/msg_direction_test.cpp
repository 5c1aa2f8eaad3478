// No name hides its direction: a right-to-left override (U+202E) in any name or title a message
// carries is gone from what every card shows, as the message list paints it, since names are
// stripped where they enter.

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/items/msg_file.h"
#include "ui/message_list/table_view/table_view.h"

#include "msg_test_env.h"
#include "shown_text.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace direction_test {

constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;

struct List {
    List()
    {
        delegate.SetListContext({1, 0, 0, kSelf});
        table.resize(700, 600);
        table.SetDelegate(&delegate);
        table.show();
    }
    // msg's cell, sized as the list sizes it.
    CTableViewCell* Cell(const CMsgInfo& msg)
    {
        delegate.SetMsgInfoList({msg}, false);
        const int row = static_cast<int>(delegate.GetMsgInfoList().size()) - 1;
        CTableViewCell* cell = delegate.CellForRowAtIndexPath(&table, {0, row});
        if (cell) {
            cell->resize(table.width(), delegate.HeightForRowAtIndexPath(&table, {0, row}));
            cell->show();
            QApplication::processEvents();
        }
        return cell;
    }
    MsgListDelegate delegate;
    CTableView table{nullptr};
};

// A received message as the server sends it: the content is decoded on arrival.
CMsgInfo Received(const QByteArray& content)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("g-4294967299");
    msg.sessType = 1;
    msg.msgId = 4294967296.0 * 11;
    msg.sender = kPeer;
    msg.senderName = QStringLiteral("Mallory");
    msg.sendTime = 1765000000000LL;
    msg.sendState = 0;
    msg.content = QString::fromUtf8(content);
    msg.ParseContent();
    return msg;
}

QByteArray Base64(const char* json)
{
    return QByteArray(json).toBase64();
}

// What is wrong with the runs a card shows: a direction control, or Latin letters drawn right to
// left (the override at work); empty when nothing is.
QString HiddenDirection(const QVector<velmo::test::ShownRun>& runs)
{
    for (const velmo::test::ShownRun& run : runs) {
        // Embeddings and overrides; the isolates a card puts around a name keep its direction in.
        for (const QChar c : run.text) {
            if (c.unicode() >= 0x202a && c.unicode() <= 0x202e) {
                return QStringLiteral("a direction control in \"%1\"").arg(run.text);
            }
        }
        const bool latin = std::any_of(run.text.begin(), run.text.end(),
                                       [](QChar c) { return c.script() == QChar::Script_Latin; });
        if (latin && run.rightToLeft) {
            return QStringLiteral("\"%1\" drawn right to left").arg(run.text);
        }
    }
    return QString();
}

QString Joined(const QVector<velmo::test::ShownRun>& runs)
{
    QStringList texts;
    for (const velmo::test::ShownRun& run : runs) {
        texts << run.text;
    }
    return texts.join(QLatin1Char('|'));
}

TEST(MsgDirection, AnOverrideInAnyNameOfAnyKindIsShownNowhere)
{
    msg_test::Env env(kSelf);
    struct Case {
        const char* kind;
        QByteArray content;
        const char* shownPart; // a part of the name the card must show
    };
    const QByteArray record = QByteArray(R"({"msgType":12,"title":"Chats\u202estahc","list":[{"sender":4294967301,)"
                                         R"("senderName":"Eve\u202eeve","sendTime":1765000000000,"sessType":0,"content":")") +
                              Base64("{\"msgType\":3,\"name\":\"minutes\\u202efdp.exe\",\"id\":\"f9-3\",\"size\":3}") +
                              QByteArray(R"("}]})");
    const Case cases[] = {
        {"file", R"({"msgType":3,"name":"invoice\u202efdp.exe","size":12,"id":"f1-12"})", "invoice"},
        {"large file", R"({"msgType":29,"name":"movie\u202e4pm.exe","size":2000000000,"id":"f2-2000000000",)"
                       R"("compress":0})", "movie"},
        {"folder", R"({"msgType":3,"name":"Docs\u202esdoc.zip","isFolder":true,"size":3,"id":"f3-3"})", "Docs"},
        {"app file", R"({"msgType":18,"file":{"id":"f4-5","name":"report\u202efdp.exe","size":5}})", "report"},
        {"net disk", R"({"msgType":28,"text":[{"operationInfo":{"itemId":"n1","itemName":"plan\u202efdp.exe",)"
                     R"("itemSize":7,"itemType":1}}]})", "plan"},
        {"online document", R"({"msgType":30,"text":[{"operationInfo":{"fileId":"d1","docUrlName":"budget\u202exslx.exe",)"
                            R"("fileSize":9},"docOwnerName":"Mal\u202eyrol"}]})", "budget"},
        {"news", R"({"msgType":17,"mpnews":[{"title":"Weekly\u202eylkeew","digest":"d","articleId":"a1"}]})", "Weekly"},
        {"link card", R"({"msgType":19,"exlink":[{"title":"Prices\u202esecirp","url":"https://example.com/p",)"
                      R"("digest":"d"}]})", "Prices"},
        {"online document card", R"({"msgType":19,"exlink":[{"title":"Sheet\u202exslx.exe",)"
                                 R"("url":"https://example.com/d","digest":"d","linkType":5}]})", "Sheet"},
        {"mail", R"({"msgType":25,"title":"Mail\u202eliam","sender":"Boss\u202essob","timex":1765000000,)"
                 R"("url":"https://mail.example.com/1"})", "Mail"},
        {"poll", R"({"msgType":22,"title":"Lunch\u202ehcnul","deadLine":1765000000,"voteId":3})", "Lunch"},
        {"chat record", record, "Chats"},
        {"reply", R"({"msgType":10,"atUser":[],"reference":{"senderName":"Quoted\u202edetouq","time":5,)"
                  R"("sender":4294967301,"msgId":4294967307,"sessionId":"s1","text":[{"txt":"q"}]},)"
                  R"("text":[{"txt":"re"}]})", "re"},
        {"link in a text", R"({"msgType":0,"text":[{"link":{"title":"Click\u202ekcilc","url":"https://example.com",)"
                           R"("action":0}}]})", "Click"},
        {"location", R"({"msgType":26,"title":"Harbour\u202eruobrah"})", "Harbour"},
        {"pop-up notice", R"({"msgType":5,"title":"Notice\u202eeciton","text":[{"txt":"body"}]})", "Notice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        List list;
        const CMsgInfo msg = Received(c.content);
        ASSERT_TRUE(msg.IsContentValid());
        CTableViewCell* cell = list.Cell(msg);
        ASSERT_NE(cell, nullptr);
        const QVector<velmo::test::ShownRun> runs = velmo::test::ShownRuns(cell);
        const QString shown = Joined(runs);
        EXPECT_TRUE(shown.contains(QLatin1String(c.shownPart))) << shown.toStdString();
        EXPECT_EQ(HiddenDirection(runs), QString()) << shown.toStdString();
    }
}

TEST(MsgDirection, TheCheckSeesAnOverrideThatReachesACard)
{
    // A name put into a card as it came, past the decoding: the check must see it.
    msg_test::Env env(kSelf);
    List list;
    CMsgInfo msg = Received(R"({"msgType":3,"name":"a.txt","size":12,"id":"f1-12"})");
    msg.fileInfo.fileName = QString::fromUtf8("invoice\u202efdp.exe");
    CTableViewCell* cell = list.Cell(msg);
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(HiddenDirection(velmo::test::ShownRuns(cell)), QString());
}

} // namespace direction_test
