// The session model's rules around existing messages: recall tips and flags, which recalled files
// may go, read notices and receipt events, the presence change test, the SMS department checks,
// the history pages' documents against golden files, and the unfolding of chat records.
// Runs with TZ=UTC (the documents carry local times).

#include "session_model.h"
#include "session_model_history_rules.h"
#include "session_model_rules.h"

#include "model_tasks.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace session_rules;

// 2023-11-14 22:13:20 UTC; "now" is a year later, so times show with their year.
constexpr qint64 kSendTime = 1700000000000LL;
// Exactly 365 days after the send time (31,536,000,000 ms). The rules take the current time as a
// parameter, so titles and golden files do not change with the day of the run.
constexpr qint64 kNow = 1731536000000LL;
// Cut to 32 bits it would become 2822130917, so a narrowing conversion anywhere on the way shows
// up as a different gid.
constexpr qint64 kBigGid = 20002000101LL; // beyond 32 bits

TEST(RevokeRules, RefusalTipsFollowTheCodeAndTheEnterpriseLimit)
{
    struct Case {
        int code;
        qint64 limit;
        const char* expected;
    };
    // Only code 1015 uses the limit. Up to 3600 seconds it is given in minutes and above that in
    // whole hours, rounded down: 3600 gives 60 mins, 3601 gives 1 hours. A limit of -1 ends as 0
    // mins. Code 1014 has a fixed text, and 1013 shows the server's own.
    const Case cases[] = {
        {1015, 7200, "Failed to recall, message has been sent over 2 hours"},
        {1015, 3600, "Failed to recall, message has been sent over 60 mins"},
        {1015, 3601, "Failed to recall, message has been sent over 1 hours"},
        {1015, -1, "Failed to recall, message has been sent over 0 mins"},
        {1014, 7200, "Vez agent is onilne,can not revoke msg"},
        {1013, 7200, "not your message"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RevokeFailTip(c.code, c.limit, "not your message").toStdString(), c.expected)
            << c.code << " " << c.limit;
    }
}

TEST(RevokeRules, ManagerFlagsTellWhoRecalledAndWhoSeesIt)
{
    struct Case {
        bool adminRevoke, ownIsManager, isSelf;
        bool managerRevoke, isMyselfAdmin;
    };
    // Both derived flags need the viewer to be a manager, and then adminRevoke decides which one
    // is set, so they are never true together in these rows. The third row shows that a manager's
    // recall sets neither for an ordinary member.
    const Case cases[] = {
        {true, true, false, true, false}, // a manager's recall seen by a manager
        {false, true, false, false, true}, // an ordinary recall seen by a manager
        {true, false, false, false, false},
        {false, false, true, false, false},
    };
    for (const Case& c : cases) {
        RevokeMsgShowInfo info;
        SetRevokeFlags(c.adminRevoke, c.ownIsManager, c.isSelf, info);
        EXPECT_EQ(info.adminRevoke, c.adminRevoke);
        EXPECT_EQ(info.managerRevoke, c.managerRevoke);
        EXPECT_EQ(info.isMyselfAdmin, c.isMyselfAdmin);
        EXPECT_EQ(info.isSelf, c.isSelf);
    }
}

TEST(RevokeRules, ARecallElsewhereDeletesOnlyFilesInsideTheClientsOwnFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.path() + "/user/file";
    const QString images = dir.path() + "/user/image";
    const QString elsewhere = dir.path() + "/Documents";
    for (const QString& folder : {own, images, elsewhere}) {
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    auto plant = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    };
    plant(own + "/plan.txt");
    plant(images + "/logo.png");
    plant(elsewhere + "/thesis.docx");
    // The link itself lies inside the client's folder while its target does not. Ownership
    // therefore has to be judged by the resolved path.
    ASSERT_TRUE(QFile::link(elsewhere + "/thesis.docx", own + "/link.docx"));
    // The last entry names no folder. It must not make files elsewhere count as owned, which the
    // refusals below also check.
    const QStringList folders{own, images, QString()};

    EXPECT_TRUE(IsOwnedRecalledFile(own + "/plan.txt", folders));
    EXPECT_TRUE(IsOwnedRecalledFile(images + "/logo.png", folders));
    EXPECT_FALSE(IsOwnedRecalledFile(elsewhere + "/thesis.docx", folders)) << "saved by the user elsewhere";
    // As text this path begins with the client's own folder; only after the ".." steps are
    // resolved does it turn out to lie in Documents. A plain prefix comparison would let the
    // user's file be deleted.
    EXPECT_FALSE(IsOwnedRecalledFile(own + "/../../Documents/thesis.docx", folders));
    EXPECT_FALSE(IsOwnedRecalledFile(own + "/link.docx", folders)) << "a link out of the folder";
    EXPECT_FALSE(IsOwnedRecalledFile(own + "/missing.txt", folders));
    EXPECT_FALSE(IsOwnedRecalledFile(own, folders)) << "the folder itself";
    // With the root as a folder every file on the disk would count as owned, so such an entry is
    // refused altogether.
    EXPECT_FALSE(IsOwnedRecalledFile(elsewhere + "/thesis.docx", {"/"}));
}

TEST(ReadRules, ASystemSessionsReadNoticeMarksItsRangeInOneBoundedBatch)
{
    // The first number is the last id already read and is left out, the second is included: 4 and
    // 7 give 5, 6, 7. When nothing is new, or the notice lies behind the position, the list is
    // empty.
    EXPECT_EQ(SpecialReadIds(4, 7), (std::vector<qint64>{5, 6, 7}));
    EXPECT_TRUE(SpecialReadIds(7, 7).empty());
    EXPECT_TRUE(SpecialReadIds(9, 7).empty());
    // A gap of five billion ids must not become a list of that length. Only the newest
    // kMaxFetchIds ids are kept, so the range is cut at its old end and still finishes at the
    // noticed id.
    const std::vector<qint64> huge = SpecialReadIds(0, 5000000000LL);
    ASSERT_EQ(huge.size(), static_cast<size_t>(kMaxFetchIds));
    EXPECT_EQ(huge.front(), 5000000000LL - kMaxFetchIds + 1);
    EXPECT_EQ(huge.back(), 5000000000LL);
}

TEST(ReadRules, AReceiptEventIsReadOnlyWhenItIsType6WithAllItsKeys)
{
    struct Case {
        const char* json;
        bool ok;
    };
    const Case cases[] = {
        {R"({"type":5,"content":{"version":3,"gid":56,"msgId":4,"sessionId":"g-1"}})", false},
        {R"({"type":6,"content":{"version":3,"gid":56,"msgId":4}})", false},
        {R"({"type":6})", false},
        {R"({"content":{"version":3,"gid":56,"msgId":4,"sessionId":"g-1"}})", false},
        {"not json", false},
        {R"([6])", false},
    };
    for (const Case& c : cases) {
        MsgReceiptState state;
        // Values set beforehand show that a rejected event leaves the state and the version
        // untouched, so a caller can pass its live objects without copying them first.
        state.sessionId = "before";
        qint64 version = -5;
        EXPECT_EQ(ParseImEventReceipt(c.json, state, version), c.ok) << c.json;
        EXPECT_EQ(state.sessionId, "before");
        EXPECT_TRUE(state.readers.empty());
        EXPECT_EQ(version, -5);
    }

    MsgReceiptState state;
    // One reader is already present, and the event's gid must be added after it instead of
    // replacing the list.
    state.readers = {57};
    qint64 version = 0;
    // Type, version and gid come as strings here and msgId as a number; both forms are accepted.
    // The version and the gid are larger than 32 bits and must stay whole.
    ASSERT_TRUE(ParseImEventReceipt(
        R"({"type":"6","content":{"version":"9000000000","gid":"20002000101","msgId":4,"sessionId":"g-1"}})", state,
        version));
    EXPECT_EQ(version, 9000000000LL);
    EXPECT_EQ(state.readers, (std::vector<qint64>{57, kBigGid}));
    EXPECT_EQ(state.msgId, 4.0);
    EXPECT_EQ(state.sessionId, "g-1");
}

TEST(PresenceRules, OnlyAChangedStateOfAKnownMemberOrADifferentCountCounts)
{
    using L = zr_gen::UserStateList;
    struct Case {
        L last, fresh;
        bool changed;
    };
    // An empty last list counts as changed even when the fresh one is empty too. Otherwise a
    // different length is enough, or a different state for a gid present in both lists. The order
    // of entries plays no part.
    const Case cases[] = {
        {{}, {{56, 1}}, true},
        {{}, {}, true},
        {{{56, 1}}, {{56, 1}, {57, 0}}, true},
        {{{56, 1}, {57, 0}}, {{56, 1}, {57, 2}}, true},
        {{{56, 1}, {57, 0}}, {{57, 0}, {56, 1}}, false},
        {{{56, 1}, {57, 0}}, {{56, 1}, {58, 1}}, false}, // a new gid at the same length
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserStatesChanged(c.last, c.fresh), c.changed) << c.last.size() << "/" << c.fresh.size();
    }
}

TEST(SmsRules, EveryDepartmentCheckAnswersWithItsReason)
{
    struct Case {
        qint64 members;
        int limit;
        const char* refusal;
    };
    // A limit above 2 is a cap that may be reached but not passed: 10 of 10 is accepted, 11 is
    // not. Limit 0 sets no cap, 1 and 2 refuse every creation, and -1 means the permission is not
    // known. An empty department is refused even with limit 0. An empty answer means that the SMS
    // may go ahead.
    const Case cases[] = {
        {0, 0, "Failed to initialize chat session, department can not be empty"},
        {5, 1, "No permission to create groups, please contact the administrator."},
        {5, 2, "No permission to create groups, please contact the administrator."},
        {11, 10, "Failed to create, more than 10 of group participants is not supported"},
        {10, 10, ""},
        {3, -1, "Failed to create, permission was not obtained"},
        {500, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeptSmsRefusal(c.members, c.limit), c.refusal) << c.members << " " << c.limit;
    }
}

TEST(SmsRules, RepeatedIdsOfTheHistoryAreDeliveredOnce)
{
    std::vector<CMsgInfo> msgs(5);
    // 9, 9, 8, 9, 7 becomes 9, 8, 9, 7. The text of each message is its original index, so the
    // first check also shows that the earlier one of a repeated pair survives.
    const double ids[] = {9, 9, 8, 9, 7};
    for (size_t i = 0; i < msgs.size(); ++i) {
        msgs[i].msgId = ids[i];
        msgs[i].text = QString::number(i);
    }
    CollapseRepeatedMsgIds(msgs);
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].text, "0");
    EXPECT_EQ(msgs[1].msgId, 8);
    EXPECT_EQ(msgs[2].msgId, 9) << "only consecutive repeats collapse";
}

TEST(HistoryRules, SenderTextsAndTheSearchFilter)
{
    const HistorySender sender = ParseHistorySender(R"({"showName":"Frank","gid":20002000101,"args":["a","b"]})");
    EXPECT_EQ(sender.showName, "Frank");
    EXPECT_EQ(sender.gid, kBigGid) << "a gid beyond 32 bits stays whole";
    EXPECT_EQ(sender.args, (QStringList{"a", "b"}));
    // Text that is not JSON gives gid 0 instead of an error, so callers have to treat 0 as no
    // sender.
    EXPECT_EQ(ParseHistorySender("nonsense").gid, 0);

    for (int type : {4, 20, 21, 22, 26}) {
        EXPECT_FALSE(KeptInKeywordSearch(type)) << type;
    }
    for (int type : {0, 1, 3, 10, 12, 15}) {
        EXPECT_TRUE(KeptInKeywordSearch(type)) << type;
    }

    CMsgInfo msg;
    msg.sendTime = kSendTime;
    msg.senderAccount = "bob";
    // Rule 2 falls back to the account when the name is empty, so that a title never starts
    // without a sender; rule 0 below shows the name with the account in brackets. The seconds are
    // dropped: 22:13:20 becomes 22:13.
    EXPECT_EQ(HistoryTitle(msg, 2, kNow), "bob 2023-11-14 22:13") << "rule 2 with an empty name";
    msg.senderName = "Bob";
    EXPECT_EQ(HistoryTitle(msg, 0, kNow), "Bob (bob) 2023-11-14 22:13");
}

// --- the documents against golden files

CMsgInfo Message(double id, int type, const QJsonObject& content, qint64 sender = kBigGid)
{
    CMsgInfo msg;
    msg.sessionId = "g-engineering";
    msg.msgId = id;
    msg.msgType = type;
    msg.sender = sender;
    msg.senderName = "Frank";
    msg.senderAccount = "frank";
    // One minute later for each id, so every message has its own time: id 1 is sent at 22:14:20.
    msg.sendTime = kSendTime + static_cast<qint64>(id) * 60000;
    msg.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
    msg.text = QStringLiteral("summary %1").arg(id);
    // The file block has to carry the id of its own message. The image test breaks this on purpose
    // to have a picture refused.
    msg.fileInfo.msgId = id;
    return msg;
}

QString RecordItemContent(const QString& text)
{
    // Items of a chat record hold their content as base64 of the message JSON, not as nested JSON.
    // Base64 is plain ASCII, so fromLatin1 loses nothing.
    const QJsonObject inner{{"msgType", 0}, {"text", QJsonArray{QJsonObject{{"txt", text}}}}};
    return QString::fromLatin1(QJsonDocument(inner).toJson(QJsonDocument::Compact).toBase64());
}

// Paths of the temporary folder become "<tmp>"; the unordered arrays are sorted by msgId.
QByteArray Normalised(QJsonObject document, const char* arrayKey, const QString& tmp)
{
    QJsonArray array = document.value(arrayKey).toArray();
    std::vector<QJsonValue> values(array.begin(), array.end());
    std::sort(values.begin(), values.end(), [](const QJsonValue& a, const QJsonValue& b) {
        return a.toObject().value("msgId").toDouble() < b.toObject().value("msgId").toDouble();
    });
    QJsonArray sorted;
    for (const QJsonValue& value : values) {
        sorted.append(value);
    }
    document.insert(arrayKey, sorted);
    QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // Local files appear in the documents as encoded file URLs, so the encoded form of the folder
    // is what gets replaced. A path written in another form would stay, and as the temporary name
    // differs at each run, the golden file would no longer match.
    text.replace(QUrl::fromLocalFile(tmp).toEncoded(QUrl::FullyEncoded), "file://<tmp>");
    return text;
}

void ExpectGolden(const QByteArray& actual, const char* name)
{
    const QString path = qEnvironmentVariable("VELMO_TEST_SOURCE_DIR") + "/tests/velmoqt/model/golden/" + name;
    // With this variable set the golden file is overwritten and nothing is compared, so the test
    // passes with whatever the code produced. Read the changed golden files before keeping them.
    if (qEnvironmentVariableIsSet("VELMO_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(actual);
        return;
    }
    QFile golden(path);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(actual.toStdString(), golden.readAll().toStdString()) << name;
}

class HistoryDocuments : public ::testing::Test {
protected:
    // The folders must exist before Plant is called, because opening a QFile for writing does not
    // create missing directories.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Images() + "/temp"));
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/file"));
    }
    QString Images() const { return m_dir.path() + "/image"; }
    QString Plant(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path;
    }

    // Each test gets a new folder, which is removed together with the fixture, so no file can leak
    // from one document test into another.
    QTemporaryDir m_dir;
};

TEST_F(HistoryDocuments, TheKeywordSearchDocumentCarriesContentTimesTitlesAndUnfoldedRecords)
{
    // The content carries a sender of its own, 1, beside the message's real one. The golden file
    // fixes what the document shows for it.
    CMsgInfo text = Message(1, 0, {{"msgType", 0}, {"text", QJsonArray{QJsonObject{{"txt", "Welcome"}}}},
                                   {"sender", 1}});
    // The space in the name makes the golden file cover the encoding of local paths as URLs.
    CMsgInfo stored = Message(2, 3, {{"msgType", 3}, {"name", "plan txt.txt"}});
    stored.fileInfo.filePath = Plant(m_dir.path() + "/file/plan txt.txt");
    CMsgInfo gone = Message(3, 3, {{"msgType", 3}, {"name", "gone.txt"}});
    gone.fileInfo.filePath = m_dir.path() + "/file/gone.txt";
    // The second item's content is not valid base64, so unfolding has to cope with one bad item
    // beside a good one.
    const QJsonArray list{
        QJsonObject{{"sender", 56}, {"senderName", "Bob"}, {"sendTime", 1700000000000LL},
                    {"content", RecordItemContent("first")}},
        QJsonObject{{"sender", 57}, {"senderName", "Carol"}, {"sendTime", 1700000060000LL}, {"content", "@@@"}}};
    CMsgInfo record = Message(4, 12, {{"msgType", 12}, {"title", "Bob and Carol"}, {"list", list}});
    CMsgInfo broken = Message(5, 0, {});
    broken.content = "not json";

    QJsonArray msgs;
    // Deliberately out of id order; Normalised sorts the array before the comparison.
    for (const CMsgInfo& msg : {record, gone, text, stored, broken}) {
        msgs.append(HistoryMsgJson(msg, 0, kNow));
    }
    const QJsonObject document{{"sessionId", "g-engineering"}, {"title", ""}, {"msgs", msgs},
                               {"keywords", QJsonArray{"Welcome"}}};
    ExpectGolden(Normalised(document, "msgs", m_dir.path()), "history_keyword_search.json");
}

TEST_F(HistoryDocuments, TheFileDocumentShowsDownloadIconsOnlyForFilesNotOnDisk)
{
    struct Case {
        const char* name;
        bool withPath;
        int state;
        bool onDisk;
    };
    // No file is created for any of these rows, so the answer comes from the path and the state
    // alone. A stored path with state 0 counts as on disk, with state 4 it does not. State 1
    // counts as on disk even without a path, which keeps the download icon away.
    const Case cases[] = {
        {"here.pdf", true, 0, true},
        {"failed.pdf", true, 4, false}, // a failed receive
        {"expired.pdf", false, 1, true}, // nothing to download any more
        {"waiting.pdf", false, -1, false},
    };
    QJsonArray files;
    double id = 10;
    for (const Case& c : cases) {
        CMsgInfo msg = Message(++id, 3, {{"msgType", 3}, {"name", c.name}, {"size", 100}});
        msg.fileInfo.fileName = c.name;
        msg.fileInfo.fileState = c.state;
        msg.fileInfo.hasDown = c.withPath;
        if (c.withPath) {
            msg.fileInfo.filePath = m_dir.path() + "/file/" + c.name;
        }
        // Starts as the opposite of the expected value, so the check fails if FileHistoryJson does
        // not write it.
        bool onDisk = !c.onDisk;
        files.append(FileHistoryJson(msg, 1, kNow, m_dir.path() + "/file", onDisk));
        EXPECT_EQ(onDisk, c.onDisk) << c.name;
    }
    const QJsonObject document{{"files", files}, {"sessionId", "g-engineering"}};
    ExpectGolden(Normalised(document, "files", m_dir.path()), "history_files.json");
}

TEST_F(HistoryDocuments, TheImageDocumentKeepsOnlyPicturesItCanFind)
{
    auto picture = [](double id, const QString& fileName, const QString& fileId) {
        // The name inside the content supplies the extension for the lookup in the temp folder:
        // file id img-3 and "shot.PNG" lead to img-3.PNG.
        const QJsonObject content{{"msgType", 1},
                                  {"text", QJsonArray{QJsonObject{{"img", QJsonObject{{"name", "shot.PNG"}}}}}}};
        CMsgInfo msg = Message(id, 1, content);
        msg.SetHasImage(true);
        msg.fileInfo.fileName = fileName;
        msg.fileInfo.fileId = fileId;
        msg.fileInfo.fileState = 0;
        return msg;
    };
    CMsgInfo atItsPath = picture(21, "", "img-1");
    atItsPath.fileInfo.filePath = Plant(m_dir.path() + "/file/own.png");
    CMsgInfo cached = picture(22, "cached.png", "img-2");
    Plant(Images() + "/cached.png");
    CMsgInfo inTemp = picture(23, "", "img-3");
    Plant(Images() + "/temp/img-3.PNG");
    CMsgInfo missing = picture(24, "missing.png", "img-4");
    // This one and the next name a file that does exist in the image folder, so only the state or
    // the foreign message id can be what keeps them out.
    CMsgInfo expired = picture(25, "cached.png", "img-5");
    expired.fileInfo.fileState = 1;
    CMsgInfo foreignBlock = picture(26, "cached.png", "img-6");
    foreignBlock.fileInfo.msgId = 99;
    // The name leads out of the image folder to own.png, which was created above. The file would
    // be found if the name were simply joined to the folder.
    CMsgInfo escaping = picture(27, "../file/own.png", "img-7");
    CMsgInfo noImage = picture(28, "cached.png", "img-8");
    noImage.SetHasImage(false);

    QJsonArray imgs;
    for (const CMsgInfo& msg : {noImage, escaping, foreignBlock, expired, missing, inTemp, cached, atItsPath}) {
        // A null value means that the picture is not to be listed. Of the eight messages only 21,
        // 22 and 23 remain: one found at its stored path, one by name in the image folder and one
        // in temp.
        const QJsonValue value = ImageHistoryJson(msg, 2, kNow, Images());
        if (!value.isNull()) {
            imgs.append(value);
        }
    }
    ASSERT_EQ(imgs.size(), 3);
    const QJsonObject document{{"imgs", imgs}, {"sessionId", "g-engineering"}};
    ExpectGolden(Normalised(document, "imgs", m_dir.path()), "history_images.json");
}

// --- chat records on the model itself (no sign-in: no stored files to add)

TEST(ChatRecords, AChatRecordUnfoldsIntoNumberedItemsUnderItsSessionKey)
{
    auto model = model_tasks::MakeSharedQObject<CSessionModel>();
    QSignalSpy unfolded(model.get(), &CSessionModel::onPrepareRecordMsgListSucc);

    // An ordinary text message goes first and must be ignored; if it were answered, the signal
    // count below would be two.
    CMsgInfo plain = Message(41, 0, {{"msgType", 0}, {"text", QJsonArray{QJsonObject{{"txt", "hi"}}}}});
    model->PrepareRecordMsgList(plain);

    const QJsonArray list{
        QJsonObject{{"sender", 56}, {"senderName", "Bob"}, {"sendTime", 1700000000000LL},
                    {"content", RecordItemContent("first")}},
        QJsonObject{{"sender", kBigGid}, {"senderName", "Frank"}, {"sendTime", 1700000060000LL},
                    {"content", RecordItemContent("second")}}};
    CMsgInfo record = Message(42, 12, {{"msgType", 12}, {"title", "Bob and Frank"}, {"list", list}});
    record.sessionId = "55-56";
    record.sessType = 0;
    record.ParseContent();
    model->PrepareRecordMsgList(record);

    // The spy's wait only notices signals that arrive after it has started, so the answer has to
    // come through the event loop and not from inside the call. The short pause after it leaves
    // room for an unwanted second answer.
    ASSERT_TRUE(unfolded.wait(5000));
    QTest::qWait(20);
    ASSERT_EQ(unfolded.size(), 1) << "only the chat record answers";
    EXPECT_EQ(unfolded[0][0].toString(), "Bob and Frank's chats record");
    // The key is the session id directly followed by the record's message id: "55-56" and 42.
    EXPECT_EQ(unfolded[0][2].toString(), "55-5642");
    const auto items = unfolded[0][1].value<CMsgInfoList>();
    ASSERT_EQ(items.size(), 2u);
    for (size_t i = 0; i < items.size(); ++i) {
        // Every item shares the record's message id, 42, so the sub id, counted from 1, and the
        // request id are what tell the items apart.
        EXPECT_EQ(items[i].subMsgId, static_cast<qint64>(i + 1));
        EXPECT_EQ(items[i].msgId, 42);
        EXPECT_EQ(items[i].sessionId, "55-56");
        EXPECT_EQ(items[i].sendState, 0);
        EXPECT_FALSE(items[i].reqId.isEmpty());
    }
    EXPECT_NE(items[0].reqId, items[1].reqId);
    EXPECT_EQ(items[1].sender, kBigGid);
    EXPECT_EQ(items[1].senderName, "Frank");
    EXPECT_EQ(items[0].ContentString(), "first");
}

} // namespace
