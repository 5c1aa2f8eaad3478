/*
 * Checks the small files that the session store keeps beside its database in the common folder:
 * muted sessions, announcements, sticky sessions, drafts and sensitive words. The tests write a
 * file or call a setter, open the store again, and compare both the answers of the proxy and the
 * bytes on disk. A file changed from outside is followed by Open, so that the store reads it. A
 * failed write is reported, while the new value still counts for the running store.
 */
#include "session_store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Text that does not parse, or whose top level is no object, gives an empty object. The checks on
// keys and values then fail in the ordinary way.
QJsonObject JsonFile(const QString& path)
{
    return QJsonDocument::fromJson(ReadAll(path)).object();
}

} // namespace

TEST_F(SessionStoreTest, NoDisturbList)
{
    Open();
    // Without a file no session is muted, and asking for the list gives false, not an empty list
    // with success.
    EXPECT_FALSE(Proxy().IsNoDisturbSession(QStringLiteral("a")));
    std::vector<QString> ids;
    EXPECT_FALSE(Proxy().GetSessNoDisturbList(ids));

    // Compact on disk so that a rewrite (always indented) shows.
    const QByteArray compact = R"({"ssnList":["a","b","c"]})";
    WriteAll(CommonPath(QStringLiteral("noDisturbSession.store")), compact);
    // The file was written behind the back of the running store, so it is opened again to read it.
    Open();
    EXPECT_TRUE(Proxy().IsNoDisturbSession(QStringLiteral("b")));
    // Adding an id that is there and removing one that is not both succeed without a write; the
    // compact bytes below prove it.
    EXPECT_TRUE(Proxy().AddNoDisturbSession(QStringLiteral("b")));
    EXPECT_TRUE(Proxy().RemoveNoDisturbSession(QStringLiteral("x")));
    EXPECT_EQ(ReadAll(CommonPath(QStringLiteral("noDisturbSession.store"))), compact);

    // These two calls do change the list: b leaves it and d goes to the end, so a, b, c becomes a,
    // c, d.
    EXPECT_TRUE(Proxy().RemoveNoDisturbSession(QStringLiteral("b")));
    EXPECT_TRUE(Proxy().AddNoDisturbSession(QStringLiteral("d")));
    const QJsonObject expected{{QStringLiteral("ssnList"), QJsonArray{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}}};
    EXPECT_EQ(ReadAll(CommonPath(QStringLiteral("noDisturbSession.store"))), QJsonDocument(expected).toJson(QJsonDocument::Indented));

    // After another start the list can only come from the file.
    Open();
    ASSERT_TRUE(Proxy().GetSessNoDisturbList(ids));
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
}

TEST_F(SessionStoreTest, SettingsSurviveARestart)
{
    // The mute and translation files are written by no one here: reading must not consume them.
    const QByteArray mute = R"({"mute:s1":{"str":"{\"mute\":1}","ver":4}})";
    WriteAll(CommonPath(QStringLiteral("sessMuteInfo.store")), mute);
    WriteAll(CommonPath(QStringLiteral("sessTranslateInfo.store")), "{\"s1\":\"en\"}");
    Open();
    ASSERT_TRUE(Proxy().SetAnnouncement(QStringLiteral("s1"), QStringLiteral("first"), 1));
    // The second call replaces the text and version of the first. Its version is above the range
    // of 32 bits and has to survive the way through JSON.
    ASSERT_TRUE(Proxy().SetAnnouncement(QStringLiteral("s1"), QStringLiteral("second"), 5000000000));
    ASSERT_TRUE(Proxy().SetAnnouncementModifiers(QStringLiteral("s1"), QStringLiteral("[20]"), 2));
    ASSERT_TRUE(Proxy().SetSensitiveWordsInfo(QStringLiteral("{\"onOff\":1,\"words\":[\"x\"]}")));
    ASSERT_TRUE(Proxy().SetStickSession(QStringLiteral("stick"), QStringLiteral("{\"s1\":1}"), 7));
    ASSERT_TRUE(Proxy().SaveSessDraft(QJsonObject{{QStringLiteral("draft"), QJsonArray{}}}));

    // Opened twice, because a start that consumed or rewrote a file would only be noticed at the
    // next one.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        Open();
        QString text;
        qint64 version = 0;
        ASSERT_TRUE(Proxy().GetAnnouncement(QStringLiteral("s1"), text, version));
        EXPECT_EQ(text, QStringLiteral("second"));
        EXPECT_EQ(version, 5000000000);
        ASSERT_TRUE(Proxy().GetAnnouncementModifiers(QStringLiteral("s1"), text, version));
        EXPECT_EQ(text, QStringLiteral("[20]"));
        EXPECT_EQ(ReadAll(CommonPath(QStringLiteral("sessMuteInfo.store"))), mute);
        EXPECT_EQ(ReadAll(CommonPath(QStringLiteral("sessTranslateInfo.store"))), QByteArray("{\"s1\":\"en\"}"));
        EXPECT_EQ(ReadAll(CommonPath(QStringLiteral("sentiveWordsInfo.store"))), QByteArray("{\"onOff\":1,\"words\":[\"x\"]}"));
        EXPECT_EQ(ReadAll(CommonPath(QStringLiteral("draft.store"))), QByteArray("{\"draft\":[]}"));
        // The setting is itself JSON but is stored as a string inside the outer object, hence the
        // escaped quotes.
        EXPECT_EQ(ReadAll(CommonPath(QStringLiteral("stickySession.store"))),
                  QByteArray(R"({"stick":{"str":"{\"s1\":1}","ver":7}})"));
    }
    const QJsonObject announcements = JsonFile(CommonPath(QStringLiteral("announcement.store")));
    // The modifiers for s1 must not show up here as another key, since they have their own file.
    // The seven files counted below are the mute and translation files written by the test and one
    // for each of the five kinds of setting saved above.
    EXPECT_EQ(announcements.keys(), QStringList{QStringLiteral("s1")});
    // Written whole, beside the old file and renamed: no temporary file stays behind.
    EXPECT_EQ(QDir(Root() + QStringLiteral("/common")).entryList(QDir::Files).size(), 7);
}

TEST_F(SessionStoreTest, AnnouncementEntries)
{
    // The three entries are a value that is no object, one without a version, and one whose
    // version is a text.
    WriteAll(CommonPath(QStringLiteral("announcement.store")),
             R"({"text":"not an object","only":{"str":"kept"},"both":{"str":"b","ver":"12"}})");
    Open();
    QString text = QStringLiteral("caller's");
    qint64 version = 99;
    // Both an entry of the wrong form and a missing one give false and leave the caller's text
    // alone.
    EXPECT_FALSE(Proxy().GetAnnouncement(QStringLiteral("text"), text, version));
    EXPECT_FALSE(Proxy().GetAnnouncement(QStringLiteral("missing"), text, version));
    EXPECT_EQ(text, QStringLiteral("caller's"));
    ASSERT_TRUE(Proxy().GetAnnouncement(QStringLiteral("only"), text, version));
    EXPECT_EQ(text, QStringLiteral("kept"));
    // The entry has no version, so the caller's 99 stays. A caller has to set a start value before
    // the call.
    EXPECT_EQ(version, 99);
    ASSERT_TRUE(Proxy().GetAnnouncement(QStringLiteral("both"), text, version));
    // The version "12" is read as the number 12 even though it is stored as a text.
    EXPECT_EQ(version, 12);
    EXPECT_FALSE(Proxy().GetAnnouncementModifiers(QStringLiteral("both"), text, version));
}

TEST_F(SessionStoreTest, StickyJsonWithOneMoreSession)
{
    struct Case {
        const char* name;
        QString storedText; // null: nothing stored under the key
        QJsonObject result;
        qint64 version;
    };
    // Session b with the value 2 is added each time. Nothing stored gives just b and leaves the
    // caller's version of 99; {"a":1} gives both; text that is not JSON is dropped from the
    // result, but its version 7 is still handed out.
    const Case cases[] = {
        {"nothing stored", QString(), QJsonObject{{QStringLiteral("b"), 2}}, 99},
        {"added to the stored setting", QStringLiteral("{\"a\":1}"), QJsonObject{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}, 7},
        {"stored text that is not JSON", QStringLiteral("{broken"), QJsonObject{{QStringLiteral("b"), 2}}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Close();
        // Removed between Close and Open, so that the next start finds no setting from the case
        // before.
        QFile::remove(CommonPath(QStringLiteral("stickySession.store")));
        Open();
        // A null text means that the setter is not called at all, which is different from storing
        // an empty text.
        if (!c.storedText.isNull()) {
            ASSERT_TRUE(Proxy().SetStickSession(QStringLiteral("k"), c.storedText, 7));
        }
        QString json;
        qint64 version = 99;
        ASSERT_TRUE(Proxy().GetAddStickJson(QStringLiteral("k"), QStringLiteral("b"), 2, json, version));
        EXPECT_EQ(json.toUtf8(), QJsonDocument(c.result).toJson(QJsonDocument::Indented));
        EXPECT_EQ(version, c.version);
    }
    // The stored setting is not changed by building the text.
    EXPECT_EQ(JsonFile(CommonPath(QStringLiteral("stickySession.store")))
                  .value(QStringLiteral("k")).toObject().value(QStringLiteral("str")).toString(),
              QStringLiteral("{broken"));
}

TEST_F(SessionStoreTest, FailedSideFileWriteIsReportedAndKeptInMemory)
{
    // A file where the common folder should be: nothing can be written below it.
    WriteAll(Root() + QStringLiteral("/common"), "not a folder");
    // The store still opens, although its side files cannot be written.
    Open();
    EXPECT_FALSE(Proxy().SetAnnouncement(QStringLiteral("s1"), QStringLiteral("text"), 3));
    QString text;
    qint64 version = 0;
    // The value whose write failed is still answered from memory, so false means not saved to
    // disk, not rejected.
    ASSERT_TRUE(Proxy().GetAnnouncement(QStringLiteral("s1"), text, version));
    EXPECT_EQ(text, QStringLiteral("text"));
    EXPECT_FALSE(Proxy().SaveSessDraft(QJsonObject{}));
    EXPECT_FALSE(Proxy().SetSessNoDisturbList({QStringLiteral("s1")}));
    // The mute list behaves the same way: its write failed, but the session counts as muted in
    // this run.
    EXPECT_TRUE(Proxy().IsNoDisturbSession(QStringLiteral("s1")));
}

TEST_F(SessionStoreTest, SensitiveWordsTextIsWrittenAsGiven)
{
    Open();
    ASSERT_TRUE(Proxy().SetSensitiveWordsInfo(QStringLiteral("not json")));
    // The bytes are the given text itself, neither parsed nor wrapped in an object.
    EXPECT_EQ(ReadAll(CommonPath(QStringLiteral("sentiveWordsInfo.store"))), QByteArray("not json"));
}
