// Forwarding on the chat controller (offscreen), its picker and sends replaced by the test: the
// filter, mention stripping, the combined content and title, the copies handed to the send step,
// muted targets, file keys, and the enterprise-app shares' targets.

#include "test_support.h"
#include "ui/chat/controller/im_controller.h"

#include "client_utils/file_helpers.h"
#include "client_utils/sensitive_words.h"
#include "client_utils/session_id.h"
#include "client_utils/user_lookup.h"
#include "ui/chat/im_wnd.h"

#include "../message_box_answer.h"
#include "im_controller_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The filter and copy tests call static functions of CIMController on hand-made messages. The flow
// tests run _onForwardMsgList or the document forward on a real controller over a shown window:
// the picker hook returns m_pick, and the send hook appends each outgoing copy to m_sent. Sends
// arrive while the event loop runs, so a test waits before it looks at m_sent, and waits again
// where it must show that no further send comes. Sensitive-word settings and the user lookup are
// shared by the whole process, so a test that sets them puts them back.
constexpr qint64 kMe = 4294967351LL; // ids above 2^32, as the fixtures use
constexpr qint64 kBob = 4294967352LL;
// Message ids are doubles. A double holds whole numbers exactly up to 2^53, so this id can be
// compared for equality.
constexpr double kMsgId = 4294968296.0;

// Builds a message as received from Bob in g1. The id, sender, send state, time and request id are
// all filled in, so a forwarded copy that keeps one of them shows up. The content is a plain text
// whatever msgType says: Msg(4) is refused for its type, not for its content.
CMsgInfo Msg(int msgType, const QString& content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"hello\"}]}"))
{
    CMsgInfo m;
    m.sessionId = QStringLiteral("g1");
    m.msgId = kMsgId;
    m.sender = kBob;
    m.msgType = msgType;
    m.sendState = 0;
    m.sendTime = 1765000000000;
    m.sessType = 1;
    m.content = content;
    m.reqId = QStringLiteral("{old}");
    return m;
}

// Keeps the order of the list, so comparing the joined result checks order as well as kinds.
QStringList Types(const CMsgInfoList& msgs)
{
    QStringList out;
    for (const CMsgInfo& m : msgs) {
        out << QString::number(m.msgType);
    }
    return out;
}

// Turns the process-wide sensitive-word check on for one scope. The destructor sets fixed values
// (off, no words, mode 1) and does not restore what was there before, so two guards must not
// overlap.
class SensitiveGuard {
public:
    SensitiveGuard(int mode, const QVector<QString>& words)
    {
        SetSensitiveWordsOnOff(true);
        SetSensitiveWordsInterceptMode(mode);
        SetSensitiveWords(words);
    }
    ~SensitiveGuard()
    {
        SetSensitiveWordsOnOff(false);
        SetSensitiveWords({});
        SetSensitiveWordsInterceptMode(1);
    }
};

// The return value is no sign of a refused kind: it is false in each case here, even with names in
// refused. It turns true in the sensitive-word test below.
TEST(ForwardFilter, KindsThatCannotBeForwarded)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("a.txt"));
    // The file has to be on disk: types 3 and 29 both carry a path here, and only the one whose
    // path exists is kept.
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    CMsgInfo file = Msg(3);
    file.fileInfo.filePath = present;
    CMsgInfo undownloaded = Msg(29);
    undownloaded.fileInfo.filePath = dir.filePath(QStringLiteral("missing"));

    struct Case {
        const char* what;
        CMsgInfoList msgs;
        // Type 12 is refused only when combining: {12, 0, 12} keeps just "0", while one by one
        // {12, 12} keeps both.
        bool combine;
        // Names are joined by "/" in the order they first occur, each once. 22, 23, 22, 24, 26
        // give four names, because "Voice/Video Call" is a single name with a slash of its own.
        const char* refused;
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"voice and text", {Msg(4), Msg(0)}, false, "Voice", "0"},
        {"chat history one by one", {Msg(12), Msg(12)}, false, "", "12,12"},
        {"chat history combined", {Msg(12), Msg(0), Msg(12)}, true, "Chat History", "0"},
        {"files", {file, undownloaded, Msg(16)}, false, "Undownloaded files", "3,16"},
        {"each name once", {Msg(22), Msg(23), Msg(22), Msg(24), Msg(26)}, false,
         "Poll/Voice/Video Call/Application links/Location", ""},
    };
    for (const Case& c : cases) {
        // Both outputs are new for each case, so nothing left by an earlier case can enter the
        // comparison.
        CMsgInfoList kept;
        QString refused;
        EXPECT_FALSE(CIMController::FilterMsgListForForward(c.msgs, c.combine, kMe, 1, kept, refused)) << c.what;
        EXPECT_EQ(refused, QString::fromUtf8(c.refused)) << c.what;
        EXPECT_EQ(Types(kept).join(','), QString::fromUtf8(c.kept)) << c.what;
    }
}

TEST(ForwardFilter, SensitiveWordsMaskedOrBlocked)
{
    const CMsgInfoList msgs = {Msg(0, QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"a secret plan\"}]}")),
                               Msg(0)};
    {
        // Mode 2 drops the whole message and names the reason, so of the two messages only "hello"
        // is left. The braces end this guard before the next one sets its mode.
        SensitiveGuard guard(2, {QStringLiteral("secret")});
        CMsgInfoList kept;
        QString refused;
        EXPECT_TRUE(CIMController::FilterMsgListForForward(msgs, false, kMe, 1, kept, refused));
        EXPECT_EQ(refused, "Sensitive words");
        // ASSERT rather than EXPECT, since the next line indexes the list.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(kept[0].content.contains("hello"));
    }
    {
        // Mode 1 keeps both messages and masks the word: "a secret plan" becomes "a *** plan",
        // three stars for six letters. Nothing is refused, yet the function still returns true.
        SensitiveGuard guard(1, {QStringLiteral("secret")});
        CMsgInfoList kept;
        QString refused;
        EXPECT_TRUE(CIMController::FilterMsgListForForward(msgs, false, kMe, 1, kept, refused));
        EXPECT_EQ(refused, "");
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_TRUE(kept[0].content.contains("a *** plan")) << kept[0].content.toStdString();
        EXPECT_TRUE(msgs[0].content.contains("secret")) << "the shown message keeps its text";
    }
}

TEST(ForwardCopies, MentionsAreStrippedFromRichText)
{
    // Three segments go in: the "@bob " text, the atList entry for Bob's id, and "look". Two come
    // out. The type must change from 10 to 0 in the field and inside the JSON alike.
    CMsgInfo rich = Msg(10, QStringLiteral("{\"msgType\":10,\"atUser\":[4294967352],\"text\":[{\"txt\":\"@bob \"},"
                                           "{\"atList\":[4294967352]},{\"txt\":\"look\"}]}"));
    CIMController::StripAtInfoForForward(rich);
    EXPECT_EQ(rich.msgType, 0);
    const QJsonObject content = QJsonDocument::fromJson(rich.content.toUtf8()).object();
    EXPECT_FALSE(content.contains("atUser"));
    EXPECT_EQ(content.value("msgType").toInt(), 0);
    EXPECT_EQ(content.value("text").toArray().size(), 2);

    CMsgInfo plain = Msg(0);
    // The raw strings are compared, so even writing the same JSON out again with another spacing
    // or key order would fail.
    const QString before = plain.content;
    CIMController::StripAtInfoForForward(plain);
    EXPECT_EQ(plain.content, before);
}

// ForwardCopy must reset what belonged to the old message and repeat the new request id and
// session id inside fileInfo. The time is passed in, which lets the test expect an exact value.
TEST(ForwardCopies, CopyIsANewOwnUnsentMessageOfTheTarget)
{
    CSessionInfo rca;
    rca.sessionId = QStringLiteral("rca-1");
    rca.type = 11;
    CMsgInfo msg = Msg(3);
    msg.fileInfo.hasDown = true;
    // For a folder the old filePath has to turn up as folderPath in the copy, while hasDown goes
    // back to false.
    msg.fileInfo.isFolder = true;
    msg.fileInfo.filePath = QStringLiteral("/tmp/x");
    msg.receipt = QStringLiteral("-");
    msg.receiptMap.insert(kBob, true);
    const CMsgInfo copy = CIMController::ForwardCopy(msg, rca, kMe, 1766000000000);
    EXPECT_NE(copy.reqId, msg.reqId);
    EXPECT_EQ(copy.fileInfo.reqId, copy.reqId);
    EXPECT_EQ(copy.sessionId, "rca-1");
    EXPECT_EQ(copy.fileInfo.sessionId, "rca-1");
    EXPECT_EQ(copy.sessType, 11);
    EXPECT_EQ(copy.sender, kMe);
    EXPECT_EQ(copy.sendTime, 1766000000000);
    // Id 0 with send state 1 marks a message still on its way, against id kMsgId with state 0 in
    // the source.
    EXPECT_EQ(copy.msgId, 0.0);
    EXPECT_EQ(copy.sendState, 1);
    EXPECT_TRUE(copy.receipt.isEmpty());
    EXPECT_TRUE(copy.receiptMap.isEmpty());
    EXPECT_FALSE(copy.fileInfo.hasDown);
    EXPECT_EQ(copy.fileInfo.folderPath, "/tmp/x");
}

TEST(ForwardCopies, CombinedContentMatchesTheGoldenFile)
{
    CMsgInfo text = Msg(0);
    CMsgInfo system = Msg(0, QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"notice\"}]}"));
    system.sender = 1;
    system.senderName = QStringLiteral("Notices");
    system.entLogoFilePath = QStringLiteral("/logo.png");
    system.sendTime = 1765000001000;
    // The name callback returns the sender's number, so the result depends on no user cache.
    const QJsonObject content = CIMController::CombinedContent(
        QStringLiteral("Bob And Me"), {text, system}, [](const CMsgInfo& m) { return QString::number(m.sender); });
    QFile golden(velmo::test::SourceDir() + QStringLiteral("/tests/velmoqt/ui/chat/golden/combined_forward.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The comparison is byte for byte. QJsonObject keeps its keys sorted, which makes the text
    // stable; a change of indentation or line ends in the golden file breaks the test as much as a
    // changed value.
    EXPECT_EQ(QJsonDocument(content).toJson(QJsonDocument::Indented), golden.readAll());
    // Each list item carries the original content as Base64 of its UTF-8 bytes, so decoding must
    // give back the same bytes.
    EXPECT_EQ(QByteArray::fromBase64(content.value("list").toArray().at(0).toObject().value("content").toString().toLatin1()),
              text.content.toUtf8());
}

TEST(ForwardCopies, PermissionListArgumentIsAJsonLiteral)
{
    // The session name holds quotes and a closing parenthesis. They must stay inside the script's
    // string argument and not end it.
    const QString result = QStringLiteral("{\"addList\":[{\"sessionName\":\"a'); alert(1); ('\"}]}");
    const QString script = CIMController::PermissionListScript(result);
    EXPECT_TRUE(script.startsWith("getPermissionList(\"{\\\"addList")) << script.toStdString();
    // Cuts off the 18 characters of "getPermissionList(" and the two closing ones, 20 in all,
    // which leaves the literal with its quotes.
    const QString literal = script.mid(18, script.size() - 20);
    // The literal is wrapped in brackets because a JSON document is parsed here as an array; its
    // single element must equal the input exactly.
    EXPECT_EQ(QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array().at(0).toString(), result);
}

// Gives the tests a way to fill the controller's protected caches directly, so sessions and users
// are known without any model behind it.
class ForwardController : public CIMController {
public:
    void SetShown(const QString& sessId, qint64 myGid)
    {
        m_curSessId = sessId;
        m_myGid = myGid;
    }
    void Cache(const CSessionInfo& sess) { m_sessInfoCache[sess.sessionId] = sess; }
    void CacheUser(qint64 gid, const QString& chsName)
    {
        m_userInfoCache[gid].gid = gid;
        m_userInfoCache[gid].chsName = chsName;
    }
    QSet<QString>& DocTargets() { return m_docForwardTargets; }
};

class ForwardFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        WireToWindow(*m_ctrl, m_wnd);
        CIMController::ForwardHooks forward;
        // The hook reads m_pick when it is called, so a test can set its targets after SetUp. The
        // argument is stored to show whether interconnected sessions were to be kept out.
        forward.pickTargets = [this](bool rca) {
            m_rcaForbidden = rca;
            return m_pick;
        };
        forward.send = [this](const CMsgInfo& msg) { m_sent.push_back(msg); };
        m_ctrl->SetForwardHooks(forward);
        CIMController::MenuHooks menu;
        // The prefix mutes "muted", "muted-exempt" and "muted-owner". The second gets through by
        // the exempt hook, the third because kMe is its initiator below, so only the first stays
        // closed.
        menu.isMuted = [](const QString& sessId) { return sessId.startsWith(QLatin1String("muted")); };
        menu.isMuteExempt = [](const QString& sessId, qint64) { return sessId == QLatin1String("muted-exempt"); };
        m_ctrl->SetMenuHooks(menu);
        m_ctrl->SetShown(QStringLiteral("s1"), kMe);
        m_wnd.SetMyGid(kMe);
        for (const auto& [id, type] : std::vector<std::pair<QString, int>>{
                 {"g1", 1}, {"g2", 1}, {"muted", 1}, {"muted-exempt", 1}, {"muted-owner", 1}}) {
            CSessionInfo s;
            s.sessionId = id;
            s.type = type;
            s.title = id + QStringLiteral(" title");
            s.members = {kMe, kBob};
            if (id == QLatin1String("muted-owner")) {
                s.initiator = kMe;
            }
            m_ctrl->Cache(s);
        }
    }
    // Polls for at most 200 rounds of 10 ms, about two seconds, running the event loop meanwhile.
    // It returns without failing on a timeout and as soon as n sends are there, so the caller must
    // check m_sent itself.
    void WaitForSends(size_t n)
    {
        for (int i = 0; i < 200 && m_sent.size() < n; ++i) {
            QTest::qWait(10);
        }
    }
    // Declared before m_ctrl and so destroyed after it: the controller's hooks hold a reference to
    // this window.
    CIMWnd m_wnd;
    std::shared_ptr<ForwardController> m_ctrl = std::make_shared<ForwardController>();
    QSet<QString> m_pick;
    bool m_rcaForbidden = false;
    std::vector<CMsgInfo> m_sent;
};

TEST_F(ForwardFlow, OneByOneSkipsMutedTargetsAndAsksAboutRefusedKinds)
{
    m_pick = {QStringLiteral("g1"), QStringLiteral("muted"), QStringLiteral("muted-exempt"),
              QStringLiteral("muted-owner")};
    // Must exist before the forward starts, because the question comes up during that call.
    MessageBoxAnswer ok(QDialogButtonBox::Ok);
    m_ctrl->_onForwardMsgList(QStringLiteral("s1"), {Msg(4), Msg(0), Msg(28)}, false);
    EXPECT_TRUE(ok.asked);
    EXPECT_TRUE(ok.text.contains("Voice")) << ok.text.toStdString();
    EXPECT_TRUE(m_rcaForbidden) << "a net-disk item keeps interconnected sessions out";
    // Type 4 is refused, which leaves two messages for three open targets: 2 x 3 = 6 sends.
    WaitForSends(6);
    // The picked targets are a QSet with no fixed order, so sends are grouped by session and only
    // the order within a session is compared.
    QMap<QString, QStringList> bySess;
    for (const CMsgInfo& m : m_sent) {
        bySess[m.sessionId] << QString::number(m.msgType);
        EXPECT_EQ(m.sender, kMe);
        EXPECT_EQ(m.sessType, 1);
    }
    EXPECT_FALSE(bySess.contains("muted"));
    EXPECT_EQ(bySess.value("g1"), QStringList({"0", "28"}));
    EXPECT_EQ(bySess.value("muted-exempt"), QStringList({"0", "28"}));
    EXPECT_EQ(bySess.value("muted-owner"), QStringList({"0", "28"}));
}

TEST_F(ForwardFlow, CancelOrNothingLeftStopsBeforeThePicker)
{
    // A target is offered, so an empty m_sent cannot be due to an empty pick.
    m_pick = {QStringLiteral("g1")};
    {
        MessageBoxAnswer cancel(QDialogButtonBox::Cancel);
        m_ctrl->_onForwardMsgList(QStringLiteral("s1"), {Msg(4), Msg(0)}, false);
        EXPECT_TRUE(cancel.asked);
    }
    {
        MessageBoxAnswer ok(QDialogButtonBox::Ok);
        m_ctrl->_onForwardMsgList(QStringLiteral("s1"), {Msg(4)}, false);
        EXPECT_TRUE(ok.asked);
    }
    // Sends come later through the event loop; checking at once would pass even if one were
    // pending.
    QTest::qWait(50);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(ForwardFlow, CombinedForwardIsOneChatHistoryMessagePerTarget)
{
    CSessionInfo single;
    single.sessionId = ClientUtils::MakeSingleSessId(kMe, kBob);
    single.type = 0;
    m_ctrl->Cache(single);
    m_ctrl->CacheUser(kMe, QStringLiteral("Me"));
    m_ctrl->CacheUser(kBob, QStringLiteral("Bob"));
    // A one-to-one title is built from the cached users, the peer first; a group uses its own
    // session title.
    EXPECT_EQ(m_ctrl->CombinedTitle(single.sessionId), "Bob And Me");
    EXPECT_EQ(m_ctrl->CombinedTitle(QStringLiteral("g2")), "g2 title");

    m_pick = {QStringLiteral("g1"), QStringLiteral("muted")};
    m_ctrl->_onForwardMsgList(single.sessionId, {Msg(0), Msg(16)}, true);
    WaitForSends(1);
    // WaitForSends returns at the first send. The extra time lets a wrong second one, to "muted",
    // arrive before the count is checked.
    QTest::qWait(30);
    ASSERT_EQ(m_sent.size(), 1u);
    const CMsgInfo& record = m_sent[0];
    EXPECT_EQ(record.msgType, 12);
    EXPECT_EQ(record.sessionId, "g1");
    // A combined record starts with a negative id, unlike the 0 of a ForwardCopy.
    EXPECT_LT(record.msgId, 0.0);
    const QJsonObject content = QJsonDocument::fromJson(record.content.toUtf8()).object();
    EXPECT_EQ(content.value("title").toString(), "Bob And Me");
    EXPECT_EQ(content.value("list").toArray().size(), 2);
}

TEST_F(ForwardFlow, ACombinedRecordNamesTheUserTheChatNeverCached)
{
    // The chat cached its peer only, as a one-to-one chat reads its members; the organisation
    // knows the user.
    ClientUtils::SetUserInfoLookup([](qint64 gid, CUserInfo& user) {
        // Knows only kMe. Bob's name has to come from the chat's cache, and mine can come only
        // from here.
        if (gid != kMe) {
            return false;
        }
        user.gid = gid;
        user.account = QStringLiteral("me");
        user.chsName = QStringLiteral("Me");
        return true;
    });
    CSessionInfo single;
    single.sessionId = ClientUtils::MakeSingleSessId(kMe, kBob);
    single.type = 0;
    m_ctrl->Cache(single);
    m_ctrl->CacheUser(kBob, QStringLiteral("Bob"));
    EXPECT_EQ(m_ctrl->CombinedTitle(single.sessionId), "Bob And Me");
    m_pick = {QStringLiteral("g1")};
    CMsgInfo own = Msg(0);
    own.sender = kMe;
    m_ctrl->_onForwardMsgList(single.sessionId, {own}, true);
    WaitForSends(1);
    // Reset before the ASSERT below: a failing ASSERT leaves the test at once and would keep this
    // lookup in place for later tests.
    ClientUtils::SetUserInfoLookup(nullptr);
    ASSERT_EQ(m_sent.size(), 1u);
    const QJsonObject content = QJsonDocument::fromJson(m_sent[0].content.toUtf8()).object();
    EXPECT_EQ(content.value("title").toString(), "Bob And Me");
    EXPECT_FALSE(content.value("list").toArray().at(0).toObject().value("senderName").toString().isEmpty());
}

TEST_F(ForwardFlow, FileKeyIsComputedAndAChangedFileGetsItsNewKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'r'));
    // Closing writes out the buffered bytes; the key must be computed over all 4096 of them.
    f.close();
    const QString key = ClientUtils::GetFileMd5SizeKey(path);
    CMsgInfo same = Msg(3, QStringLiteral("{\"msgType\":3,\"id\":\"%1\",\"text\":[{\"fileId\":\"%1\",\"name\":\"report.bin\"}]}").arg(key));
    same.fileInfo.filePath = path;
    same.fileInfo.fileId = key;
    // Same path and so the same bytes on disk, but a stored key that no longer fits. The forward
    // must replace "stale-1" in fileInfo, in "id" and in the segment, and reduce the two segments
    // to one.
    CMsgInfo changed = same;
    changed.fileInfo.fileId = QStringLiteral("stale-1");
    changed.content = QStringLiteral("{\"msgType\":3,\"id\":\"stale-1\",\"text\":[{\"fileId\":\"stale-1\"},{\"x\":1}]}");
    m_pick = {QStringLiteral("g1")};
    // The text stands between two files, so the order check fails if it overtakes a file whose key
    // is still being worked out.
    m_ctrl->_onForwardMsgList(QStringLiteral("s1"), {same, Msg(0), changed}, false);
    WaitForSends(3);
    ASSERT_EQ(m_sent.size(), 3u);
    EXPECT_EQ(Types({m_sent[0], m_sent[1], m_sent[2]}).join(','), "3,0,3") << "sent in order";
    EXPECT_EQ(m_sent[0].content, same.content) << "an unchanged file is not touched";
    EXPECT_EQ(m_sent[2].fileInfo.fileId, key);
    const QJsonObject content = QJsonDocument::fromJson(m_sent[2].content.toUtf8()).object();
    EXPECT_EQ(content.value("id").toString(), key);
    EXPECT_EQ(content.value("text").toArray().size(), 1);
    EXPECT_EQ(content.value("text").toArray().at(0).toObject().value("fileId").toString(), key);
}

TEST_F(ForwardFlow, DocumentForwardGoesOnlyToSessionsPickedForIt)
{
    m_pick = {QStringLiteral("g1"), QStringLiteral("g2")};
    // The start returns the picked sessions for the page and remembers them. DocumentForwardDone
    // sends only to sessions from that start, so of the four names below just one g1 is left.
    const QString result = m_ctrl->StartDocumentForward(QStringLiteral("{}"));
    const QJsonArray list = QJsonDocument::fromJson(result.toUtf8()).object().value("addList").toArray();
    EXPECT_EQ(list.size(), 2);
    // The page names g1 twice, a session it was not given, and an unknown one.
    m_ctrl->DocumentForwardDone(QStringLiteral(
        "{\"addList\":[{\"sessionId\":\"g1\"},{\"sessionId\":\"g1\"},{\"sessionId\":\"muted-owner\"},"
        "{\"sessionId\":\"nowhere\"}],\"docUrl\":\"https://docs/1\",\"docUrlName\":\"Plan\",\"docOwner\":4294967352,"
        "\"fileSize\":8589934592,\"fileId\":\"f1\",\"docOwnerName\":\"bob\"}"));
    WaitForSends(1);
    QTest::qWait(30);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].sessionId, "g1");
    EXPECT_EQ(m_sent[0].msgType, 30);
    const QJsonObject seg =
        QJsonDocument::fromJson(m_sent[0].content.toUtf8()).object().value("text").toArray().at(0).toObject();
    // The owner's id and the size, 2^33, both lie beyond 32 bits, so they are read as 64-bit
    // values; toInt would not give them back.
    EXPECT_EQ(seg.value("docOwner").toVariant().toLongLong(), kBob);
    EXPECT_EQ(seg.value("fileSize").toVariant().toLongLong(), 8589934592LL);
    // A second finish without a new start sends nothing.
    m_ctrl->DocumentForwardDone(QStringLiteral("{\"addList\":[{\"sessionId\":\"g1\"}]}"));
    QTest::qWait(30);
    EXPECT_EQ(m_sent.size(), 1u);
}

} // namespace
