/*
 * Checks how InsertMsgContentToCursor turns the segments of a message into text, images and inline
 * objects of a QTextDocument. Each test fills a message, renders it for display or for the input
 * editor, then reads the document back as fragments, runs of text that share one format. Links,
 * mentions, quotes and files are told apart by the format's anchor, object type and custom
 * properties. Several kinds depend on more than the segment: on whether the sender is the
 * signed-in user, on files below that user's folder, and on the message's file info, which
 * rendering may fill in.
 */
#include "client_utils/gui/rich_text_render.h"

#include "data/msg_info.h"

#include "gui_test_support.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUuid>

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

// The signed-in user's id and that of somebody else. Comparing a message's sender with the first
// decides whether it is an own message.
constexpr qint64 kSelf = 42;
constexpr qint64 kOther = 7;
// U+FFFC, the one character that stands in the text for an image or inline object. What it
// represents is found only in its format.
const QChar kObject(QChar::ObjectReplacementCharacter);

// Holds copies of text and format, so it stays usable after the document has changed or gone.
struct Fragment {
    QString text;
    QTextCharFormat format;
};

std::vector<Fragment> Fragments(const QTextDocument& document)
{
    std::vector<Fragment> fragments;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Qt starts a new fragment where the format changes. Neighbouring pieces with equal
        // formats may come back as one, so a test can only tell pieces apart that differ in format
        // or block.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            fragments.push_back({it.fragment().text(), it.fragment().charFormat()});
        }
    }
    return fragments;
}

// The fragment whose text is text; fails the test when there is none.
Fragment Find(const QTextDocument& document, const QString& text)
{
    for (const Fragment& fragment : Fragments(document)) {
        // The whole fragment must match, not a part of it. Finding "go to " therefore also proves
        // that the format changes exactly behind that blank.
        if (fragment.text == text) {
            return fragment;
        }
    }
    // Marks the test as failed but lets it go on, so the caller gets an empty fragment, whose
    // format is no anchor and has no object type.
    ADD_FAILURE() << "no fragment " << text.toStdString() << " in " << document.toPlainText().toStdString();
    return {};
}

std::vector<QTextImageFormat> Images(const QTextDocument& document)
{
    std::vector<QTextImageFormat> images;
    for (const Fragment& fragment : Fragments(document)) {
        if (fragment.format.isImageFormat()) {
            images.push_back(fragment.format.toImageFormat());
        }
    }
    return images;
}

// Returns the segment it has just appended, so a test can fill it in place. The message holds the
// same object, and the order of the calls is the order of rendering.
template <typename Segment>
std::shared_ptr<Segment> Add(CMsgInfo& msg)
{
    auto segment = std::make_shared<Segment>();
    msg.segments.push_back(segment);
    return segment;
}

class RichTextRenderTest : public ::testing::Test {
protected:
    // The sender defaults to somebody else; a test that needs an own message passes kSelf.
    CMsgInfo Message(qint64 sender = kOther)
    {
        CMsgInfo msg;
        msg.sender = sender;
        return msg;
    }

    void Render(CMsgInfo& msg, bool forInput = false)
    {
        // A new cursor stands at the start of the document, so a second Render would write in
        // front of the first. Tests that render twice use a second document instead.
        QTextCursor cursor(&m_document);
        // The message is passed on by reference because rendering may write the picture's path
        // into its file info, which some tests check afterwards.
        InsertMsgContentToCursor(cursor, msg, forInput);
    }

    QString Path(const char* name) const { return m_user.Root() + QLatin1Char('/') + QLatin1String(name); }

    // Signs in as kSelf and provides the folders that Path and the picture tests use.
    guitest::SignedInUser m_user{kSelf};
    QTextDocument m_document;
};

TEST_F(RichTextRenderTest, TextLinksBecomeUnderlinedAnchors)
{
    CMsgInfo msg = Message();
    Add<UITxtSegment>(msg)->text = QStringLiteral("go to www.example.com or https://a.org/x now");
    Render(msg);
    EXPECT_EQ(m_document.toPlainText(), QStringLiteral("go to www.example.com or https://a.org/x now"));

    const QColor link = QGuiApplication::palette().color(QPalette::Link);
    const Fragment bare = Find(m_document, QStringLiteral("www.example.com"));
    EXPECT_TRUE(bare.format.isAnchor());
    EXPECT_EQ(bare.format.anchorHref(), QStringLiteral("http://www.example.com"));
    EXPECT_EQ(bare.format.anchorNames(), QStringList{QStringLiteral("www.example.com")});
    EXPECT_EQ(bare.format.foreground().color(), link);
    EXPECT_EQ(bare.format.underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(bare.format.underlineColor(), link);
    EXPECT_EQ(bare.format.font().pixelSize(), 14);
    EXPECT_EQ(Find(m_document, QStringLiteral("https://a.org/x")).format.anchorHref(), QStringLiteral("https://a.org/x"));

    // The text before the link must fall back to the plain format, so no anchor may leak into it,
    // while the font size is the same 14 pixels.
    const Fragment plain = Find(m_document, QStringLiteral("go to "));
    EXPECT_FALSE(plain.format.isAnchor());
    EXPECT_EQ(plain.format.font().pixelSize(), 14);
}

TEST_F(RichTextRenderTest, LineFeedsAndCarriageReturnsStartBlocks)
{
    CMsgInfo msg = Message();
    // Both lines are links, so the break has to survive between two anchors.
    Add<UITxtSegment>(msg)->text = QStringLiteral("a.com\nb.com");
    Render(msg);
    EXPECT_EQ(m_document.blockCount(), 2);
    EXPECT_EQ(m_document.toPlainText(), QStringLiteral("a.com\nb.com"));

    QTextDocument second;
    QTextCursor cursor(&second);
    CMsgInfo withReturn = Message();
    Add<UITxtSegment>(withReturn)->text = QStringLiteral("plain\r");
    InsertMsgContentToCursor(cursor, withReturn, false);
    // For a carriage return the new block is opened ahead of the text, so the plain text begins
    // with the break.
    EXPECT_TRUE(second.toPlainText().startsWith(QLatin1Char('\n'))) << second.toPlainText().toStdString();
}

TEST_F(RichTextRenderTest, PathLinksAreClickableOnlyInOwnMessages)
{
    // Raw strings, so the two leading backslashes of the network path are real characters and not
    // escapes.
    const QString text = QStringLiteral(R"(see \\fs.corp\share\a.txt)");
    const QString path = QStringLiteral(R"(\\fs.corp\share\a.txt)");
    CMsgInfo theirs = Message(kOther);
    Add<UITxtSegment>(theirs)->text = text;
    Render(theirs);
    EXPECT_EQ(m_document.toPlainText(), text);
    // The text must be complete but hold no anchor at all: a path sent by somebody else is shown
    // without being clickable.
    for (const Fragment& fragment : Fragments(m_document)) {
        EXPECT_FALSE(fragment.format.isAnchor()) << fragment.text.toStdString();
    }

    QTextDocument own;
    QTextCursor cursor(&own);
    CMsgInfo mine = Message(kSelf);
    Add<UITxtSegment>(mine)->text = text;
    InsertMsgContentToCursor(cursor, mine, false);
    const Fragment link = Find(own, path);
    EXPECT_TRUE(link.format.isAnchor());
    EXPECT_TRUE(link.format.anchorHref().isEmpty()); // no such file here
}

TEST_F(RichTextRenderTest, LinkCardsKeepAWebSchemeAndCarryActionAndOpenModel)
{
    CMsgInfo msg = Message();
    auto upper = Add<UILinkSegment>(msg);
    upper->title = QStringLiteral("Upper");
    upper->url = QStringLiteral("HTTPS://Example.com/a");
    upper->action = 3;
    upper->openmodel = 2;
    auto bare = Add<UILinkSegment>(msg);
    bare->title = QStringLiteral("Bare");
    bare->url = QStringLiteral("example.com/b");
    Render(msg);

    const Fragment first = Find(m_document, QStringLiteral("Upper"));
    EXPECT_EQ(first.format.anchorHref(), QStringLiteral("HTTPS://Example.com/a"));
    EXPECT_EQ(first.format.anchorNames(), QStringList{QStringLiteral("Upper")});
    // Two custom properties carry the card's numbers along with the link: the first its action,
    // the second its open model.
    EXPECT_EQ(first.format.intProperty(kRichTextProperty1), 3);
    EXPECT_EQ(first.format.intProperty(kRichTextProperty2), 2);
    EXPECT_EQ(Find(m_document, QStringLiteral("Bare")).format.anchorHref(), QStringLiteral("http://example.com/b"));
}

TEST_F(RichTextRenderTest, ALinkCardShowsTheHostItOpensUnderItsTitle)
{
    CMsgInfo msg = Message();
    auto card = Add<UILinkSegment>(msg);
    // The title looks like the address of another host than the one in the url, so the test can
    // tell which of the two is shown below it.
    card->title = QStringLiteral("www.bank.example.com");
    card->url = QStringLiteral("https://evil.example.net:8443/login?x=1");
    Add<UITxtSegment>(msg)->text = QStringLiteral(" after");
    Render(msg);
    // The raw text keeps the line separator as it is, whereas toPlainText would turn it into a
    // line feed. The separator keeps title and host in one block. The port, path and query are
    // left out of the host.
    EXPECT_EQ(m_document.toRawText(),
        QStringLiteral("www.bank.example.com") + QChar(QChar::LineSeparator) + QStringLiteral("evil.example.net after"));
    const Fragment title = Find(m_document, QStringLiteral("www.bank.example.com"));
    EXPECT_EQ(title.format.toolTip(), QStringLiteral("evil.example.net"));
    EXPECT_EQ(title.format.stringProperty(kRichTextProperty3), QStringLiteral("evil.example.net"));
    // The separator belongs to the host's fragment, so the search text must start with it. The
    // host line links to the full url, as the title does.
    const Fragment host = Find(m_document, QString(QChar(QChar::LineSeparator)) + QStringLiteral("evil.example.net"));
    EXPECT_EQ(host.format.anchorHref(), card->url);
    // The text after the card must not inherit the link's format.
    EXPECT_FALSE(Find(m_document, QStringLiteral(" after")).format.isAnchor());

    // In the input editor the card stays its title alone.
    QTextDocument input;
    QTextCursor cursor(&input);
    // The same message is rendered once more with forInput set, so the only difference is the
    // mode.
    InsertMsgContentToCursor(cursor, msg, true);
    EXPECT_EQ(input.toPlainText(), QStringLiteral("www.bank.example.com after"));

    // Pairs of target and expected text: the host is lowered in case, a long host is given in
    // full, and a target without a host is shown as it is. The empty string in the last row marks
    // a target for which only the length is checked.
    const std::pair<QString, QString> hosts[] = {
        {QStringLiteral("http://EXAMPLE.org/a"), QStringLiteral("example.org")},
        {QStringLiteral("https://www.bank.example.com.evil.net/"), QStringLiteral("www.bank.example.com.evil.net")},
        {QStringLiteral("zurizov:open?x"), QStringLiteral("zurizov:open?x")},
        {QStringLiteral("http://") + QString(200, QLatin1Char(' ')), QString()},
    };
    for (const auto& [target, shown] : hosts) {
        // The last target is a scheme followed by 200 blanks. Whatever comes back for it may have
        // at most 81 characters, so it cannot stretch the card.
        const QString got = LinkCardHost(target);
        EXPECT_TRUE(got == shown || (shown.isEmpty() && got.size() <= 81)) << target.toStdString() << " " << got.toStdString();
    }
}

TEST_F(RichTextRenderTest, EmoticonsAreSmallImagesOrGreyTexts)
{
    CMsgInfo msg = Message();
    Add<UISysFaceSegment>(msg)->code = QStringLiteral("/::)");
    Add<UISysFaceSegment>(msg)->code = QStringLiteral("/:awkward"); // in the table, without a picture
    // The blank separates the two grey texts. Side by side with equal formats they could form a
    // single fragment, and Find, which needs an exact match, would miss both.
    Add<UITxtSegment>(msg)->text = QStringLiteral(" ");
    Add<UISysFaceSegment>(msg)->code = QStringLiteral("/:nothing");
    Render(msg);

    const auto images = Images(m_document);
    // One image for three emoticons: the other two have no picture and become text, one by its
    // name from the table, one by the general notice.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].name(), QStringLiteral(":/sysface/1_Smile.png"));
    EXPECT_EQ(images[0].width(), 23);
    EXPECT_EQ(images[0].height(), 23);
    EXPECT_EQ(images[0].intProperty(kRichTextProperty1), 1);
    EXPECT_EQ(images[0].verticalAlignment(), QTextCharFormat::AlignBottom);
    // The document must already hold the picture under the image's name.
    EXPECT_FALSE(m_document.resource(QTextDocument::ImageResource, QUrl(images[0].name())).isNull());

    const Fragment named = Find(m_document, QStringLiteral("[FaceSlap]"));
    EXPECT_TRUE(named.format.isAnchor());
    EXPECT_EQ(named.format.foreground().color(), QColor(127, 127, 127));
    EXPECT_TRUE(Find(m_document, QStringLiteral("[Emoticons that are not supported, please update the current version]"))
                    .format.isAnchor());
}

TEST_F(RichTextRenderTest, AnExistingPictureIsShownAtThumbnailSizeAsAnAnchor)
{
    CMsgInfo msg = Message();
    msg.fileInfo.filePath = Path("photo.png");
    // The file exists before rendering and the path is set, so the renderer takes this file and
    // needs neither the segment's id nor its name.
    guitest::SavePicture(msg.fileInfo.filePath, QSize(600, 400));
    auto image = Add<UIImageSegment>(msg);
    image->width = 600;
    image->height = 400;
    Render(msg);

    const auto images = Images(m_document);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].name(), QUrl::fromLocalFile(msg.fileInfo.filePath).toString());
    // 600 by 400 is halved to 300 by 200, which keeps the proportions.
    EXPECT_EQ(QSize(images[0].width(), images[0].height()), QSize(300, 200));
    EXPECT_TRUE(images[0].isAnchor());
    EXPECT_EQ(images[0].anchorHref(), msg.fileInfo.filePath);
    EXPECT_EQ(images[0].verticalAlignment(), QTextCharFormat::AlignBaseline);
    // The picture is read on the picture pool and put in when it is there.
    const auto resource = [this, &images] {
        return qvariant_cast<QImage>(m_document.resource(QTextDocument::ImageResource, QUrl(images[0].name())));
    };
    // The resource must have the thumbnail's size and not the file's 600 by 400. Until the
    // background read is done the check just fails and is repeated.
    ASSERT_TRUE(QTest::qWaitFor([&] { return resource().size() == QSize(300, 200); }));
    // A pixel from the middle, away from the edges. Its colour shows that the resource is the
    // saved picture and not a placeholder.
    EXPECT_EQ(resource().pixelColor(150, 100), QColor(Qt::darkCyan));
}

TEST_F(RichTextRenderTest, TheInputEditorFitsPicturesInto150By100)
{
    const struct {
        QSize segment;
        // The tighter side decides the scale, and nothing is enlarged. 600 by 100 is cut to a
        // quarter by its width, giving 150 by 25; 300 by 400 is cut to a quarter by its height,
        // giving 75 by 100; 100 by 50 already fits.
        QSize shown;
    } cases[] = {{{600, 100}, {150, 25}}, {{100, 50}, {100, 50}}, {{300, 400}, {75, 100}}};
    for (const auto& c : cases) {
        QTextDocument document;
        QTextCursor cursor(&document);
        CMsgInfo msg = Message();
        msg.fileInfo.filePath = Path("input.png");
        guitest::SavePicture(msg.fileInfo.filePath, c.segment);
        auto image = Add<UIImageSegment>(msg);
        image->width = c.segment.width();
        image->height = c.segment.height();
        InsertMsgContentToCursor(cursor, msg, true);
        const auto images = Images(document);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(QSize(images[0].width(), images[0].height()), c.shown) << c.segment.width();
    }
}

TEST_F(RichTextRenderTest, AMissingPictureShowsLoadingOrUnavailable)
{
    CMsgInfo loading = Message();
    auto image = Add<UIImageSegment>(loading);
    image->id = QStringLiteral("f0e1d2");
    image->name = QStringLiteral("holiday.JPG");
    image->width = 1000;
    image->height = 20;
    Render(loading);
    // The path is built from the segment's id and the ending of its name, with the ending's case
    // kept, and is stored in the message even though the file is not there yet.
    EXPECT_EQ(loading.fileInfo.filePath, m_user.ImageDir() + QStringLiteral("/f0e1d2.JPG"));
    auto images = Images(m_document);
    ASSERT_EQ(images.size(), 1u);
    // Both sides shrink by the same factor: 1000 becomes 476, and 20 times 0.476 is 9.52, shown as
    // 10. The space of the later picture is taken already while it loads.
    EXPECT_EQ(QSize(images[0].width(), images[0].height()), QSize(476, 10));
    // The placeholder's name is a fresh unique id and not a file path.
    EXPECT_FALSE(QUuid::fromString(images[0].name()).isNull()) << images[0].name().toStdString();
    EXPECT_FALSE(m_document.resource(QTextDocument::ImageResource, QUrl(images[0].name())).isNull());

    QTextDocument second;
    QTextCursor cursor(&second);
    CMsgInfo failed = Message();
    // Same segments, but the transfer has failed, so no path is stored and the other placeholder
    // appears.
    failed.fileInfo.fileState = kFileRecvFailed;
    failed.segments = loading.segments;
    InsertMsgContentToCursor(cursor, failed, false);
    EXPECT_TRUE(failed.fileInfo.filePath.isEmpty());
    images = Images(second);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(QSize(images[0].width(), images[0].height()), QSize(40, 30)); // the placeholder's own size
}

TEST_F(RichTextRenderTest, APictureNameFromTheSenderCannotLeaveTheImageFolder)
{
    const struct {
        const char* id;
        const char* name;
        // Whether the id and name may form a path. The rows cover separators, parent folders, a
        // leading dot, an empty id, odd characters in the ending, and a trailing line feed in
        // either part, which a pattern ending in $ would let through. A name without an ending is
        // still usable.
        bool usable;
    } cases[] = {
        {"abc-1_2.v2", "a.png", true},
        {"abc", "noext", true},
        {"../../etc/passwd", "a.png", false},
        {"a/b", "a.png", false},
        {"..", "a.png", false},
        {".hidden", "a.png", false},
        {"", "a.png", false},
        {"abc", "a.sh;rm -rf", false},
        {"abc\n", "a.png", false},
        {"abc", "a.png\n", false},
    };
    for (const auto& c : cases) {
        QTextDocument document;
        QTextCursor cursor(&document);
        CMsgInfo msg = Message();
        auto image = Add<UIImageSegment>(msg);
        image->id = QString::fromUtf8(c.id);
        image->name = QString::fromUtf8(c.name);
        image->width = 50;
        image->height = 50;
        InsertMsgContentToCursor(cursor, msg, false);
        // An unusable id or name must leave the path in the message empty; a usable one must lead
        // into the image folder.
        EXPECT_EQ(!msg.fileInfo.filePath.isEmpty(), c.usable) << c.id << " " << c.name;
        if (c.usable) {
            EXPECT_TRUE(msg.fileInfo.filePath.startsWith(m_user.ImageDir() + QLatin1Char('/')));
        }
        // Refusing the name does not drop the picture's place: one image is still written.
        ASSERT_EQ(Images(document).size(), 1u) << c.id;
    }
}

TEST_F(RichTextRenderTest, FilesAreInlineObjectsWithTheirAbsolutePath)
{
    CMsgInfo file = Message();
    file.fileInfo.filePath = Path("doc.txt");
    Add<UIFileSegment>(file);
    Render(file);
    // The plain text is a single replacement character, so everything about the file sits in the
    // format.
    EXPECT_EQ(m_document.toPlainText(), QString(kObject));
    const Fragment object = Find(m_document, QString(kObject));
    EXPECT_EQ(object.format.objectType(), kFileTextObject);
    EXPECT_EQ(object.format.stringProperty(kRichTextProperty1), file.fileInfo.filePath);
    EXPECT_FALSE(object.format.boolProperty(kRichTextProperty3));
    EXPECT_EQ(object.format.anchorHref(), file.fileInfo.filePath);

    QTextDocument second;
    QTextCursor cursor(&second);
    CMsgInfo folder = Message();
    folder.fileInfo.isFolder = true;
    folder.fileInfo.folderPath = Path("folder");
    // Both paths are set, so the check below shows that for a folder the folder path is used and
    // not that of the zip file. The third property marks the folder.
    folder.fileInfo.filePath = Path("folder.zip");
    Add<UIFileSegment>(folder);
    InsertMsgContentToCursor(cursor, folder, false);
    const Fragment folderObject = Find(second, QString(kObject));
    EXPECT_EQ(folderObject.format.stringProperty(kRichTextProperty1), folder.fileInfo.folderPath);
    EXPECT_TRUE(folderObject.format.boolProperty(kRichTextProperty3));
}

TEST_F(RichTextRenderTest, MentionsColourTheFirstOccurrenceForDisplay)
{
    CMsgInfo msg = Message();
    Add<UITxtSegment>(msg)->text = QStringLiteral("@bob asks @bob");
    // "@nobody" does not occur in the text and must be passed over without adding anything.
    Add<UIAtSegment>(msg)->names = {QStringLiteral("@bob"), QStringLiteral("@nobody")};
    Render(msg);
    EXPECT_EQ(m_document.toPlainText(), QStringLiteral("@bob asks @bob"));
    const auto fragments = Fragments(m_document);
    ASSERT_GE(fragments.size(), 2u);
    // Only the first "@bob" is coloured. The second stays in the plain run " asks @bob", which is
    // a single fragment since nothing splits it.
    EXPECT_EQ(fragments[0].text, QStringLiteral("@bob"));
    EXPECT_TRUE(fragments[0].format.isAnchor());
    EXPECT_EQ(fragments[0].format.foreground().color(), QColor(QStringLiteral("#007fff")));
    EXPECT_EQ(fragments[1].text, QStringLiteral(" asks @bob"));
    EXPECT_FALSE(fragments[1].format.isAnchor());
}

TEST_F(RichTextRenderTest, DisplayMentionsOnlyRecolourThisMessagesOwnMatchingText)
{
    QTextCursor cursor(&m_document);
    // insertText leaves the cursor behind the inserted text. The same cursor is passed on below,
    // since Render would start again at the top of the document.
    cursor.insertText(QStringLiteral("earlier message to @bob\n"));
    CMsgInfo msg = Message();
    Add<UITxtSegment>(msg)->text = QStringLiteral("Hello e, ping @BOB and @bob");
    // "e" also occurs inside "Hello" and in the earlier message, so a simple text search from the
    // start would colour the wrong place.
    Add<UIAtSegment>(msg)->names = {QStringLiteral("@bob"), QStringLiteral("e")};
    InsertMsgContentToCursor(cursor, msg, false);
    EXPECT_EQ(m_document.toPlainText(), QStringLiteral("earlier message to @bob\nHello e, ping @BOB and @bob"));

    const QColor mention(QStringLiteral("#007fff"));
    std::vector<QString> coloured;
    for (const Fragment& fragment : Fragments(m_document)) {
        if (fragment.format.foreground().color() == mention) {
            coloured.push_back(fragment.text);
            EXPECT_TRUE(fragment.format.isAnchor());
            EXPECT_EQ(fragment.format.font().pixelSize(), 14) << fragment.text.toStdString();
        }
    }
    // Case matters, the earlier message is not this one's, and "e" is a word, not the e of Hello.
    EXPECT_EQ(coloured, (std::vector<QString>{QStringLiteral("e"), QStringLiteral("@bob")}));
    const Fragment bob = Fragments(m_document).back();
    EXPECT_EQ(bob.text, QStringLiteral("@bob"));
    EXPECT_EQ(bob.format.foreground().color(), mention);
}

TEST_F(RichTextRenderTest, FtpAddressesStayTextAndAMessageIsOneUndoStep)
{
    CMsgInfo msg = Message();
    // Three things in one text: an ftp address that stays plain, a web address that becomes a
    // link, and a line feed that starts a new block.
    Add<UITxtSegment>(msg)->text = QStringLiteral("get ftp://files.example.net/pub or http://a.org\nbye");
    Add<UISysFaceSegment>(msg)->code = QStringLiteral("/::)");
    Add<UITxtSegment>(msg)->text = QStringLiteral("end");
    Render(msg);
    // The plain run reaches right up to the web link, so the ftp address does not even split it.
    EXPECT_FALSE(Find(m_document, QStringLiteral("get ftp://files.example.net/pub or ")).format.isAnchor());
    EXPECT_TRUE(Find(m_document, QStringLiteral("http://a.org")).format.isAnchor());
    // One edit block: laid out once, and undone as one.
    m_document.undo();
    EXPECT_TRUE(m_document.toPlainText().isEmpty()) << m_document.toPlainText().toStdString();
}

TEST_F(RichTextRenderTest, MentionsBecomeObjectsForTheInputEditor)
{
    CMsgInfo msg = Message();
    Add<UITxtSegment>(msg)->text = QStringLiteral("@bob asks @bob and @amy");
    // The segment holds no names here: for the editor they come from the message's list of ids and
    // names below.
    Add<UIAtSegment>(msg);
    msg.atGidToName = {{1000000077, QStringLiteral("@bob")}, {88, QStringLiteral("@amy")}, {9, QStringLiteral("@zed")}};
    Render(msg, true);
    // The first "@bob" and "@amy" are replaced by objects, the second "@bob" stays text, and
    // "@zed", which is not in the text, adds nothing.
    EXPECT_EQ(m_document.toPlainText(), QString(kObject) + QStringLiteral(" asks @bob and ") + kObject);
    const auto fragments = Fragments(m_document);
    ASSERT_FALSE(fragments.empty());
    // A reference into the named vector above, which keeps the format alive; taking it from a
    // temporary result would leave it dangling.
    const QTextCharFormat& bob = fragments.front().format;
    EXPECT_EQ(bob.objectType(), kAtTextObject);
    // The object keeps the id from the list. The name is kept twice: as it is, and with a blank
    // behind it.
    EXPECT_EQ(bob.property(kRichTextProperty2).toLongLong(), 1000000077);
    EXPECT_EQ(bob.stringProperty(kRichTextProperty4), QStringLiteral("@bob"));
    EXPECT_EQ(bob.stringProperty(kRichTextProperty1), QStringLiteral("@bob "));
    EXPECT_EQ(fragments.back().format.property(kRichTextProperty2).toLongLong(), 88);
}

TEST_F(RichTextRenderTest, InputMentionsTakeOnlyTheMessagesOwnTextNeverTheTypedTextBeforeIt)
{
    QTextCursor cursor(&m_document);
    // Typed text that contains both names. It must stay plain text, so the search may begin only
    // where the message's own text starts.
    cursor.insertText(QStringLiteral("typed @bob and @BOBBY "));
    CMsgInfo msg = Message();
    // "@Bobby" is written differently from "@bobby" in the list and is still replaced: unlike the
    // display form, the editor form does not mind case.
    Add<UITxtSegment>(msg)->text = QStringLiteral("hi @Bobby and @bob");
    Add<UIAtSegment>(msg);
    // The longer name stands first in the list: at one place it wins over its own prefix.
    msg.atGidToName = {{5000000001, QStringLiteral("@bobby")}, {5000000002, QStringLiteral("@bob")}};
    InsertMsgContentToCursor(cursor, msg, true);
    EXPECT_EQ(m_document.toPlainText(),
        QStringLiteral("typed @bob and @BOBBY hi ") + kObject + QStringLiteral(" and ") + kObject);
    std::vector<qint64> gids;
    for (const Fragment& fragment : Fragments(m_document)) {
        if (fragment.format.objectType() == kAtTextObject) {
            gids.push_back(fragment.format.property(kRichTextProperty2).toLongLong());
        }
    }
    // In document order, with the longer name's id first. Had "@bob" been taken inside "@Bobby",
    // the second id would come first and "by" would be left over as text.
    EXPECT_EQ(gids, (std::vector<qint64>{5000000001, 5000000002}));
}

// Amy's "earlier words" quoted by "my answer", the quote first or last among the segments.
CMsgInfo QuotingMessage(CMsgInfo msg, bool quoteLast)
{
    auto quote = std::make_shared<UIReferenceSegment>();
    quote->text = QStringLiteral("earlier words");
    quote->senderName = QStringLiteral("Amy");
    quote->sender = 88;
    quote->time = 1700000000000;
    quote->msgId = 4242.0;
    quote->sessionId = QStringLiteral("s-1");
    auto said = std::make_shared<UITxtSegment>();
    // Differs from the quote's own text by a line feed in place of the blank, so a test can see
    // which of the two was used.
    said->text = QStringLiteral("earlier\nwords");
    quote->segments = {said};
    auto reply = std::make_shared<UITxtSegment>();
    reply->text = QStringLiteral("my answer");
    msg.segments = quoteLast ? UISegmentList{reply, quote} : UISegmentList{quote, reply};
    return msg;
}

TEST_F(RichTextRenderTest, AQuoteAlwaysStandsFirstWithTheQuotedMessage)
{
    // The editor's form: one object carrying the quoted message.
    for (const bool quoteLast : {true, false}) {
        QTextDocument document;
        QTextCursor cursor(&document);
        CMsgInfo msg = QuotingMessage(Message(), quoteLast);
        InsertMsgContentToCursor(cursor, msg, true);

        // The object comes first either way; only the block break moves. With the quote last in
        // the message the break ends the text, with the quote first it stands between the two.
        EXPECT_EQ(document.toPlainText(), quoteLast ? kObject + QStringLiteral("my answer\n")
                                                    : kObject + QStringLiteral("\nmy answer"));
        const QTextCharFormat format = Fragments(document).front().format;
        EXPECT_EQ(format.objectType(), kReplyTextObject);
        EXPECT_EQ(format.stringProperty(kRichTextProperty1), QStringLiteral("earlier words"));
        // The whole quoted message travels inside the format as a CMsgInfo, so its fields can be
        // read without looking the message up.
        const CMsgInfo quoted = qvariant_cast<CMsgInfo>(format.property(kRichTextProperty2));
        EXPECT_EQ(quoted.text, QStringLiteral("earlier words"));
        EXPECT_EQ(quoted.senderName, QStringLiteral("Amy"));
        EXPECT_EQ(quoted.sender, 88);
        EXPECT_EQ(quoted.sendTime, 1700000000000);
        EXPECT_EQ(quoted.msgId, 4242.0);
        EXPECT_EQ(quoted.sessionId, QStringLiteral("s-1"));
    }
}

TEST_F(RichTextRenderTest, ABubbleShowsTheQuoteFirstWithItsSenderAndWords)
{
    for (const bool quoteLast : {true, false}) {
        QTextDocument document;
        QTextCursor cursor(&document);
        CMsgInfo msg = QuotingMessage(Message(), quoteLast);
        InsertMsgContentToCursor(cursor, msg, false);

        // Both orders give the same text here, with the quote in a block of its own. Its words
        // appear with a blank and no break, so the quote keeps to one line.
        EXPECT_EQ(document.toPlainText(), QStringLiteral("Reply Amy: earlier words\nmy answer"));
        // The quote's line is what a click jumps from: it carries the quoted message.
        const QTextCharFormat format = Fragments(document).front().format;
        EXPECT_EQ(format.objectType(), kReplyTextObject);
        EXPECT_EQ(qvariant_cast<CMsgInfo>(format.property(kRichTextProperty2)).msgId, 4242.0);
        EXPECT_EQ(document.firstBlock().next().text(), QStringLiteral("my answer"));
        // The answer must not carry the quote's object type, otherwise a click on it would count
        // as a click on the quote.
        EXPECT_NE(Fragments(document).back().format.objectType(), kReplyTextObject);
    }
}

TEST_F(RichTextRenderTest, OtherKindsAddNothing)
{
    // A poll with a title and a news segment: even a segment that has text of its own must leave
    // the document empty, without a blank or a break.
    CMsgInfo msg = Message();
    Add<UIVoteSegment>(msg)->title = QStringLiteral("Lunch?");
    Add<UINewsSegment>(msg);
    Render(msg);
    EXPECT_TRUE(m_document.toPlainText().isEmpty());
}

} // namespace

// Stands outside the unnamed namespace but can use its fixture and helpers, since their names are
// visible in the rest of the same source file.
TEST_F(RichTextRenderTest, EachOfTwoPicturesShowsItsOwnFile)
{
    CMsgInfo msg = Message();
    // Both segments have the same name and size and differ in their id alone, so the id has to
    // lead each one to its own file.
    for (const char* id : {"a1b2", "c3d4"}) {
        auto image = Add<UIImageSegment>(msg);
        image->id = QLatin1String(id);
        image->name = QStringLiteral("shot.png");
        image->width = 60;
        image->height = 40;
        guitest::SavePicture(m_user.ImageDir() + QLatin1Char('/') + image->id + QStringLiteral(".png"), QSize(60, 40));
    }
    // The message has only one file path but two pictures. The path stored for one of them must
    // not be used for the other.
    Render(msg);
    const auto images = Images(m_document);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].anchorHref(), m_user.ImageDir() + QStringLiteral("/a1b2.png"));
    EXPECT_EQ(images[1].anchorHref(), m_user.ImageDir() + QStringLiteral("/c3d4.png"));

    // Rendered again (the list re-measures a row), the path kept by the first pass changes nothing.
    QTextDocument again;
    QTextCursor cursor(&again);
    // The message now carries a path from the first pass. Taking it for granted would give both
    // pictures the same file, which the check of the second link would show.
    InsertMsgContentToCursor(cursor, msg, false);
    const auto second = Images(again);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].anchorHref(), m_user.ImageDir() + QStringLiteral("/c3d4.png"));
}
