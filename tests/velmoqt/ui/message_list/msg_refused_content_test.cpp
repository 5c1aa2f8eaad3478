// Content that decoding refused (here: nested deeper than the untrusted-content parser reads, with
// a repeated key whose value is a container at every level, on which Qt's own parser leaks) is not
// parsed again by the cells that show it: showing such a message again and again leaves the heap
// as it was. (The sanitizer run's leak check sees the same at exit.)

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/table_view/table_view.h"

#include "msg_test_env.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <malloc.h>

namespace refused_content_test {

constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;

QString Crafted(int depth)
{
    QString content = QStringLiteral(R"({"k":[1]})");
    for (int i = 0; i < depth; ++i) {
        content = QStringLiteral(R"({"k":[1],"msgType":0,"k":%1})").arg(content);
    }
    return content;
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void ShowOnce(const CMsgInfo& msg)
{
    MsgListDelegate delegate;
    CTableView table(nullptr);
    delegate.SetListContext({1, 0, 0, kSelf});
    table.resize(700, 600);
    table.SetDelegate(&delegate);
    delegate.SetMsgInfoList({msg}, false);
    table.ReloadData();
    table.repaint();
}

TEST(MsgRefusedContent, ShowingItAgainAndAgainLeavesTheHeapAsItWas)
{
    msg_test::Env env(kSelf);
    const QString content = Crafted(130);
    // Each kind whose cell reads its content.
    for (const int type : {kMsgTypeText, kMsgTypeLinkCard, kMsgTypeRdp, kMsgTypeOnlineDoc, kMsgTypeBroadcast,
                           kMsgTypeRecall, kMsgTypeVideo}) {
        SCOPED_TRACE(type);
        CMsgInfo msg;
        msg.sessionId = QStringLiteral("g-4294967299");
        msg.sessType = 1;
        msg.msgId = 4294967296.0 * 13;
        msg.sender = kPeer;
        msg.sendTime = 1765000000000LL;
        msg.sendState = 0;
        msg.msgType = type;
        msg.content = content;
        msg.ParseContent();
        ASSERT_EQ(msg.contentError, ContentError::NotJson);
        for (int i = 0; i < 5; ++i) {
            ShowOnce(msg); // the caches of a first showing fill
        }
        const size_t before = HeapInUse();
        for (int i = 0; i < 40; ++i) {
            ShowOnce(msg);
        }
        const size_t grown = HeapInUse() > before ? HeapInUse() - before : 0;
        // Qt's parser lost about 29 kB a showing here; what a showing keeps now (caches that grow by a
        // few hundred bytes) stays far below.
        EXPECT_LT(grown, 40u * 8u * 1024u) << grown << " bytes more after 40 showings";
    }
}

} // namespace refused_content_test
