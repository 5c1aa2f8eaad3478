// The chat controller on a real chat window (offscreen), its models left out: page ranges and
// anchors, the first page's markers, pushed messages, the input's result codes and the drafts.

#include "ui/chat/controller/im_controller.h"
#include "ui/pickers/org_select_user_controller.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/im_wnd.h"
#include "ui/message_list/table_view/table_view_cell.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/chat/widgets/participant_list.h"
#include "ui/shared/niuniuscreenshot.h"
#include "ui/shared/tip_wnd.h"
#include "ui/message_list/table_view/table_view.h"

#include "client_utils/sensitive_words.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"

#include "../message_box_answer.h"

#include <QFileInfo>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QStackedWidget>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Alice is 2^32 + 55 and bob 2^32 + 56. A gid cut to 32 bits anywhere on the way would come out as
// 55 or 56 and fail the comparisons.
constexpr qint64 kAlice = 4294967351LL; // ids above 2^32, as the fixtures use
constexpr qint64 kBob = 4294967352LL;
// This is 2^32 + 1000: cut to 32 bits it would be 1000, so ranges and lookups built on it show a
// lost upper half.
constexpr qint64 kBase = 4294968296LL; // a message id above 2^32

// Opens the controller's inner handlers and state to the tests. With no models behind it, a test
// plays both sides: it seeds the state a request would have left, then calls the handler that
// takes the answer.
class TestController : public CIMController {
public:
    using CIMController::_cacheInputDraft;
    using CIMController::_onFirstPage;
    using CIMController::_onOpenSessDone;
    using CIMController::_openIMWnd;
    // Sets the shown session and the signed-in gid without opening anything. The window is not
    // told, so a test that needs both sides to agree must also give the window its gid and
    // session.
    void SetShown(const QString& sessId, qint64 myGid)
    {
        m_curSessId = sessId;
        m_myGid = myGid;
    }
    // An open history request is recorded twice: its id in the set below, and its session in this
    // map. A test that plays an answer fills both first, since an answer whose id is unknown is
    // dropped.
    std::map<QString, QString>& ReqSessIds() { return m_reqSessIdMap; }
    QSet<QString>& HistoryReqIds() { return m_historyReqIds; }
    // The marker decides what a reload answer does. With 0 the page replaces the view; with a
    // message id it does so only if the page holds that message.
    void SetReloadMarker(qint64 marker) { m_reloadMarker = marker; }
    void ConnectWnd(CIMWnd* wnd) { _connectIMWndToCtrl(wnd); }
    // Stores the record under its own session id, where the controller looks up roles, members and
    // type. Caching the same id again replaces the earlier record.
    void Cache(const CSessionInfo& sess) { m_sessInfoCache[sess.sessionId] = sess; }
    using CIMController::_showTipWnd;
    void CacheShow(const QString& sessId, const IMShowInfo& info) { m_imShowInfoCache[sessId] = info; }
    void SetEntName(const QString& name) { m_entName = name; }
    // The hook keeps a reference to the window, so the window has to outlive the controller. Tests
    // declare the window first, which makes it the last of the two to be destroyed.
    void UseWnd(CIMWnd& wnd)
    {
        CIMController::Hooks hooks;
        hooks.imWnd = [&wnd] { return &wnd; };
        SetHooks(hooks);
    }
    using CIMController::_onSearchParticipantChanged;
    using CIMController::_showTopTipWnd;
    using CIMController::_onGetSessMuteDone;
};

// Builds a session from the three ids that page ranges depend on: the read position, the bound
// above which pages may start, and the newest id. The types used in these tests are 0 for
// one-to-one, 1 for a group, 6 for an app, and 10 and 11 for their interconnected forms.
CSessionInfo Session(const QString& id, qint64 lastRead, qint64 firstLocal, qint64 max, int type = 1)
{
    CSessionInfo s;
    s.sessionId = id;
    s.type = type;
    s.lastReadMsgId = lastRead;
    s.firstMsgIdLocal = firstLocal;
    s.maxMsgId = max;
    return s;
}

// Builds a parsed text message. The text is put into the JSON as it is, so a quote or a backslash
// in it would have to be escaped by the caller. Ids may carry a fraction, as local messages do.
CMsgInfo Text(const QString& sessId, double id, qint64 sender, const QString& text = QStringLiteral("hi"))
{
    CMsgInfo m;
    m.sessionId = sessId;
    m.msgId = id;
    m.sender = sender;
    m.msgType = kMsgTypeText;
    // Times follow the ids, one second per id, so sorting by time and by id agree. The fraction of
    // a local id is cut off here: 152.5 gets the time of 152.
    m.sendTime = 1765000000000 + static_cast<qint64>(id) * 1000;
    m.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"%1\"}]}").arg(text);
    // ParseContent works from msgType and content, so both must be set before it runs.
    m.ParseContent();
    return m;
}

// Turns a text message into one that mentions atGid; gid 1 stands for all members. The segment is
// added after the parse and the content is left alone, so parsing such a message again would lose
// the mention.
CMsgInfo Mention(const QString& sessId, double id, qint64 sender, qint64 atGid)
{
    CMsgInfo m = Text(sessId, id, sender);
    m.msgType = kMsgTypeRichText;
    auto at = std::make_shared<UIAtSegment>();
    at->gids.insert(atGid);
    m.segments.push_back(at);
    return m;
}

// Leaves out rows without a server id, such as the unread divider and unsent messages, so that a
// test can compare the first and last real message of the view.
std::vector<double> Ids(const CMsgInfoList& list)
{
    std::vector<double> ids;
    for (const CMsgInfo& m : list) {
        if (m.msgId > 0) {
            ids.push_back(m.msgId);
        }
    }
    return ids;
}

// The page begins 19 ids below the read position to give some context: 100 - 19 = 81, up to the
// newest, 150. With 19995 unread messages it shrinks to the newest twenty, 20000 - 19 = 19981. It
// does not start at or below the local bound: with 40 it starts at 41, and when the bound equals
// the newest id nothing is asked for.
TEST(IMControllerPages, FirstPageRanges)
{
    struct Case {
        qint64 lastRead, firstLocal, max;
        bool asks;
        double from, to;
    } cases[] = {
        {100, 0, 150, true, 81, 150},
        {5, 0, 20000, true, 19981, 20000},
        {150, 150, 150, false, 0, 0},
        {0, 40, 45, true, 41, 45},
        {kBase + 100, kBase, kBase + 150, true, double(kBase + 81), double(kBase + 150)},
    };
    for (const Case& c : cases) {
        double from = 0;
        double to = 0;
        ASSERT_EQ(CIMController::FirstPageRange(Session("s", c.lastRead, c.firstLocal, c.max), from, to), c.asks)
            << c.lastRead << " " << c.max;
        // When no page is to be asked for, the range has no meaning and is not compared.
        if (c.asks) {
            EXPECT_EQ(from, c.from) << c.lastRead;
            EXPECT_EQ(to, c.to) << c.lastRead;
        }
    }
}

// An older page reaches twenty ids below the oldest one shown and ends just before it: for 50 that
// is 30 to 49. A local bound of 40 raises the start to 41, and with 41 as the oldest nothing is
// left between the two.
TEST(IMControllerPages, OlderAndNewerPagesAndTheirAnchors)
{
    struct Older {
        double oldest;
        qint64 firstLocal;
        bool asks;
        double from, to;
    } older[] = {
        {50, 40, true, 41, 49},
        {50, 10, true, 30, 49},
        {41, 40, false, 0, 0},
        // Below a local message: about twenty ids, not the whole history.
        {100.000002, 0, true, 80, 100.000001},
    };
    for (const Older& c : older) {
        double from = 0;
        double to = 0;
        ASSERT_EQ(CIMController::OlderPageRange(Session("s", 0, c.firstLocal, 1000), c.oldest, from, to), c.asks)
            << c.oldest;
        if (c.asks) {
            // Local ids differ by millionths, which a double does not hold exactly, so the
            // comparison allows 1e-9: far finer than the 1e-6 step between two such ids.
            EXPECT_NEAR(from, c.from, 1e-9) << c.oldest;
            EXPECT_NEAR(to, c.to, 1e-9) << c.oldest;
        }
    }
    double from = 0;
    double to = 0;
    // A newer page covers ten ids: after 75 it is 76 to 85.
    CIMController::NewerPageRange(75, from, to);
    EXPECT_EQ(from, 76);
    EXPECT_EQ(to, 85);
    // After a local message the step of one would skip a server id, so the range starts at the
    // whole part, 75, and ends ten above the local id, at 85.000001.
    CIMController::NewerPageRange(75.000001, from, to);
    EXPECT_NEAR(from, 75.0, 1e-9);
    EXPECT_NEAR(to, 85.000001, 1e-9);

    // The anchor is the session id, a dash, the whole part of the message id, a dot and the count
    // of millionths: 100.000002 gives 100.2 and a whole 120 gives 120.0. The parts must be exact,
    // since a rounded value would name a different message.
    EXPECT_EQ(CIMController::LoadMoreAnchor("s", 100.000002), "s-100.2");
    EXPECT_EQ(CIMController::LoadMoreAnchor("s1", 120), "s1-120.0");
    EXPECT_EQ(CIMController::LoadMoreAnchor("s1", 120.000003), "s1-120.3");
    EXPECT_EQ(CIMController::LoadMoreAnchor("g", double(kBase)), QStringLiteral("g-%1.0").arg(kBase));
}

// The divider's place is an index into the page, namely the row it is inserted before. With ids 98
// to 102 read up to 100, it goes in at index 3, before 101. A page that shows nothing read has no
// place for it and gives -1, as the beginning of the unread part lies outside the page.
TEST(IMControllerPages, TheUnreadDividerFollowsTheLastReadMessageOnThePage)
{
    // Rows are bob's, or alice's own (the signed-in user) where marked.
    const auto page = [](std::initializer_list<std::pair<double, bool>> rows) {
        CMsgInfoList list;
        for (const auto& [id, own] : rows) {
            list.push_back(Text("s", static_cast<qint64>(id), own ? kAlice : kBob));
            // The id is set again as the double given, because the cast above drops a fraction.
            // Negative ids such as -5 stand for rows that have no server id.
            list.back().msgId = id;
        }
        return list;
    };
    // Shorthand for pages with bob's rows only, built one row at a time through the lambda above
    // so that both kinds of page are made alike.
    const auto bobs = [&page](std::initializer_list<double> ids) {
        CMsgInfoList list;
        for (const double id : ids) {
            list.push_back(page({{id, false}}).front());
        }
        return list;
    };
    constexpr bool me = true;
    constexpr bool bob = false;
    constexpr int none = -1;
    struct Case {
        const char* name;
        CMsgInfoList page;
        qint64 lastRead;
        int place;
        int placeInChat; // where nothing below the read position is unread, the chat has none
    } cases[] = {
        {"after the last read one", bobs({98, 99, 100, 101, 102}), 100, 3, 3},
        {"a page of unread messages only has none", bobs({1, 2, 3}), 0, -1, -1},
        {"nor one read before the page began", bobs({41, 42, 43}), 30, -1, -1},
        {"the last read one gone: after the one before it", bobs({98, 99, 101, 102}), 100, 2, 2},
        {"the newest is the last read: at the end", bobs({98, 99, 100}), 100, 3, none},
        {"all older than the read position: none", bobs({97, 98, 99}), 100, -1, -1},
        {"own local rows do not place it", bobs({98, 99, 100, 101, -5}), 100, 3, 3},
        {"read to the end, own local rows after it", bobs({98, 99, 100, -5}), 100, 3, none},
        {"ids above 2^32", bobs({double(kBase + 9), double(kBase + 10), double(kBase + 11)}), kBase + 10, 2, 2},
        // The read position may lag behind one's own messages: they are never unread.
        {"own messages after the read position: below them",
         page({{98, bob}, {99, bob}, {100, bob}, {101, me}, {102, me}, {103, me}}), 100, 6, none},
        {"own messages after one unread: above bob's",
         page({{99, bob}, {100, me}, {101, bob}, {102, me}}), 99, 2, 2},
        {"own messages only, the read position far below",
         page({{double(kBase + 41), me}, {double(kBase + 42), me}}), kBase + 30, 2, none},
        {"own messages up to bob's unread ones",
         page({{double(kBase + 41), me}, {double(kBase + 42), bob}, {double(kBase + 43), bob}}), kBase + 30, 1, 1},
    };
    for (const Case& c : cases) {
        // Each page is placed twice. With the last argument true, the divider may stand at the
        // very end: ids 98 to 100 read up to 100 give 3. Without it, a divider with no unread
        // message of others below it is left out, so the same page gives -1.
        EXPECT_EQ(CIMController::UnreadDividerPlace(c.page, c.lastRead, kAlice, true), c.place) << c.name;
        EXPECT_EQ(CIMController::UnreadDividerPlace(c.page, c.lastRead, kAlice), c.placeInChat) << c.name << " (chat)";
    }
}

// Counting needs three things at once: the message is newer than the read position, here 100, it
// comes from somebody else, and it mentions either the signed-in gid or gid 1. Each row that
// expects false breaks one of them, so a dropped condition shows up as a single failing row.
TEST(IMControllerPages, MentionsOfMeOrEveryoneFromOthersCount)
{
    struct Case {
        CMsgInfo msg;
        bool atMe;
    } cases[] = {
        {Mention("g", 120, kBob, 1), true},
        {Mention("g", 120, kBob, kAlice), true},
        {Mention("g", 120, kAlice, 1), false}, // her own "All members"
        {Mention("g", 90, kBob, 1), false}, // already read
        {Mention("g", 120, kBob, 77), false},
        {Text("g", 120, kBob), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CIMController::IsAtMeMsg(c.msg, 100, kAlice), c.atMe) << c.msg.msgId << " " << c.msg.sender;
    }
}

// Fixes the exact text of the drafts file, so that stored drafts stay readable. Changing a key or
// leaving out an empty field breaks this comparison, even where the new form would be equivalent
// for a reader of JSON.
TEST(IMControllerPages, DraftsFileFollowsTheStoredForm)
{
    CMsgInfo text = Text("s2", 0, kAlice, "draft");
    text.text = QStringLiteral("draft");
    // The blanks around the name are there to be trimmed: the file is expected to hold plain
    // "bob".
    text.atGidToName.push_back({kBob, QStringLiteral("  bob ")});
    CMsgInfo file;
    file.msgType = kMsgTypeFile;
    file.content = QStringLiteral("{}");
    file.fileInfo.filePath = QStringLiteral("/tmp/a.txt");
    file.fileInfo.fileName = QStringLiteral("a.txt");
    // The sessions are given in the order s2, s1, but the map sorts by session id, so s1 is
    // written first.
    const std::map<QString, CMsgInfoList> drafts{{"s2", {text}}, {"s1", {file}}};
    const QByteArray json = QJsonDocument(CIMController::DraftsToJson(drafts)).toJson(QJsonDocument::Compact);
    // Qt writes the keys of an object in alphabetical order, which is why the text can be compared
    // as a whole. The message content is itself JSON stored as a string, so its quotes must appear
    // escaped in the expected text.
    EXPECT_EQ(json.toStdString(),
              QStringLiteral(
                  "{\"draft\":[{\"msgList\":[{\"atGidToName\":[],\"content\":\"\",\"fileId\":\"\",\"fileName\":\"a.txt\","
                  "\"filePath\":\"/tmp/a.txt\",\"folderPath\":\"\",\"jsonContent\":\"{}\",\"msgType\":3}],\"sessId\":\"s1\"},"
                  "{\"msgList\":[{\"atGidToName\":[{\"atGid\":%1,\"atName\":\"bob\"}],\"content\":\"draft\",\"fileId\":\"\","
                  "\"fileName\":\"\",\"filePath\":\"\",\"folderPath\":\"\",\"jsonContent\":\"%2\",\"msgType\":0}],"
                  "\"sessId\":\"s2\"}]}")
                  .arg(kBob)
                  .arg(QString(text.content).replace("\"", "\\\""))
                  .toStdString());
    // Without drafts the file still has its "draft" key with an empty list; it is not an empty
    // object.
    EXPECT_EQ(QJsonDocument(CIMController::DraftsToJson({})).toJson(QJsonDocument::Compact), "{\"draft\":[]}");
}

// A shown chat window and a controller joined by hooks, with no models. Tests call the
// controller's handlers directly and then read the result from the window's message list, its
// input or its lists of unread and mentioned ids.
class IMControllerWnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wnd.resize(900, 700);
        m_wnd.show();
        CIMController::Hooks hooks;
        hooks.imWnd = [this] { return &m_wnd; };
        hooks.mainWnd = [this]() -> QWidget* { return &m_wnd; };
        m_ctrl->SetHooks(hooks);
    }
    // The sensitive word settings belong to the process and not to the controller, so a test that
    // turns them on would otherwise change what later tests may type.
    void TearDown() override
    {
        SetSensitiveWordsOnOff(false);
        SetSensitiveWords({});
    }
    // Makes the controller and the window agree on the shown session and the signed-in user. Both
    // are needed: the controller drops pages and pushes of sessions other than its own current
    // one, and the window keeps its own copy for display.
    void Show(const CSessionInfo& sess)
    {
        m_ctrl->SetShown(sess.sessionId, kAlice);
        m_wnd.SetMyGid(kAlice);
        m_wnd.SetCurSession(sess);
    }
    // Both ends are included, and row i holds id from + i. Odd ids are bob's and even ones
    // alice's, so a longer page mixes own messages with those of the peer.
    CMsgInfoList Page(const QString& sessId, int from, int to)
    {
        CMsgInfoList list;
        for (int id = from; id <= to; ++id) {
            list.push_back(Text(sessId, id, id % 2 ? kBob : kAlice));
        }
        return list;
    }
    // Declared before the controller, and so destroyed after it: the controller's hooks point at
    // this window.
    CIMWnd m_wnd;
    std::shared_ptr<TestController> m_ctrl = std::make_shared<TestController>();
};

// The page holds ids 81 to 150 with the read position at 100. The test checks three results of one
// call: the divider below 100, the mention list with 111 only, and the unread list with the
// remaining ids above 100.
TEST_F(IMControllerWnd, FirstPageMarksTheDividerUnreadAndMentions)
{
    const CSessionInfo sess = Session("g1", 100, 0, 150);
    Show(sess);
    CMsgInfoList page = Page("g1", 81, 150);
    // Row 30 of a page that starts at 81 is id 111, and the next row is 112. Both lie above the
    // read position of 100, so only the sender decides which one counts as a mention.
    page[30] = Mention("g1", 111, kBob, 1); // unread, to everyone
    page[31] = Mention("g1", 112, kAlice, 1); // her own
    m_ctrl->_onFirstPage(sess, false, false, QString(), page);

    const CMsgInfoList shown = m_wnd.GetMsgListDelegate()->GetMsgInfoList();
    const auto divider = std::find_if(shown.begin(), shown.end(),
                                      [](const CMsgInfo& m) { return m.msgType == kMsgTypeHistoryTip; });
    ASSERT_NE(divider, shown.end());
    // Walks upwards from the divider to the nearest row with a server id, because the row directly
    // above may be one without, such as a time line. That message must be the last one read.
    const auto before = std::find_if(std::make_reverse_iterator(divider), shown.rend(),
                                     [](const CMsgInfo& m) { return m.msgId > 0; });
    ASSERT_NE(before, shown.rend());
    EXPECT_EQ(before->msgId, 100);
    EXPECT_EQ(m_wnd.GetAtMsgList(), QList<qint64>{111});
    const QList<qint64> unread = m_wnd.GetUnreadMsgList();
    // The unread ids are 50 in number, 101 to 150, and 111 is listed under the mentions instead,
    // which leaves 49. Alice's own messages stay in this list, as the check for 112 shows.
    EXPECT_EQ(unread.size(), 49); // 101..150 without the mention of 111
    EXPECT_FALSE(unread.contains(111));
    EXPECT_TRUE(unread.contains(112));
    EXPECT_EQ(unread.front(), 101);
    EXPECT_EQ(unread.back(), 150);
    EXPECT_EQ(m_ctrl->SessNewestMsgId("g1"), 150);
}

// A first page may arrive after the user has moved on. It must not touch the rows on screen, but
// its newest id is still recorded for the session it belongs to, which here is not the shown one.
TEST_F(IMControllerWnd, FirstPageOfAnotherSessionIsDroppedButNewestIdKept)
{
    Show(Session("g1", 100, 0, 150));
    m_ctrl->_onFirstPage(Session("g1", 100, 0, 150), false, false, QString(), Page("g1", 131, 150));
    const size_t rows = m_wnd.GetMsgListDelegate()->GetMsgInfoList().size();

    CMsgInfoList other = Page("g2", 1, 10);
    // Id 0 marks a message that the server has not numbered yet. Taking the last row's id as the
    // newest would store 0 here instead of 10.
    CMsgInfo unsent = Text("g2", 0, kAlice);
    other.push_back(unsent);
    m_ctrl->_onFirstPage(Session("g2", 0, 0, 10), false, false, QString(), other);
    EXPECT_EQ(m_wnd.GetMsgListDelegate()->GetMsgInfoList().size(), rows);
    // Unsent rows at the end: the newest id is the newest with a server id.
    EXPECT_EQ(m_ctrl->SessNewestMsgId("g2"), 10);
}

// Walks through pushes in one chat, each building on the rows left by the one before: the next ids
// are appended, a repeat adds nothing, a push that does not join up with the rows raises only the
// tip, and another session's push is ignored.
TEST_F(IMControllerWnd, PushedMessagesInsertRepeatAndGap)
{
    const CSessionInfo sess = Session("g1", 150, 0, 150);
    Show(sess);
    m_ctrl->_onFirstPage(sess, false, false, QString(), Page("g1", 131, 150));

    // The page ends at 150 and the push starts at 151, so it joins without a gap and its rows are
    // added.
    m_ctrl->_onNewMessage("g1", Page("g1", 151, 153));
    EXPECT_EQ(Ids(m_wnd.GetMsgListDelegate()->GetMsgInfoList()).back(), 153);
    EXPECT_EQ(m_ctrl->SessNewestMsgId("g1"), 153);
    const size_t rows = m_wnd.GetMsgListDelegate()->GetMsgInfoList().size();

    // The same push again: already shown.
    m_ctrl->_onNewMessage("g1", Page("g1", 151, 153));
    EXPECT_EQ(m_wnd.GetMsgListDelegate()->GetMsgInfoList().size(), rows);

    // Less than its count away but not equal: only the tip, for the peers' messages.
    m_wnd.ClearNewMsgList();
    CMsgInfoList gap = {Text("g1", 152.5, kBob), Text("g1", 154, kAlice), Text("g1", 155, kBob)};
    // The message keeps the time of 155 but gets the id 154.5, so the newest id in the push is
    // fractional.
    gap.back().msgId = 154.5;
    m_ctrl->_onNewMessage("g1", gap);
    EXPECT_EQ(m_wnd.GetMsgListDelegate()->GetMsgInfoList().size(), rows);
    // The list holds whole ids: 152.5 becomes 152 and 154.5 becomes 154. Alice's own message does
    // not count as new to her, so two of the three messages remain.
    EXPECT_EQ(m_wnd.NewMsgList(), (QList<qint64>{152, 154}));

    // Pushes for another session do not touch the window.
    m_ctrl->_onNewMessage("g9", Page("g9", 1, 3));
    EXPECT_EQ(m_wnd.GetMsgListDelegate()->GetMsgInfoList().size(), rows);

    // Out of order ids go in by id, not at the end.
    m_ctrl->_onNewMessage("g1", {Text("g1", 160, kBob)});
    m_ctrl->_onNewMessage("g1", {Text("g1", 158, kBob)});
    const std::vector<double> ids = Ids(m_wnd.GetMsgListDelegate()->GetMsgInfoList());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

// A request id is good for one answer. The first one puts the older rows on top and removes the id
// from the records; a second answer with the same id, or one with an id nobody asked for, must
// leave the view as it is, or rows would show up twice.
TEST_F(IMControllerWnd, HistoryAnswersAreUsedOnceAndLeaveTheirMaps)
{
    const CSessionInfo sess = Session("g1", 150, 0, 150);
    Show(sess);
    m_ctrl->_onFirstPage(sess, false, false, QString(), Page("g1", 131, 150));
    // Stands in for the request itself: the answer for r1 is accepted only because r1 is noted as
    // open.
    m_ctrl->HistoryReqIds().insert("r1");
    m_ctrl->ReqSessIds()["r1"] = "g1";
    m_ctrl->_onGetSessHistoryMsgInfoListDone("r1", Page("g1", 111, 130), 0);
    const size_t rows = m_wnd.GetMsgListDelegate()->GetMsgInfoList().size();
    EXPECT_EQ(Ids(m_wnd.GetMsgListDelegate()->GetMsgInfoList()).front(), 111);
    EXPECT_TRUE(m_ctrl->ReqSessIds().empty());
    m_ctrl->_onGetSessHistoryMsgInfoListDone("r1", Page("g1", 91, 110), 0);
    m_ctrl->_onGetSessHistoryMsgInfoListDone("unknown", Page("g1", 91, 110), 0);
    EXPECT_EQ(m_wnd.GetMsgListDelegate()->GetMsgInfoList().size(), rows);
}

// A reload replaces the whole view instead of adding to it, so the controller has to be sure that
// the page is the wanted one. The steps share one window, and each starts from the rows the
// previous one left.
TEST_F(IMControllerWnd, ReloadPagesFollowTheirMarker)
{
    const CSessionInfo sess = Session("g1", kBase + 150, 0, kBase + 150);
    Show(sess);
    const auto page = [](qint64 from, qint64 to) {
        CMsgInfoList list;
        for (qint64 id = from; id <= to; ++id) {
            list.push_back(Text("g1", double(id), kBob));
        }
        return list;
    };
    m_ctrl->_onFirstPage(sess, false, false, QString(), page(kBase + 131, kBase + 150));
    // Notes a request as open, as asking the server would. An answer uses up its entry, so each
    // answer played below needs its own call, even when the request id is the same.
    const auto ask = [this](const QString& reqId, const QString& sessId = QStringLiteral("g1")) {
        m_ctrl->HistoryReqIds().insert(reqId);
        m_ctrl->ReqSessIds()[reqId] = sessId;
    };

    // A reply's quote that the reload does not hold: the tip, and the old page stays.
    m_ctrl->SetReloadMarker(kBase + 50);
    ask("r1");
    m_ctrl->_onGetSessHistoryMsgInfoListDone("r1", page(kBase + 60, kBase + 80), 5);
    // The wanted message, kBase + 50, lies below the page that starts at kBase + 60, so the view
    // must still begin with the old first row, kBase + 131.
    EXPECT_EQ(Ids(m_wnd.GetMsgListDelegate()->GetMsgInfoList()).front(), double(kBase + 131));

    // One that it holds: the page replaces the view.
    m_ctrl->SetReloadMarker(kBase + 70);
    // The marker kBase + 70 lies within kBase + 60 to kBase + 80, so this time the old rows go and
    // the view holds just that page.
    ask("r2");
    m_ctrl->_onGetSessHistoryMsgInfoListDone("r2", page(kBase + 60, kBase + 80), 5);
    std::vector<double> ids = Ids(m_wnd.GetMsgListDelegate()->GetMsgInfoList());
    EXPECT_EQ(ids.front(), double(kBase + 60));
    EXPECT_EQ(ids.back(), double(kBase + 80));

    // Marker 0 (the unread reload): the page replaces the view too.
    m_ctrl->SetReloadMarker(0);
    ask("r3");
    m_ctrl->_onGetSessHistoryMsgInfoListDone("r3", page(kBase + 100, kBase + 150), 5);
    ids = Ids(m_wnd.GetMsgListDelegate()->GetMsgInfoList());
    EXPECT_EQ(ids.front(), double(kBase + 100));
    // Both ends count: 100 to 150 are 51 rows. The size also shows that none of the rows from the
    // page before were kept.
    EXPECT_EQ(ids.size(), 51u);

    // A late reload of a session left meanwhile, even of one whose rows look like this one's: the
    // chat shown keeps its rows and its input.
    m_wnd.GetInputEdit()->setPlainText(QStringLiteral("next message"));
    // Both markers would let the page replace the view, as the steps above show: 0 without a
    // condition, and kBase + 70 because the page holds it. Only the session noted for the request,
    // g2, can stop it here.
    for (const qint64 marker : {qint64(0), kBase + 70}) {
        m_ctrl->SetReloadMarker(marker);
        ask("late", QStringLiteral("g2"));
        m_ctrl->_onGetSessHistoryMsgInfoListDone("late", page(kBase + 60, kBase + 80), 5);
        EXPECT_EQ(Ids(m_wnd.GetMsgListDelegate()->GetMsgInfoList()).size(), 51u) << marker;
    }
    EXPECT_EQ(m_wnd.GetInputEdit()->toPlainText(), QStringLiteral("next message"));

    // A search hit above 2^32 in the shown session: the jump succeeds at once, none stays pending.
    const QString hit = QStringLiteral("{\"sessionId\":\"g1\",\"msgId\":%1}").arg(kBase + 120);
    m_ctrl->LocateMsg(hit);
    EXPECT_EQ(m_ctrl->PendingJump("g1"), 0);
    // One outside the page stays pending until a page brings it.
    m_ctrl->LocateMsg(QStringLiteral("{\"sessionId\":\"g1\",\"msgId\":%1}").arg(kBase + 10));
    EXPECT_EQ(m_ctrl->PendingJump("g1"), kBase + 10);
    // The answers above have used up their entries, so the one left is the request the jump has
    // just made. Its id is generated by the controller and has to be read back in order to answer
    // it.
    EXPECT_EQ(m_ctrl->HistoryReqIds().size(), 1);
    const QString reqId = *m_ctrl->HistoryReqIds().begin();
    // Neither 0 nor the id of a message on the page, so the marker fits neither of the reload
    // cases above.
    m_ctrl->SetReloadMarker(-1);
    m_ctrl->_onGetSessHistoryMsgInfoListDone(reqId, page(kBase + 1, kBase + 20), 5);
    EXPECT_EQ(m_ctrl->PendingJump("g1"), 0);
}

// A change of the muted group (a rename, a member) keeps the mute rule whole: the exempt member keeps
// the input, a plain one does not get it back.
TEST_F(IMControllerWnd, AGroupChangeKeepsTheExemptMembersInputInAMutedGroup)
{
    // Type 1 with bob as the initiator: alice is a plain member, so neither of her two roles in
    // the loop below frees her from the mute; only the exempt list can.
    CSessionInfo sess = Session("g1", 0, 0, 0, 1);
    sess.initiator = kBob;
    sess.members = {kAlice, kBob};
    Show(sess);
    m_ctrl->Cache(sess);
    // Exempt first, then plain: the second pass has to disable an input that the first one left
    // enabled, and the session change after it must not enable it again.
    for (const bool exempt : {true, false}) {
        SessMuteInfo muted;
        muted.sessionId = QStringLiteral("g1");
        muted.mute = true;
        if (exempt) {
            // The gids of the record are the members who may still write while the group is muted.
            // Left empty, nobody is exempt.
            muted.gids = {kAlice};
        }
        m_ctrl->_onGetSessMuteDone(true, muted);
        EXPECT_EQ(m_wnd.GetInputEdit()->isEnabled(), exempt);
        // The message menu's "Reply" (and a forward into the group) follow the same record.
        CMsgInfo msg;
        msg.sessionId = sess.sessionId;
        msg.msgId = 1;
        msg.sender = kBob;
        EXPECT_EQ(m_ctrl->MsgMenuContext(msg).replyMuted, !exempt) << (exempt ? "exempt" : "plain member");
        // The title differs in each pass, so the change handler is given a record that really
        // changed.
        sess.title = exempt ? QStringLiteral("renamed") : QStringLiteral("renamed again");
        m_ctrl->_onRecvSessChangedSucc(sess, IMShowInfo(), {});
        EXPECT_EQ(m_wnd.GetInputEdit()->isEnabled(), exempt) << (exempt ? "exempt" : "plain member");
    }
}

// A mention scrolled into view is seen: the "@" tip counts only the ones still off screen.
TEST_F(IMControllerWnd, TheMentionTipShrinksAsMentionsComeIntoView)
{
    const CSessionInfo sess = Session("g1", 140, 0, 150);
    Show(sess);
    CMsgInfoList page = Page("g1", 141, 150);
    // Row 9 of the page from 141 is id 150, the newest. It lies above the read position of 140 and
    // mentions alice, so it is put on the list behind the "@" tip.
    page[9] = Mention("g1", 150, kBob, kAlice);
    m_ctrl->_onFirstPage(sess, false, false, QString(), page);
    ASSERT_EQ(m_wnd.GetAtMsgList(), QList<qint64>{150});
    m_wnd.GetMsgListWidget()->ScrollToBottom();
    // The rows may need some turns of the event loop to reach their place after the scroll. Each
    // poll therefore reports a scroll again, as a single early call could still find the mention
    // off screen.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            m_ctrl->_onUIOutputRichEditScrollChanged("g1");
            return m_wnd.GetAtMsgList().isEmpty();
        },
        5000));
}

TEST_F(IMControllerWnd, OlderPagesOfTheViewKeepFractionalIds)
{
    const CSessionInfo sess = Session("g1", 150, 0, 150);
    Show(sess);
    // The handler looks up the session's record for the ids that bound the page, so the session
    // has to be in the cache.
    m_ctrl->Cache(sess);
    m_ctrl->ConnectWnd(&m_wnd);
    // Counts connections that could not be made. A signal whose parameters no longer fit its slot
    // would show up here instead of as a click that does nothing.
    EXPECT_EQ(m_ctrl->FailedConnections(), 0);
    // The view's request reaches the controller once, with its local id whole.
    emit m_wnd.GetMsgListDelegate()->onLoadMoreMsgAtTop("g1", 100.000002, 0);
    // One signal, one request: a second connection to the same signal would leave two entries in
    // the map.
    ASSERT_EQ(m_ctrl->ReqSessIds().size(), 1u);
    // The side history list's, relayed by the window, too.
    emit m_wnd.onLoadMoreMsgAtTop("g1", 120, 1);
    EXPECT_EQ(m_ctrl->ReqSessIds().size(), 2u);
}

// Pictures of the two tips over the message view, at the scale of the run, in
// <build>/screenshots/im_controller.
TEST_F(IMControllerWnd, TipsOverTheMessageView)
{
    const CSessionInfo sess = Session("g1", 150, 0, 150);
    Show(sess);
    m_ctrl->_onFirstPage(sess, false, false, QString(), Page("g1", 131, 150));
    // A duration of 0 means that the tip has no end of its own; the toasts further down are given
    // 1500 ms instead.
    m_ctrl->_showTipWnd(QStringLiteral("Loading"), QStringLiteral(":/im_wnd/20000_005_s16.gif"), 0);
    m_ctrl->_showTopTipWnd(QStringLiteral("Your ip is forbidden to download file"), QString(), 0);
    QTest::qWait(50);
    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR");
    // Pictures are taken only when the build directory is given in the environment. The scale is
    // part of the file name, so runs at different scales do not overwrite each other's pictures.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir + QStringLiteral("/screenshots/im_controller"));
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        EXPECT_TRUE(m_wnd.grab().save(dir + QStringLiteral("/screenshots/im_controller/tips_%1.png").arg(scale)));
    }
    // The Loading tip waits for its page; an answer ends it.
    const auto tips = m_wnd.GetMsgListWidget()->findChildren<QWidget*>(QStringLiteral("TipWnd"));
    EXPECT_FALSE(tips.isEmpty());
    // Every toast is one line high, with or without its icon, however short its text.
    for (const QString& icon : {QString(), QStringLiteral(":/common_res/10000_001.png")}) {
        const CTipWnd* toast = m_ctrl->_showTipWnd(QStringLiteral("Forwarded successfully"), icon, 1500);
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->height(), 40);
        // The height is fixed at 40, so the width has to be above 80. A label that wraps its text
        // into a narrow column would fail this.
        EXPECT_GT(toast->width(), 2 * toast->height()) << "a tall narrow box";
    }
}

// The result code tells the caller why there is nothing to send, and the list is filled only
// together with kInputOk. The second argument chooses the use: 0 collects the input for sending,
// with the limit and the word filter applied, and 1 collects it for a draft, with neither.
TEST_F(IMControllerWnd, InputResultCodes)
{
    Show(Session("s1", 0, 0, 0, 0));
    CInputTextEdit* input = m_wnd.GetInputEdit();
    std::vector<CMsgInfo> out;

    input->setPlainText(QStringLiteral("hello"));
    EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 0), CIMController::kInputOk);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sessionId, "s1");
    EXPECT_EQ(out[0].sender, kAlice);
    EXPECT_EQ(out[0].sendState, 1);
    // The request id is what ties the server's later answer to this row, so it must be there
    // before the message is sent.
    EXPECT_FALSE(out[0].reqId.isEmpty());

    // A quote with only blanks beside it.
    m_wnd.ClearInputEdit();
    // A reply needs words of its own. The quote alone, or one with blanks, a tab or a line break
    // beside it, is reported as a blank reply and not sent.
    CMsgInfo quoted = Text("s1", 77, kBob, "original");
    m_wnd.InsertReplyObject(quoted);
    input->insertPlainText(QStringLiteral("  \n "));
    EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 0), CIMController::kInputBlankReply);
    EXPECT_TRUE(out.empty());
    // ... or with only marks that show nothing.
    m_wnd.ClearInputEdit();
    m_wnd.InsertReplyObject(quoted);
    // A right-to-left mark, a zero width space, a plain space and a directional isolate:
    // characters that take part in layout but draw nothing. A plain trim of blanks would leave
    // some of them and let an empty-looking reply through.
    input->insertPlainText(QStringLiteral("\u200f\u200b \u2066"));
    EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 0), CIMController::kInputBlankReply);
    EXPECT_TRUE(out.empty());

    // 8000 characters pass, 8001 are refused with the box; a draft keeps them without one.
    input->setPlainText(QString(8000, QLatin1Char('a')));
    EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 0), CIMController::kInputOk);
    input->setPlainText(QString(8001, QLatin1Char('a')));
    {
        // Has to exist before the call, because the box is modal and the call returns only after
        // it was answered. The inner scope ends the answerer before the next step sets up its own.
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 0), CIMController::kInputTooLong);
        EXPECT_TRUE(answer.asked);
        EXPECT_EQ(answer.text, "Word count exceeds limit!");
        EXPECT_TRUE(out.empty());
    }
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 1), CIMController::kInputOk);
        // Gives a box that was opened late the time to appear, so that the check below does not
        // pass just because it came too early.
        QTest::qWait(50);
        EXPECT_FALSE(answer.asked);
        EXPECT_EQ(out.size(), 1u);
    }

    // Sensitive words: masked, or the whole input blocked.
    SetSensitiveWordsOnOff(true);
    SetSensitiveWords({QStringLiteral("secret")});
    // Mode 1 replaces the word by asterisks and still sends the message; mode 2, set further down,
    // refuses the whole input and leaves the list empty.
    SetSensitiveWordsInterceptMode(1);
    input->setPlainText(QStringLiteral("the secret plan"));
    EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 0), CIMController::kInputOk);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].content.contains(QStringLiteral("***"))) << out[0].content.toStdString();
    // The masked word must be gone from the content itself, since that is what goes out, and not
    // merely be covered on screen.
    EXPECT_FALSE(out[0].content.contains(QStringLiteral("secret")));
    SetSensitiveWordsInterceptMode(2);
    input->setPlainText(QStringLiteral("the secret plan"));
    EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 0), CIMController::kInputBlocked);
    EXPECT_TRUE(out.empty());
    // Drafts are not filtered: they keep what was typed.
    EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 1), CIMController::kInputOk);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].content.contains(QStringLiteral("secret")));
}

// The chat with oneself must offer nothing that needs a second person: no invitation, no remote
// control, no shake. It is recognised by its session id, as its type may be 0, like a normal
// one-to-one chat, or 6.
TEST_F(IMControllerWnd, TheFileAssistantIsAChatWithNobodyElseWhateverItsType)
{
    // Asks whether the button would be visible whenever the window is, so the answer does not
    // depend on the window being on screen at that moment.
    const auto shown = [this](const char* name) { return m_wnd.findChild<QWidget*>(name)->isVisibleTo(&m_wnd); };
    m_ctrl->SetShown(QString(), kAlice);
    m_wnd.SetMyGid(kAlice);
    IMShowInfo peer;
    peer.title = QStringLiteral("Bob");
    // The chat with bob comes first as the counterpart: it shows that the three buttons do appear
    // for a peer, so their absence below is not just a default.
    m_ctrl->_openIMWnd("r1", Session(ClientUtils::MakeSingleSessId(kAlice, kBob), 0, 0, 0, 0), peer, {});
    m_wnd.ShowVncBtn(true);
    EXPECT_TRUE(shown("inviteBtn"));
    EXPECT_TRUE(shown("startVncBtn"));
    EXPECT_TRUE(shown("shakeBtn"));

    IMShowInfo files;
    files.title = QStringLiteral("File transfer");
    for (const int type : {0, 6}) {
        m_wnd.ResetWnd();
        const CSessionInfo assistant = Session(ClientUtils::MakeFileAssistantSessId(kAlice), 0, 0, 0, type);
        m_ctrl->_openIMWnd("r2", assistant, files, {});
        // The button is asked for after the opening, as a late answer about the right to use it
        // would do. For the assistant this must not bring it back.
        m_wnd.ShowVncBtn(true);
        EXPECT_FALSE(CIMWnd::HasPeer(assistant)) << type;
        EXPECT_EQ(m_wnd.findChild<QLineEdit*>("titleLabel")->text(), files.title) << type;
        EXPECT_FALSE(shown("inviteBtn")) << type;
        EXPECT_FALSE(shown("startVncBtn")) << type;
        EXPECT_FALSE(shown("shakeBtn")) << type;
    }
}

// Opening another chat drops the list of the one left without laying its rows out again (no cell is
// made on the way out), and the cells it had go.
TEST_F(IMControllerWnd, OpeningAnotherChatDropsTheOneLeftWithoutLayingItOutAgain)
{
    // Three times 2^32, so the row ids need more than 32 bits while a double still holds each of
    // them exactly.
    constexpr double kFirst = 4294967296.0 * 3;
    const CSessionInfo left = Session(QStringLiteral("4294967301-4294967302"), 0, 0, 0, 0);
    Show(left);
    CMsgInfoList page;
    // Eighty rows are more than a window of this size shows at once, so the table works with cells
    // for a part of them only.
    for (int i = 0; i < 80; ++i) {
        page.push_back(Text(left.sessionId, kFirst + i, i % 2 ? kBob : kAlice, QStringLiteral("row %1").arg(i)));
    }
    m_wnd.InitMsgList(page);
    QCoreApplication::processEvents(); // the pool is warmed for the chat shown
    CTableView* table = m_wnd.GetMsgListWidget();
    // Without cells in the old list, the checks below would hold without proving anything.
    ASSERT_FALSE(table->GetVisibleCells().isEmpty());

    // Counts the children added to the table while another chat opens. Cells are children of the
    // table, so a new layout of the old rows would raise the count. The filter returns false to
    // let the events go on as usual.
    struct Children final : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            added += event->type() == QEvent::ChildAdded ? 1 : 0;
            return false;
        }
        int added = 0;
    } made;
    // Installed only for the one call that switches the chat, and taken off straight after it, so
    // cells made earlier or later are not counted.
    table->installEventFilter(&made);
    IMShowInfo show;
    show.title = QStringLiteral("Next");
    m_ctrl->_onOpenSessDone(QStringLiteral("r2"), Session(QStringLiteral("4294967301-4294967303"), 0, 0, 0, 0), show, {});
    table->removeEventFilter(&made);
    EXPECT_EQ(made.added, 0) << "the chat left was laid out again";
    // Objects given to deleteLater live until the event loop gets to them. Sending just these
    // events makes the old cells go now, without running other events that might create new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(table->findChildren<CTableViewCell*>().isEmpty());
}

// Follows one draft through its life: cached on leaving a chat, kept over the stored one, put back
// into the input on return, and then taken out of the map so that it is held in one place only.
TEST_F(IMControllerWnd, DraftsFollowTheSwitches)
{
    IMShowInfo show;
    show.title = QStringLiteral("A");
    // No session is shown at the start, so the first opening has no earlier chat whose input it
    // would need to keep.
    m_ctrl->SetShown(QString(), kAlice);
    m_ctrl->_openIMWnd("r1", Session("A", 0, 0, 0, 1), show, {});
    m_wnd.GetInputEdit()->setPlainText(QStringLiteral("typed in A"));
    // The draft is read from the input of the chat still shown, so it has to be cached before
    // ResetWnd empties that input. The other order would lose the text.
    m_ctrl->_cacheInputDraft();
    m_wnd.ResetWnd();
    m_ctrl->_openIMWnd("r2", Session("B", 0, 0, 0, 1), show, {});
    CMsgInfo draft;
    ASSERT_TRUE(m_ctrl->GetSessDraft("A", draft));
    EXPECT_TRUE(draft.content.contains(QStringLiteral("typed in A")));
    EXPECT_TRUE(m_wnd.GetInputEdit()->toPlainText().isEmpty());

    // Drafts typed before the stored ones arrive are kept over them.
    std::map<QString, CMsgInfoList> stored;
    stored["A"] = {Text("A", 0, kAlice, "older")};
    stored["C"] = {Text("C", 0, kAlice, "stored")};
    // Merges and does not replace: A keeps what was just typed although the stored list brings an
    // older text for it, while C, which has no newer draft, is taken from the stored list.
    m_ctrl->SetSessDraftList(std::move(stored));
    ASSERT_TRUE(m_ctrl->GetSessDraft("A", draft));
    EXPECT_TRUE(draft.content.contains(QStringLiteral("typed in A")));
    EXPECT_TRUE(m_ctrl->GetSessDraft("C", draft));

    // The input of B is empty at this point, so leaving B adds no draft for it.
    m_ctrl->_cacheInputDraft();
    m_wnd.ResetWnd();
    m_ctrl->_openIMWnd("r3", Session("A", 0, 0, 0, 1), show, {});
    EXPECT_EQ(m_wnd.GetInputEdit()->toPlainText().trimmed(), "typed in A");
    // Opening A moved the draft into the input and out of the map; a copy left behind would come
    // back even after the text was sent.
    EXPECT_FALSE(m_ctrl->GetSessDraft("A", draft));

    // Leaving with an empty input removes the entry.
    m_wnd.ClearInputEdit();
    m_ctrl->_cacheInputDraft();
    EXPECT_EQ(m_ctrl->DraftMap().count("A"), 0u);
}

} // namespace

namespace {

// A shake needs the program in the foreground. In the background it is refused, the main window is
// raised and a retry is scheduled; the test then brings the window to the front and watches the
// retry move the target.
TEST(IMWndShake, ShakesTheMainWindowAndRestsThreePixelsUpLeft)
{
    // The offscreen platform keeps no frames consistent for top-level moves: a child stands in.
    QWidget main;
    main.setGeometry(200, 200, 400, 300);
    QWidget target(&main);
    target.setGeometry(50, 40, 100, 100);
    main.show();
    CIMWnd wnd;
    wnd.SetShakeTarget([&target]() -> QWidget* { return &target; });
    // Counts the requests to raise the main window. The count must stay at one, since the retry
    // finds the window active and has no reason to raise it again.
    int raised = 0;
    wnd.SetMainWndRaiser([&raised] { ++raised; });

    // In the background: the main window is brought up and the shake tried again later.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(wnd.ShakeWnd());
    EXPECT_EQ(raised, 1);
    // Taken after the refused shake, which must not have moved anything. The position is (50, 40),
    // so the end position is (47, 37).
    const QPoint start = target.pos();

    main.activateWindow();
    QApplication::setActiveWindow(&main);
    main.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000));
    // The retry 500 ms later shakes: two loops of 750 ms end 3 px left of and above the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.pos() != start; }, 2000));
    // Two loops of 750 ms take 1500 ms, so waiting 1700 ms leaves 200 ms to spare. A shorter wait
    // could read a position in the middle of a swing.
    QTest::qWait(1700);
    EXPECT_EQ(target.pos(), start - QPoint(3, 3));
    EXPECT_EQ(raised, 1);
}

// "Take a screenshot and hide current window" with no capture kit beside the program: the window
// goes, and comes back at once since no capture will end.
TEST(IMWndShake, AHiddenWindowComesBackWhenNoCaptureStarts)
{
    // The test only makes sense where a capture cannot start. With the kit present the window
    // would stay hidden until the capture ends.
    ASSERT_FALSE(QFileInfo::exists(CNiuNiuScreenshotInstance::KitPath()));
    CIMWnd wnd;
    int hidden = 0;
    int raised = 0;
    wnd.SetMainWndHider([&hidden] { ++hidden; });
    wnd.SetMainWndRaiser([&raised] { ++raised; });
    auto* shotButton = wnd.findChild<QToolButton*>(QStringLiteral("cutBtn"));
    ASSERT_TRUE(shotButton && shotButton->menu());
    // The entry that hides the window is the last one of the button's menu, so an entry added
    // after it would make this test trigger the wrong one.
    shotButton->menu()->actions().last()->trigger();
    EXPECT_EQ(hidden, 1);
    // Hiding is checked at once, but the return is waited for, as it may need the event loop.
    // Without it the user would be left with no window at all.
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 3000));
}

// Roles are 2 for the owner, 1 for an admin, 0 for a member and -1 for somebody no longer in the
// group. A mute spares roles 1 and 2 and the gids on the exempt list, and blocks everyone else.
TEST(IMControllerGroup, MuteBlocksTheInputOfPlainMembersNotExempt)
{
    SessMuteInfo muted;
    muted.sessionId = QStringLiteral("g-1");
    muted.mute = true;
    muted.gids = {kBob};
    // Differs from the muted record in its flag only, so its row in the table shows that the flag
    // alone decides for alice. The table keeps references to both records, which is why they are
    // named variables.
    SessMuteInfo open = muted;
    open.mute = false;
    const struct Case {
        const char* who;
        bool cached;
        int role;
        qint64 me;
        const SessMuteInfo& mute;
        bool blocked;
    } cases[] = {
        {"owner", true, 2, kAlice, muted, false},
        {"admin", true, 1, kAlice, muted, false},
        {"exempt member", true, 0, kBob, muted, false},
        {"member", true, 0, kAlice, muted, true},
        {"member, group not muted", true, 0, kAlice, open, false},
        // Without the session record the role is unknown: only the exempt list frees.
        {"uncached owner", false, 2, kAlice, muted, true},
        {"left the group", true, -1, kAlice, muted, true},
    };
    for (const Case& c : cases) {
        // The uncached owner is the telling row: role 2 is passed in, yet the input is blocked,
        // because a role is trusted only when the session's record is there.
        EXPECT_EQ(CIMController::MuteBlocksInput(c.cached, c.role, c.mute, c.me), c.blocked) << c.who;
    }
}

// The member rows of the window's list, as (gid, role) with headings as (0, count).
std::vector<std::pair<qint64, int>> MemberRows(CIMWnd& wnd)
{
    std::vector<std::pair<qint64, int>> rows;
    QAbstractItemModel* model = wnd.GetParticipantListView()->model();
    if (!model) {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and the empty result ends the comparison.
        ADD_FAILURE() << "the member list has no model";
        return rows;
    }
    for (int i = 0; i < model->rowCount(); ++i) {
        const auto row = model->index(i, 0).data(kParticipantInfoRole).value<ParticipantItemInfo>();
        rows.emplace_back(row.isGroup ? 0 : row.userId, row.isGroup ? row.count : (row.isOwner ? 2 : row.isAdmin ? 1 : 0));
    }
    return rows;
}

// Makes the display rows of a session in the order given. The member list takes its order within a
// role from these rows, so tests can mix them on purpose.
IMShowInfo ShowRows(const std::vector<qint64>& gids)
{
    IMShowInfo info;
    for (const qint64 gid : gids) {
        IMShowMemberRow row;
        row.gid = gid;
        row.displayName = QString::number(gid);
        info.members.push_back(row);
    }
    return info;
}

// Within each role the order of the display rows decides, not the order of adminList: the rows
// name kA2 before kA1, so kA2 comes first although the record lists kA1 first. The plain members
// kM1 and kM2 follow in the same way.
TEST(IMControllerMembers, OwnerThenAdminsThenTheRestInTheirOrder)
{
    constexpr qint64 kOwner = 4294967401LL, kA1 = 4294967402LL, kA2 = 4294967403LL, kM1 = 4294967404LL,
                     kM2 = 4294967405LL;
    CIMWnd wnd;
    TestController ctrl;
    ctrl.UseWnd(wnd);
    CSessionInfo group = Session("g-members", 0, 0, 0, 1);
    group.initiator = kOwner;
    group.adminList = {kA1, kA2};
    group.members = {kOwner, kA1, kA2, kM1, kM2};
    ctrl.Cache(group);
    ctrl.CacheShow(group.sessionId, ShowRows({kM1, kA2, kOwner, kM2, kA1}));
    ctrl._resetMultiPaticipantList(group.sessionId);
    EXPECT_EQ(MemberRows(wnd), (std::vector<std::pair<qint64, int>>{
                                   {kOwner, 2}, {kA2, 1}, {kA1, 1}, {kM1, 0}, {kM2, 0}}));

    // An interconnected group: the own enterprise's block first, then the others by number.
    const int32_t ownBuin = 7;
    // The enterprise number is kept for the whole process and marks which block is the own one. It
    // is set back to 0 at the end so that later tests do not inherit it.
    ClientUtils::SetCurrentBuin(ownBuin);
    // A global gid is the enterprise number times the base plus the user's own number, so the
    // enterprise of a member can be worked out from the gid alone.
    const qint64 own1 = ownBuin * ClientUtils::kGlobalGidBase + 11;
    const qint64 own2 = ownBuin * ClientUtils::kGlobalGidBase + 12;
    const qint64 other9 = 9 * ClientUtils::kGlobalGidBase + 21;
    const qint64 other8a = 8 * ClientUtils::kGlobalGidBase + 31;
    const qint64 other8b = 8 * ClientUtils::kGlobalGidBase + 32;
    CSessionInfo rca = Session("g-rca", 0, 0, 0, 11);
    rca.initiator = own2;
    rca.adminList = {other8b};
    rca.members = {own1, own2, other9, other8a, other8b};
    ctrl.Cache(rca);
    ctrl.SetEntName(QStringLiteral("Own"));
    ctrl.CacheShow(rca.sessionId, ShowRows({other9, own1, other8a, own2, other8b}));
    ctrl._resetMultiPaticipantList(rca.sessionId);
    // Three blocks, each a heading with its count: the own enterprise 7 with two members, then 8
    // with two, then 9 with one, although the rows began with the member of 9. The role order
    // holds inside each block: own2 owns the group and other8b is an admin, so they lead theirs.
    EXPECT_EQ(MemberRows(wnd), (std::vector<std::pair<qint64, int>>{{0, 2}, {own2, 2}, {own1, 0}, {0, 2},
                                   {other8b, 1}, {other8a, 0}, {0, 1}, {other9, 0}}));
    ClientUtils::SetCurrentBuin(0);
}

// The rows of a member list as (gid, name).
std::vector<std::pair<qint64, QString>> NamedRows(CParticipantListView* list)
{
    std::vector<std::pair<qint64, QString>> rows;
    for (int i = 0; list && list->model() && i < list->model()->rowCount(); ++i) {
        const auto row = list->model()->index(i, 0).data(kParticipantInfoRole).value<ParticipantItemInfo>();
        rows.emplace_back(row.userId, row.name);
    }
    return rows;
}

// Names the page of the member area that is in front: the member list or the search results. An
// empty name means that the area was not found.
QString MemberPage(CIMWnd& wnd)
{
    auto* stack = wnd.findChild<QStackedWidget*>(QStringLiteral("participantStackWidget"));
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

// Search answers arrive after the user may have typed on, so an answer is used only if its session
// is the shown one and its text is still what the box holds. The test changes one of the two at a
// time.
TEST(IMControllerMembers, SearchAnswersShowOnTheSearchPageOnlyWhileTheBoxHoldsTheirText)
{
    constexpr qint64 kCarol = 4294967353LL;
    CIMWnd wnd;
    TestController ctrl;
    ctrl.UseWnd(wnd);
    CSessionInfo group = Session("g-search", 0, 0, 0, 1);
    group.members = {kAlice, kBob, kCarol};
    wnd.SetCurSession(group);
    auto* box = wnd.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));
    ASSERT_NE(box, nullptr);
    const auto hit = [](qint64 gid, const char* account, const char* name) {
        SearchHotUserInfo h;
        h.gid = gid;
        h.account = QString::fromLatin1(account);
        h.chsName = QString::fromLatin1(name);
        h.stateIcon = QStringLiteral(":/common_res/status/10000_005.png");
        return h;
    };
    box->setText(QStringLiteral("b"));
    ctrl._onSearchParticipantChanged(group.sessionId, QStringLiteral("b"),
                                     {hit(kBob, "bob", "Bob"), hit(kCarol, "carol.b", "Carol")});
    CParticipantListView* results = wnd.GetParticipantSearchListView();
    // How account and name are combined depends on a setting, so the expected rows are made with
    // the same mode and function instead of fixed strings.
    const int mode = ctrl.GetNameDisplayMode();
    EXPECT_EQ(NamedRows(results), (std::vector<std::pair<qint64, QString>>{
                                      {kBob, ClientUtils::FormatUserName(mode, "bob", "Bob")},
                                      {kCarol, ClientUtils::FormatUserName(mode, "carol.b", "Carol")}}));
    // With the first hit selected, the user can act on it from the keyboard without choosing a row
    // first.
    EXPECT_EQ(results->currentIndex().row(), 0) << "the first hit is selected";
    EXPECT_EQ(MemberPage(wnd), "searchPage");

    // An answer to an earlier text, arriving late, changes nothing.
    box->setText(QStringLiteral("bo"));
    ctrl._onSearchParticipantChanged(group.sessionId, QStringLiteral("b"), {hit(kCarol, "carol.b", "Carol")});
    EXPECT_EQ(NamedRows(results).size(), 2u);
    // The text "bo" fits the box this time and only the session differs, so the rows kept here
    // show that the session is checked too. Otherwise the empty answer would have cleared them.
    ctrl._onSearchParticipantChanged("g-other", QStringLiteral("bo"), {});
    EXPECT_EQ(NamedRows(results).size(), 2u);

    // Nobody found: the search page shows, empty.
    ctrl._onSearchParticipantChanged(group.sessionId, QStringLiteral("bo"), {});
    EXPECT_TRUE(NamedRows(results).empty());
    EXPECT_EQ(MemberPage(wnd), "searchPage");

    // An emptied box goes back to the members, and a late answer does not bring the results back.
    box->clear();
    // The change back to the members happens with the clearing of the box itself; no answer is
    // needed for it.
    EXPECT_EQ(MemberPage(wnd), "participantPage");
    ctrl._onSearchParticipantChanged(group.sessionId, QStringLiteral("bo"), {hit(kBob, "bob", "Bob")});
    EXPECT_EQ(MemberPage(wnd), "participantPage");
}

// The path goes from the list's click through the window to the controller and ends in the card
// hook. The gid must survive it in full, and the position is worked out from the list's place on
// the screen.
TEST(IMControllerMembers, AClickedMemberOpensTheirCardBesideTheList)
{
    constexpr qint64 kFar = 9 * 4294967296LL + 77; // needs all 64 bits
    CIMWnd wnd;
    wnd.resize(900, 700);
    wnd.show();
    TestController ctrl;
    ctrl.UseWnd(wnd);
    ctrl.ConnectWnd(&wnd);
    std::vector<std::pair<qint64, QPoint>> cards;
    ctrl.SetUserCardHook([&cards](qint64 gid, QPoint pos) { cards.emplace_back(gid, pos); });
    CParticipantListView* list = wnd.GetParticipantListView();
    // The list has no model in a fresh window, so the test gives it one before rows are added; the
    // list is its parent and deletes it.
    list->SetModel(new CParticipantItemModel(list));
    wnd.AddParticipantGroupItem("Acme", 1, false, -1);
    wnd.AddParticipantItem(QString(), "Far", kFar, -1, 0);

    // Row 0 is the heading and row 1 the member. After both clicks there must be just one card, so
    // a card for the heading would show up as a second entry.
    emit list->clicked(list->model()->index(0, 0)); // a heading opens nothing
    emit list->clicked(list->model()->index(1, 0));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].first, kFar);
    // The card opens 5 pixels to the right of the list's upper right corner, in screen
    // coordinates, so it does not cover the row that was clicked.
    const QPoint corner = list->mapToGlobal(QPoint(list->width(), 0));
    EXPECT_EQ(cards[0].second, QPoint(corner.x() + 5, corner.y()));
}

// Inviting somebody into a one-to-one chat makes a new group, so it needs the right to create one;
// adding to an existing group does not. The values 1 and 2 refuse, while 0, -1 and a larger limit
// such as 50 let the picker open.
TEST(IMControllerMembers, InvitingOutsideAGroupNeedsTheGroupCreationRight)
{
    CIMWnd wnd;
    TestController ctrl;
    ctrl.UseWnd(wnd);
    ctrl.SetShown(QString(), kAlice);
    int pickers = 0;
    // Takes the place of showing the picker, so the test can count openings without a dialog that
    // waits for input.
    ctrl.SetInvitePickerHook([&pickers](std::shared_ptr<COrgSelectUserController> picker) {
        EXPECT_NE(picker, nullptr);
        ++pickers;
    });
    int32_t right = 0;
    // The source is asked at each click, not once, so changing the variable in the loop is enough
    // to change the right.
    ctrl.SetGroupCreationRightSource([&right] { return right; });

    CSessionInfo single = Session(ClientUtils::MakeSingleSessId(kAlice, kBob), 0, 0, 0, 0);
    single.members = {kAlice, kBob};
    CSessionInfo rcaSingle = single;
    rcaSingle.type = 10;
    CSessionInfo group = Session("g-invite", 0, 0, 0, 1);
    group.isGroup = true;
    group.initiator = kAlice;
    group.members = {kAlice, kBob};
    const struct Case {
        const char* what;
        const CSessionInfo& sess;
        int32_t right;
        bool refused;
    } cases[] = {
        {"one-to-one, creation forbidden (1)", single, 1, true},
        {"one-to-one, creation forbidden (2)", single, 2, true},
        {"interconnected one-to-one, forbidden", rcaSingle, 2, true},
        {"one-to-one, no limit", single, 0, false},
        {"one-to-one, a limit of members", single, 50, false},
        {"one-to-one, the enterprise sets none", single, -1, false},
        {"existing group, creation forbidden", group, 1, false},
    };
    for (const Case& c : cases) {
        wnd.SetCurSession(c.sess);
        ctrl.Cache(c.sess);
        right = c.right;
        pickers = 0;
        // Set up before the click, as a refusal opens a modal box that would otherwise wait for an
        // answer for good.
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        ctrl._onUIInviteBtnClick(c.sess);
        // A refusal has been answered by the time the click handler returns. Where none is
        // expected, a short wait gives a wrong box the chance to appear.
        QTest::qWait(c.refused ? 0 : 50);
        EXPECT_EQ(answer.asked, c.refused) << c.what;
        EXPECT_EQ(pickers, c.refused ? 0 : 1) << c.what;
        if (c.refused) {
            EXPECT_EQ(answer.title, "Warning") << c.what;
            EXPECT_EQ(answer.text, "No permission to create groups, please contact the administrator.") << c.what;
        }
    }
}

// The window reports a menu choice as a number: 1 mentions the member in the input, 0 starts a
// chat with them. An unknown number must not fall through to the mention.
TEST(IMControllerMembers, TheWindowsMemberActionMentionsOnlyForItsType)
{
    CIMWnd wnd;
    TestController ctrl;
    ctrl.UseWnd(wnd);
    const auto mentions = [&wnd] {
        // A mention is an object inside the text, and a Qt text document holds such objects as the
        // object replacement character. Counting that character counts the mentions.
        return wnd.GetInputTextEdit()->toPlainText().count(QChar::ObjectReplacementCharacter);
    };
    ctrl._onParticipantMenuClicked(kBob, QStringLiteral("g-act"), 1);
    EXPECT_EQ(mentions(), 1);
    ctrl._onParticipantMenuClicked(kAlice, QStringLiteral("g-act"), 7); // no such action
    ctrl._onParticipantMenuClicked(kAlice, QStringLiteral("g-act"), 0); // a chat, without a session model
    EXPECT_EQ(mentions(), 1);
}

// The entries depend on where the menu opens and on both roles. Only a member row offers the
// copying of an account and removal. Only the owner changes admins. Removal needs a higher role
// than the other's: the owner may remove an admin, an admin may remove a plain member but not the
// owner.
TEST(IMControllerMembers, MenusByRole)
{
    using E = CIMController::MemberMenuEntry;
    constexpr qint64 kMe = 4294967501LL, kOther = 4294967502LL;
    struct Case {
        const char* what;
        CIMController::MemberMenuAsk ask;
        std::vector<E> entries;
    };
    // The question for a click on an avatar in the message view. The signed-in user is the same in
    // each case, so a gid equal to kMe asks about oneself.
    const auto avatar = [&](qint64 gid, bool rca, int myRole, int memberRole) {
        CIMController::MemberMenuAsk a;
        a.gid = gid;
        a.myGid = kMe;
        a.rca = rca;
        a.myRole = myRole;
        a.memberRole = memberRole;
        return a;
    };
    // Builds on the avatar's question and marks it as coming from the member list, so cases with
    // the same roles differ only in the place of the menu.
    const auto row = [&](qint64 gid, int myRole, int memberRole, bool isOwner) {
        CIMController::MemberMenuAsk a = avatar(gid, false, myRole, memberRole);
        a.rowMenu = true;
        a.isOwner = isOwner;
        a.ownerInSession = true;
        return a;
    };
    const Case cases[] = {
        {"own avatar in a group", avatar(kMe, false, 2, 2), {E::Chat, E::At}},
        {"avatar in an interconnected session", avatar(kOther, true, 2, 0), {E::Chat}},
        {"owner on an admin's avatar", avatar(kOther, false, 2, 1), {E::Chat, E::At, E::CancelAdmin}},
        {"owner on a member's avatar", avatar(kOther, false, 2, 0), {E::Chat, E::At, E::SetAdmin}},
        {"admin on a member's avatar", avatar(kOther, false, 1, 0), {E::Chat, E::At}},
        {"owner on an admin's row", row(kOther, 2, 1, true), {E::Chat, E::CopyAccount, E::At, E::CancelAdmin, E::Remove}},
        {"admin on the owner's row", row(kOther, 1, 2, false), {E::Chat, E::CopyAccount, E::At}},
        {"admin on a member's row", row(kOther, 1, 0, false), {E::Chat, E::CopyAccount, E::At, E::Remove}},
        {"member on a member's row", row(kOther, 0, 0, false), {E::Chat, E::CopyAccount, E::At}},
        {"own row", row(kMe, 2, 2, true), {E::Chat, E::CopyAccount}},
    };
    for (const Case& c : cases) {
        // The order of the entries is compared too, since it is the order in which the menu shows
        // them. One's own row has no mention entry, unlike one's own avatar.
        EXPECT_EQ(CIMController::MemberMenuEntries(c.ask), c.entries) << c.what;
    }
}

// The type and the agent flag choose the step. A one-to-one chat, 0, turns into a new group; a
// group, 1, takes new members, unless the flag asks for an interconnected group. Type 10 leads to
// a new interconnected group either way and 11 just adds members. Other types, such as 6 and 3,
// offer nothing.
TEST(IMControllerMembers, InvitePlanByTypeAndAgent)
{
    using S = CIMController::InviteStep;
    const struct {
        int type;
        bool agent;
        S step;
    } cases[] = {
        {0, false, S::CreateGroup}, {0, true, S::CreateRcaGroup}, {1, false, S::AddMembers},
        {1, true, S::CreateRcaGroup}, {10, false, S::CreateRcaGroup}, {10, true, S::CreateRcaGroup},
        {11, false, S::AddMembers}, {11, true, S::AddMembers}, {6, false, S::Nothing}, {3, true, S::Nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CIMController::InvitePlan(c.type, c.agent), c.step) << c.type << " " << c.agent;
    }
}

// Admins and the owner may edit whatever the list of editors says, even when it is empty or names
// somebody else. A plain member needs to be on the list.
TEST(IMControllerAnnouncement, EditingRight)
{
    constexpr qint64 kMe = 4294967601LL;
    const struct {
        const char* who;
        int role;
        std::set<qint64> editors;
        bool may;
    } cases[] = {
        {"admin not among the editors", 1, {}, true},
        {"owner", 2, {4294967602LL}, true},
        {"member among the editors", 0, {kMe}, true},
        {"member not among them", 0, {4294967602LL}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CIMController::MayEditAnnouncement(c.role, c.editors, kMe), c.may) << c.who;
    }
}

// First checks the message made from an announcement, then when it is posted: the save asked for a
// notice, the session is the one shown, and the announcement has some text. Each call near the end
// leaves out one of these.
TEST(IMControllerAnnouncement, ANotifyingSavePostsOneMessageMentioningTheGroupOnlyWhereShown)
{
    constexpr qint64 kMe = 4294967601LL;
    CIMWnd wnd;
    TestController ctrl;
    ctrl.UseWnd(wnd);
    ctrl.SetShown(QStringLiteral("g-ann"), kMe);
    CSessionInfo group = Session("g-ann", 0, 0, 0, 1);
    group.members = {kMe};
    ctrl.Cache(group);
    CSessionInfo other = Session("g-other", 0, 0, 0, 1);
    // The other session is in the cache as well, so that its announcement is held back because it
    // is not shown and not because its record is missing.
    ctrl.Cache(other);
    wnd.SetMyGid(kMe);
    wnd.SetCurSession(group);

    GroupAnnouncementInfo info;
    info.sessionId = QStringLiteral("g-ann");
    info.gid = 4294967700LL; // the stored author: not who posts it now
    info.time = 1000;
    info.title = QStringLiteral("Outage");
    info.content = QStringLiteral("Friday 18:00");
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The author and time stored in the announcement, 4294967700 and 1000, must not end up in the
    // message: sender and time are the ones passed in here.
    const CMsgInfo msg = CIMController::AnnouncementMsg(info, 1, kMe, before);
    // Title and content each stand on a line of their own, each ended by a line break.
    EXPECT_EQ(msg.text, "Outage\nFriday 18:00\n");
    EXPECT_EQ(msg.sender, kMe);
    EXPECT_EQ(msg.sendTime, before);
    EXPECT_EQ(msg.sessType, 1);
    EXPECT_TRUE(msg.content.contains("Outage")) << msg.content.toStdString();
    bool mentionsAll = false;
    for (const auto& seg : msg.segments) {
        if (const auto at = std::dynamic_pointer_cast<UIAtSegment>(seg)) {
            // Gid 1 is the mention of all members, the same value that counts as a mention of
            // everyone when such a message comes in.
            mentionsAll = at->gids.count(1) != 0;
        }
    }
    EXPECT_TRUE(mentionsAll) << msg.content.toStdString();

    // Counts the rows that start with the title, so other rows in the list, such as time lines, do
    // not disturb the result.
    const auto shown = [&wnd] {
        int count = 0;
        for (const CMsgInfo& m : wnd.GetMsgListDelegate()->GetMsgInfoList()) {
            count += m.text.startsWith(QStringLiteral("Outage")) ? 1 : 0;
        }
        return count;
    };
    ctrl.HandleSetAnnouncement(true, info, false);
    EXPECT_EQ(shown(), 0) << "a plain read posts nothing";
    ctrl.HandleSetAnnouncement(true, info, true);
    EXPECT_EQ(shown(), 1);
    GroupAnnouncementInfo elsewhere = info;
    elsewhere.sessionId = QStringLiteral("g-other");
    ctrl.HandleSetAnnouncement(true, elsewhere, true);
    GroupAnnouncementInfo cleared = info;
    cleared.title.clear();
    cleared.content.clear();
    ctrl.HandleSetAnnouncement(true, cleared, true);
    // The count is still the one from the single valid save. A post by either of the last two
    // calls would raise it, or in the cleared case add a row without the title.
    EXPECT_EQ(shown(), 1) << "another session's and an emptied announcement post nothing";
}

// An app chat can show either its menu bar or the input. The test sets a menu of four entries,
// checks what each click reports, and then switches between bar and input.
TEST(IMControllerApp, AppMenuBarReportsViewClickAndHomeAndTogglesTheInput)
{
    CIMWnd wnd;
    wnd.resize(900, 700);
    wnd.show();
    CSessionInfo app = Session("app-1", 0, 0, 0, 6);
    wnd.SetCurSession(app);
    auto* input = wnd.findChild<QWidget*>(QStringLiteral("bottomStackedWidget"));
    auto* bar = wnd.findChild<QWidget*>(QStringLiteral("appMenuWidget"));
    auto* tools = wnd.findChild<QStackedWidget*>(QStringLiteral("chatToolStackedWidget"));
    ASSERT_TRUE(input && bar && tools);
    std::vector<std::pair<QString, AppMenuInfo>> clicks;
    QObject::connect(&wnd, &CIMWnd::onUIAppMenuClick,
                     [&clicks](const QString& sessId, const AppMenuInfo& entry) { clicks.emplace_back(sessId, entry); });
    AppMenuInfo view{AppMenuInfo::kView, QStringLiteral("Page"), QStringLiteral("https://a/b"), QString(), {}};
    AppMenuInfo click{AppMenuInfo::kClick, QStringLiteral("Ping"), QString(), QStringLiteral("k1"), {}};
    AppMenuInfo home{AppMenuInfo::kHome, QStringLiteral("Home"), QString(), QString(), {}};
    AppMenuInfo subMenu{AppMenuInfo::kMenu, QStringLiteral("Sub"), QString(), QString(), {}};
    // The fourth entry carries two of its own, so its button gets a pop-up. One of them is again a
    // menu, a second level that the bar does not follow.
    AppMenuInfo menu{AppMenuInfo::kMenu, QStringLiteral("More"), QString(), QString(), {click, subMenu}};
    wnd.SetAppMenuList({view, click, home, menu});
    EXPECT_EQ(tools->currentIndex(), 1);
    // With the bar in front the lower area shrinks to 44 pixels; the input's own range of heights
    // has to be restored on the way back.
    EXPECT_EQ(input->height(), 44);
    // Only direct children are wanted: buttons nested deeper belong to other parts of the bar.
    // They come in the order they were added, so the index of a button is that of its entry.
    const auto buttons = bar->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(buttons.size(), 4);
    for (QPushButton* button : buttons) {
        // A button with a pop-up runs it modally when clicked: its entries are triggered below.
        if (!button->menu()) {
            button->click();
        }
    }
    // Three of the four buttons report directly. The one with the pop-up was left out, so a fourth
    // click here would mean that a button reported twice.
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks.at(0).second.url, "https://a/b");
    EXPECT_EQ(clicks.at(1).second.key, "k1");
    EXPECT_EQ(clicks.at(2).second.type, AppMenuInfo::kHome);
    EXPECT_EQ(clicks.at(0).first, "app-1");
    QMenu* popup = buttons.at(3)->menu();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->actions().size(), 2);
    popup->actions().at(0)->trigger();
    popup->actions().at(1)->trigger();
    // The first sub-entry is the fourth click; the nested menu adds none, which keeps the count at
    // four.
    EXPECT_EQ(clicks.size(), 4u) << "a sub-entry of type 3 does nothing";

    // Back to the input: the height it had, within 170 to 250.
    wnd.findChild<QToolButton*>(QStringLiteral("appToolBtn2"))->click();
    EXPECT_EQ(tools->currentIndex(), 0);
    EXPECT_EQ(input->minimumHeight(), 170);
    EXPECT_EQ(input->maximumHeight(), 250);
    // A new (empty) list rebuilds the bar and toggles again.
    wnd.SetAppMenuList({});
    EXPECT_TRUE(bar->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_EQ(tools->currentIndex(), 1);
}

// Checks three pure functions on links: which poll a link opens, whether a link may go straight to
// the browser, and when a login token is put into an address.
TEST(IMControllerApp, PollUrlsLinkRoutesAndTokens)
{
    CMsgInfo poll;
    auto first = std::make_shared<UIVoteSegment>();
    first->voteId = 11;
    auto zero = std::make_shared<UIVoteSegment>();
    auto last = std::make_shared<UIOptSegment>();
    last->type = 13;
    last->voteId = 42;
    // The ids are 11, 42 and none, in this order. The last segment that has an id decides, so the
    // answer is 42: neither the first one nor the empty one at the end.
    poll.segments = {first, last, zero};
    EXPECT_EQ(CIMController::VoteUrl(QStringLiteral("https://v/poll?a=1"), &poll), "https://v/poll?a=1&voteId=42");
    // An id already in the address is replaced and not repeated, as a second voteId would leave it
    // open which of them counts.
    EXPECT_EQ(CIMController::VoteUrl(QStringLiteral("https://v/poll?voteId=3"), &poll), "https://v/poll?voteId=42");
    EXPECT_EQ(CIMController::VoteUrl(QStringLiteral("https://v/poll?a=1"), nullptr), "https://v/poll?a=1");

    using R = CIMController::LinkRoute;
    const struct {
        const char* link;
        R route;
    } links[] = {
        {"https://example.com/x", R::Browser}, {"HTTP://example.com", R::Browser}, {"mailto:a@b.c", R::Browser},
        {"file:///etc/passwd", R::AskFirst}, {"smb://host/share", R::AskFirst}, {"javascript:alert(1)", R::AskFirst},
        {"/tmp/a.txt", R::AskFirst},
    };
    for (const auto& l : links) {
        EXPECT_EQ(CIMController::RouteOfLink(QString::fromLatin1(l.link)), l.route) << l.link;
    }

    const QString url = QStringLiteral("https://apps.example.com/page?x=1");
    // With both flags false the address comes back unchanged, so the token does not leave with it.
    // The two calls below, which do fill something in, have the last flag set.
    EXPECT_EQ(CIMController::TokenUrl(url, QStringLiteral("T"), QString(), false, false), url)
        << "no token outside the enterprise's hosts";
    EXPECT_TRUE(CIMController::TokenUrl(url, QStringLiteral("T"), QStringLiteral("alice"), true, true).contains("alice"));
    // The placeholder in the address is replaced by the token itself, and the device type is added
    // behind it.
    EXPECT_EQ(CIMController::TokenUrl(QStringLiteral("https://apps.example.com/p?token=$TOKEN$"), QStringLiteral("T"),
                                      QString(), false, true),
              "https://apps.example.com/p?token=T&devtype=pc");
}

// The answers for different menus come through one handler and differ by their key. Only
// "chatMsgMenuCfg" may fill the message menu; the toolbar's answer comes first here and must leave
// it empty.
TEST(IMControllerApp, OnlyTheMessageMenuConfigurationIsKept)
{
    TestController ctrl;
    CustomMenuInfo item;
    item.menuName = QStringLiteral("Todo");
    ctrl._onGetCustomMenuInfoListDone(QStringLiteral("chatToolbarCfg"), 1, {item});
    EXPECT_TRUE(ctrl.MsgMenuCfg().empty());
    ctrl._onGetCustomMenuInfoListDone(QStringLiteral("chatMsgMenuCfg"), 2, {item});
    ASSERT_EQ(ctrl.MsgMenuCfg().size(), 1u);
    EXPECT_EQ(ctrl.MsgMenuCfg().front().menuName, "Todo");
}

// An SMS record is stored as JSON inside the message text: the numbers under "to" and the text in
// pieces. The page gets the pieces joined, "Hello " and "there" as one string.
TEST(IMControllerSms, RecordsBecomePageObjects)
{
    CMsgInfo sms;
    sms.msgId = 4294968999.0;
    // The time is built in local time, as the record shows it, so the result does not depend on
    // the time zone of the machine. The extra 999 ms must be cut off and not rounded up to
    // 05:06:08.
    sms.sendTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toMSecsSinceEpoch() + 999;
    sms.text = QStringLiteral(R"({"to":["13800000000"],"text":[{"txt":"Hello "},{"txt":"there"}]})");
    const QJsonObject record = CIMController::SmsRecord(sms);
    EXPECT_EQ(record.value("text").toString(), "Hello there");
    EXPECT_EQ(record.value("sendTime").toString(), "2026-03-04 05:06:07");
    EXPECT_EQ(record.value("msgId").toDouble(), 4294968999.0);
    EXPECT_EQ(record.value("to").toArray().size(), 1);
    // Text that does not parse gives an empty string, not the raw text, so one broken record
    // leaves the others on the page readable.
    sms.text = QStringLiteral("not json");
    EXPECT_EQ(CIMController::SmsRecord(sms).value("text").toString(), "");
}

} // namespace
