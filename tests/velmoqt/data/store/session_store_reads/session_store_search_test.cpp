// The global search, the session titles and the history search within a session. Keywords are
// searched as typed: wildcards, quotes and backslashes are text.

#include "session_store_reads_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The message ids of every session's hits, per session.
std::map<QString, std::vector<double>> HitIds(const QJsonObject& result)
{
    // Keeps the order of hits within a session, so the tests can check it, but loses the order of
    // the sessions because the map sorts them.
    std::map<QString, std::vector<double>> ids;
    for (const QJsonValue& session : result.value(QStringLiteral("msgs")).toArray()) {
        // The lookup creates the entry even if the session has no hits. A session returned with an
        // empty list therefore makes a comparison fail instead of going unnoticed.
        auto& list = ids[session.toObject().value(QStringLiteral("sessionId")).toString()];
        for (const QJsonValue& msg : session.toObject().value(QStringLiteral("lists")).toArray()) {
            list.push_back(msg.toObject().value(QStringLiteral("msgId")).toDouble());
        }
    }
    return ids;
}

// The session is left out of these ids. Both sessions of GlobalSearchTest have a file message 5,
// so a test has to tell from the keyword which one is meant.
std::vector<double> FileIds(const QJsonObject& result)
{
    std::vector<double> ids;
    for (const QJsonValue& file : result.value(QStringLiteral("files")).toArray()) {
        ids.push_back(file.toObject().value(QStringLiteral("msgId")).toDouble());
    }
    return ids;
}

// The draft mark is put in on purpose: a search hit is built from this content, and
// FindsTextAndFilesPerSession checks that the mark has been taken out.
QString FileContent(const QString& name)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("id"), QStringLiteral("f-1")},
                                                       {QStringLiteral("isDraft"), true}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

// Stores matches next to near misses, so that a keyword such as "budget" occurs in many rows of
// which few may be found. The tests then compare complete id lists, and any row let through by
// mistake shows.
class GlobalSearchTest : public SessionStoreReadsTest {
protected:
    void SetUp() override
    {
        // The base class opens the store, and the Store calls below need it open.
        SessionStoreReadsTest::SetUp();
        StoreSession(QStringLiteral("a"), 1, 10, 100);
        StoreSession(QStringLiteral("b"), 1, 10, 200);
        // The same keyword in two segments of one message.
        Store({QStringLiteral("a"), 1, kMsgTypeText, TextContent({QStringLiteral("Budget plan"), QStringLiteral("budget")})});
        Store({QStringLiteral("a"), 2, kMsgTypeRichText, TextContent({QStringLiteral("100% done")}), 10, 5000});
        Store({QStringLiteral("a"), 3, kMsgTypeText, TextContent({QStringLiteral("file_name and 'quoted' \"words\"")})});
        // The explicit time of 4000 is later than the default 1001 of message 1, so message 4 is
        // the newer hit by time as well as by id.
        Store({QStringLiteral("a"), 4, kMsgTypeText, TextContent({QStringLiteral("会议纪要 budget")}), 10, 4000});
        // Ids are per session: the same id in another session is another message.
        Store({QStringLiteral("b"), 1, kMsgTypeContentText, TextContent({QStringLiteral("budget b")})});
        // Kinds outside the text search, id 0, and a session without a row.
        Store({QStringLiteral("b"), 2, kMsgTypeSms, TextContent({QStringLiteral("budget sms")})});
        Store({QStringLiteral("b"), 0, kMsgTypeText, TextContent({QStringLiteral("budget unsent")})});
        Store({QStringLiteral("gone"), 1, kMsgTypeText, TextContent({QStringLiteral("budget gone")})});
        // A content that is not JSON is no hit, and does not fail the search.
        Store({QStringLiteral("a"), 8, kMsgTypeText, QStringLiteral("budget, not json")});
        // The keyword only in the JSON around the text.
        Store({QStringLiteral("b"), 3, kMsgTypeText, QStringLiteral(R"({"budget":1,"text":[{"txt":"x"}]})")});

        Store({QStringLiteral("a"), 5, kMsgTypeFile, FileContent(QStringLiteral("季度报告 budget.xlsx")), 10, 3000});
        StoreFile(QStringLiteral("a"), 5, QStringLiteral("$RecvPath$/季度报告 budget.xlsx"));
        // Shares id 5 with the file in session a and has an absolute path, which needs no
        // placeholder replaced. Its name contains both wildcard characters of SQL LIKE.
        Store({QStringLiteral("b"), 5, kMsgTypeFile, FileContent(QStringLiteral("50%_off.txt")), 10, 2000});
        StoreFile(QStringLiteral("b"), 5, QStringLiteral("/abs/50%_off.txt"));
        // Folders and file messages without a file row are no file hits.
        Store({QStringLiteral("b"), 6, kMsgTypeFile, FileContent(QStringLiteral("budget folder")), 10, 2100});
        StoreFile(QStringLiteral("b"), 6, QStringLiteral("/abs/folder"));
        Exec(QStringLiteral("UPDATE t_file SET isFolder = 1 WHERE sessionId = 'b' AND msgId = 6"));
        Store({QStringLiteral("b"), 7, kMsgTypeFile, FileContent(QStringLiteral("budget.doc"))});
    }

    QJsonObject Search(const QString& keyword)
    {
        QJsonObject result;
        // EXPECT is used because an ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(Proxy().GetGlobalSearchListByKeyWord(keyword, result));
        return result;
    }
};

// Upper case finds lower case text. In session a the hits are 4 and 1, newest first, and message 1
// counts once although two of its segments match. In b message 1 alone remains: 2 is an SMS, 0 has
// no real id and 3 has the word just as a JSON key.
TEST_F(GlobalSearchTest, FindsTextAndFilesPerSession)
{
    const QJsonObject result = Search(QStringLiteral("BUDGET"));
    EXPECT_EQ(HitIds(result), (std::map<QString, std::vector<double>>{{QStringLiteral("a"), {4, 1}},
                                                                      {QStringLiteral("b"), {1}}}));
    // File hits are listed apart from the text hits. The 5 is from session a, as "budget folder"
    // is a folder and "budget.doc" has no file row.
    EXPECT_EQ(FileIds(result), (std::vector<double>{5}));

    // Session a is expected first, although b has the later activity time, 200 against 100.
    const QJsonObject session = result.value(QStringLiteral("msgs")).toArray().at(0).toObject();
    EXPECT_EQ(session.value(QStringLiteral("type")).toInt(), 1);
    EXPECT_EQ(session.value(QStringLiteral("title")).toString(), QStringLiteral("title a"));
    const QJsonObject hit = session.value(QStringLiteral("lists")).toArray().at(0).toObject();
    EXPECT_EQ(hit.value(QStringLiteral("sendTime")).toDouble(), 4000);
    EXPECT_EQ(hit.value(QStringLiteral("sender")).toDouble(), 10);
    EXPECT_EQ(hit.value(QStringLiteral("msgType")).toInt(), kMsgTypeText);
    // The hit carries the parsed text segments, not the content as a string.
    EXPECT_TRUE(hit.value(QStringLiteral("text")).isArray());

    const QJsonObject file = result.value(QStringLiteral("files")).toArray().at(0).toObject();
    // With the default folders the placeholder stands for the user folder itself, not for the
    // "/file" folder below it that the context names as receive path.
    EXPECT_EQ(file.value(QStringLiteral("filePath")).toString(), UserDir() + QStringLiteral("/季度报告 budget.xlsx"));
    EXPECT_EQ(file.value(QStringLiteral("name")).toString(), QStringLiteral("季度报告 budget.xlsx"));
    EXPECT_FALSE(file.contains(QStringLiteral("isDraft")));
    // Compared as a JSON value because toBool would also give false for a missing key.
    EXPECT_EQ(file.value(QStringLiteral("isDownloading")), QJsonValue(false));
    EXPECT_EQ(file.value(QStringLiteral("sessionId")).toString(), QStringLiteral("a"));
    EXPECT_EQ(file.value(QStringLiteral("hasDown")).toInt(), 1);
    EXPECT_EQ(file.value(QStringLiteral("isFolder")).toInt(), 0);
    EXPECT_EQ(file.value(QStringLiteral("sendTime")).toDouble(), 3000);
}

// Characters with a meaning in LIKE, SQL or JSON must be compared as plain text. An unescaped "%"
// or "_" would match nearly any message here, and an unescaped quote could break the statement or
// miss the stored text.
TEST_F(GlobalSearchTest, KeywordsAreSearchedAsTyped)
{
    struct Case {
        QString keyword;
        std::map<QString, std::vector<double>> hits;
        std::vector<double> files;
    };
    // For the keywords with "%" or "_" the file hit is "50%_off.txt" of session b; for the Chinese
    // one it is the report of session a. Used as a pattern, "0%_" would also match "100% done",
    // where a space follows the percent sign. The double quotes around "words" are stored with
    // backslashes in the JSON and must still be found.
    const Case cases[] = {
        {QStringLiteral("%"), {{QStringLiteral("a"), {2}}}, {5}},
        {QStringLiteral("0%_"), {}, {5}},
        {QStringLiteral("_"), {{QStringLiteral("a"), {3}}}, {5}},
        {QStringLiteral("'quoted'"), {{QStringLiteral("a"), {3}}}, {}},
        {QStringLiteral("\"words\""), {{QStringLiteral("a"), {3}}}, {}},
        {QStringLiteral("会议"), {{QStringLiteral("a"), {4}}}, {}},
        {QStringLiteral("季度"), {}, {5}},
        {QStringLiteral("nothing at all"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        const QJsonObject result = Search(c.keyword);
        // FileIds and HitIds treat a missing key like an empty array, so the presence of both
        // arrays is checked separately, also for a keyword without hits.
        EXPECT_TRUE(result.value(QStringLiteral("msgs")).isArray());
        EXPECT_TRUE(result.value(QStringLiteral("files")).isArray());
        EXPECT_EQ(HitIds(result), c.hits);
        EXPECT_EQ(FileIds(result), c.files);
    }
}

// The stored path contains a placeholder, so a changed receive folder applies to rows that were
// written before the change.
TEST_F(GlobalSearchTest, FilePathsUseTheReceiveFolder)
{
    // The name is chosen to begin with the whole root path and still lie beside it: a root of
    // /tmp/x gives /tmp/x2/received. Comparing bare string prefixes would take it for a folder
    // inside the user folder.
    const QString outside = Root() + QStringLiteral("2/received");
    Context().SetRecvDir(outside);
    const QJsonObject file = Search(QStringLiteral("季度")).value(QStringLiteral("files")).toArray().at(0).toObject();
    EXPECT_EQ(file.value(QStringLiteral("filePath")).toString(), outside + QStringLiteral("/季度报告 budget.xlsx"));
}

TEST_F(SessionStoreReadsTest, SessionTitlesNewestActivityFirst)
{
    StoreSession(QStringLiteral("old"), 1, 1, 100);
    StoreSession(QStringLiteral("new"), 1, 2, 300);
    StoreSession(QStringLiteral("untitled"), 1, 2, 200, QStringLiteral(""));

    // The list already has one entry. The read has to append, which is why the three sessions
    // start at index 1.
    SearchShowSessionInfoList titles(1);
    ASSERT_TRUE(Proxy().GetAllSessionTitles(titles));
    ASSERT_EQ(titles.size(), 4);
    EXPECT_EQ(titles[1].sessionId, QStringLiteral("new"));
    EXPECT_EQ(titles[2].sessionId, QStringLiteral("untitled"));
    // An empty title is passed on as it is, with no default put in its place.
    EXPECT_EQ(titles[2].title, QStringLiteral(""));
    EXPECT_EQ(titles[3].title, QStringLiteral("title old"));
    // The read fills in the id and title and leaves the remaining members at their defaults.
    EXPECT_TRUE(titles[3].sessionInfo.sessionId.isEmpty());
    EXPECT_EQ(titles[3].match, nullptr);
}

TEST_F(SessionStoreReadsTest, SessionTitlesFollowEveryWrite)
{
    // The titles are kept between reads (a search asks at every keystroke): a write through the
    // store, or through another connection to its file, shows in the next read.
    StoreSession(QStringLiteral("a"), 1, 1, 100);
    // Reads into a new list each time, since the call appends. Joining id and title into one
    // string lets a single comparison check content and order.
    const auto titles = [this] {
        SearchShowSessionInfoList read;
        EXPECT_TRUE(Proxy().GetAllSessionTitles(read));
        QStringList texts;
        for (const SearchShowSessionInfo& title : read) {
            texts << title.sessionId + QLatin1Char('=') + title.title;
        }
        return texts;
    };
    EXPECT_EQ(titles(), QStringList{QStringLiteral("a=title a")});
    // Nothing was written in between, so a kept list must give the same answer as the first read.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("a=title a")});

    // This update goes through the store's connection but not through one of its writing
    // functions, so clearing the kept titles inside those functions would not be enough.
    Exec(QStringLiteral("UPDATE t_session SET title = 'renamed' WHERE sessionId = 'a'"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("a=renamed")});
    // Here the store's connection takes no part in the write at all, and the change has to be
    // noticed from the file.
    ExecElsewhere(QStringLiteral("UPDATE t_session SET title = 'from elsewhere' WHERE sessionId = 'a'"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("a=from elsewhere")});
    StoreSession(QStringLiteral("b"), 1, 1, 200);
    // The new session comes first because its activity time is 200 against 100.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("b=title b"), QStringLiteral("a=from elsewhere")}));
    // Removing a session must drop its title from the kept list as well, this time through the
    // proxy's own function.
    ASSERT_TRUE(Proxy().RemoveSessionList({QStringLiteral("b")}));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("a=from elsewhere")});
}

// One session holds readable text next to rows that contain the keyword in the wrong place or are
// of a kind the search leaves out. The queries are checked by complete id lists in descending
// order.
class HistorySearchTest : public SessionStoreReadsTest {
protected:
    static inline const QString kS = QStringLiteral("s1");
    static constexpr qint64 kPeer = 3000000002;

    void SetUp() override
    {
        SessionStoreReadsTest::SetUp();
        Store({kS, 1, kMsgTypeText, TextContent({QStringLiteral("hello")}), kPeer});
        Store({kS, 2, kMsgTypeText, TextContent({QStringLiteral("hello"), QStringLiteral("big World")}), kPeer});
        // The one message whose visible text contains "txt", which is also a key in the JSON of
        // every text message. It has the default sender 10, so searches for kPeer must not return
        // it.
        Store({kS, 3, kMsgTypeText, TextContent({QStringLiteral("a txt about 100%_sure")})});
        Store({kS, 4, kMsgTypeText, TextContent({QStringLiteral("it's \"fine\" 你好世界")}), kPeer});
        // The keyword is in the file name, yet file messages belong to no result of this search,
        // not even without keywords.
        Store({kS, 5, kMsgTypeFile, QStringLiteral(R"({"name":"hello.txt","id":"f-1"})"), kPeer});
        // Here "hello" is a JSON key and not visible text. The voice message is therefore no
        // keyword hit, but it does appear when no keyword is given.
        Store({kS, 6, kMsgTypeVoice, QStringLiteral(R"({"hello":1})"), kPeer});
        Store({kS, 100.5, kMsgTypeText, TextContent({QStringLiteral("hello again")}), kPeer});
        // A message with sender 0 is left out of every result, even though its text matches.
        Store({kS, 7, kMsgTypeText, TextContent({QStringLiteral("hello from nobody")}), 0});
        Store({kS, 0, kMsgTypeText, TextContent({QStringLiteral("hello unsent")}), kPeer});
        Store({kS, 8, kMsgTypeText, TextContent({QStringLiteral("hello deleted")}), kPeer, 0, true});
        Store({QStringLiteral("s2"), 9, kMsgTypeText, TextContent({QStringLiteral("hello elsewhere")}), kPeer});
    }

    std::vector<double> ByKeyWord(const QStringList& keywords)
    {
        std::vector<CMsgInfo> msgs;
        EXPECT_TRUE(Proxy().GetHistoryMsgInfoListByKeyWord(kS, keywords, msgs));
        return Ids(msgs);
    }
};

// Several keywords must all occur in the same message, in any of its segments. The comparison
// ignores case and looks at the text a user sees, not at the JSON around it.
TEST_F(HistorySearchTest, KeywordsMatchTheVisibleText)
{
    struct Case {
        QStringList keywords;
        std::vector<double> ids;
    };
    // "Hello" and "world" are in different segments of message 2, which is enough. A repeated
    // keyword asks for nothing more: "a" twice finds 100 and 3, which contain it. The single
    // backslash finds nothing, although message 4 has backslashes in its JSON to escape the
    // quotes. No keywords at all gives every message except 5, 7 and 0. The deleted message 8 is a
    // regular hit, and 100.5 is read as 100.
    const Case cases[] = {
        {{QStringLiteral("Hello"), QStringLiteral("world")}, {2}},
        {{QStringLiteral("hello")}, {100, 8, 2, 1}},
        {{QStringLiteral("a"), QStringLiteral("a")}, {100, 3}},
        {{QStringLiteral("txt")}, {3}}, // in every content's JSON, visible in one message only
        {{QStringLiteral("%_")}, {3}},
        {{QStringLiteral("%")}, {3}},
        {{QStringLiteral("_")}, {3}},
        {{QStringLiteral("it's \"fine\"")}, {4}},
        {{QStringLiteral("你好")}, {4}},
        {{QStringLiteral("\\")}, {}},
        {{}, {100, 8, 6, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keywords.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(ByKeyWord(c.keywords), c.ids);
    }
}

// The two sender searches cover the same messages but differ in their ids: the one without
// keywords cuts 100.5 to 100, the one with keywords keeps it. A caller cannot swap one for the
// other without changing the ids it gets.
TEST_F(HistorySearchTest, SenderSearchesKeepOrDropFractions)
{
    std::vector<CMsgInfo> bySender;
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoListBySender(kS, kPeer, bySender));
    EXPECT_EQ(Ids(bySender), (std::vector<double>{100, 8, 6, 4, 2, 1}));
    EXPECT_EQ(bySender[0].sender, kPeer);

    std::vector<CMsgInfo> both;
    // An empty keyword list puts no condition on the text, so the voice message 6 is included;
    // "HELLO" then removes 6 and 4.
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoListBySenderAndKeyWord(kS, kPeer, {}, both));
    EXPECT_EQ(Ids(both), (std::vector<double>{100.5, 8, 6, 4, 2, 1}));
    both.clear();
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoListBySenderAndKeyWord(kS, kPeer, {QStringLiteral("HELLO")}, both));
    EXPECT_EQ(Ids(both), (std::vector<double>{100.5, 8, 2, 1}));
    both.clear();
    // Sender 10 wrote message 3 alone, which has no "hello". Finding nothing still counts as a
    // successful call.
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoListBySenderAndKeyWord(kS, 10, {QStringLiteral("hello")}, both));
    EXPECT_TRUE(both.empty());

    // Search hits are completed: a voice message gets its read state.
    EXPECT_EQ(bySender[2].msgType, kMsgTypeVoice);
    // Index 2 is message 6 in the order 100, 8, 6.
    EXPECT_EQ(bySender[2].readState, 0);
}
