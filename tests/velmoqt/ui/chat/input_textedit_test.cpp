// The chat input editor: inserts, keys, and pasted or dropped data.

#include "chat_test_env.h"
#include "client_utils/gui/rich_text_render.h"
#include "data/msg_info.h"
#include "ui/chat/widgets/input_textedit.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace ClientUtils;

// Every fragment's kind in document order: "t:<text>", "img:<name>", "obj:<type>".
QStringList Content(const QTextDocument* doc)
{
    // A document without content gives an empty list: its one block has no fragments, and no block
    // follows that would add "nl".
    QStringList out;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat fmt = it.fragment().charFormat();
            // Has to come before the object test, because an image format carries a nonzero object
            // type too and would otherwise be listed as "obj:1".
            if (fmt.isImageFormat())
                out << "img:" + fmt.toImageFormat().name();
            else if (fmt.objectType() != 0)
                out << "obj:" + QString::number(fmt.objectType());
            else
                out << "t:" + it.fragment().text();
        }
        // "nl" stands between two blocks and never after the last one. An empty second line still
        // shows: a reply card in an empty editor reads "obj:4099", "nl".
        if (block.next().isValid())
            out << "nl";
    }
    return out;
}

QImage Picture(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before it is saved or pasted.
    image.fill(Qt::blue);
    return image;
}

// Files made by a test lie in m_dir, while the editor writes its own pictures into the folder
// "temp" below it. TempFiles() thus counts what the editor wrote and none of the test's input.
class InputTextEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_temp = m_dir.filePath("temp");
        QDir().mkpath(m_temp);
        m_edit.SetImageTempDir(m_temp);
        // The drop and double-click tests use pixel positions, which depend on the layout and so
        // on the widget's size.
        m_edit.resize(400, 120);
    }

    // The file is closed when the local QFile goes out of scope, so its bytes are on disk by the
    // time the caller uses the returned path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // The default of 300x100 is what the size limit test relies on when it expects a picture shown
    // at 150x50.
    QString WritePicture(const QString& name, const QSize& size = QSize(300, 100))
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(Picture(size).save(path));
        return path;
    }
    QStringList TempFiles() const { return QDir(m_temp).entryList(QDir::Files); }
    // Delivers the press straight to the editor and returns once it is handled, so the widget
    // needs neither focus nor a visible window. No release event follows.
    void Key(int key, Qt::KeyboardModifiers mods, const QString& text = QString())
    {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&m_edit, &event);
    }

    QTemporaryDir m_dir;
    QString m_temp;
    CInputTextEdit m_edit;
};

// Each key may raise only the signal listed for it. All four counts are checked every time, so a
// key that also raises a second signal fails.
TEST_F(InputTextEditTest, KeysRaiseTheSendSignals)
{
    QSignalSpy ret(&m_edit, &CInputTextEdit::onReturnDone);
    QSignalSpy ctrl(&m_edit, &CInputTextEdit::onControlReturnDone);
    QSignalSpy alt(&m_edit, &CInputTextEdit::onUiAltSSendMsg);
    QSignalSpy at(&m_edit, &CInputTextEdit::onEnterAtInTextEdit);
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        // Expected number of emissions for one press, in the order of the spies above.
        int ret, ctrl, alt, at;
        QString typed;
    };
    // Return and the keypad's Enter behave alike, with or without the keypad modifier. The send
    // keys expect empty text afterwards, so they must not also insert a line break.
    const std::vector<Case> cases = {
        {Qt::Key_Return, Qt::NoModifier, "\r", 1, 0, 0, 0, ""},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 1, 0, 0, 0, ""},
        {Qt::Key_Return, Qt::ControlModifier, "", 0, 1, 0, 0, ""},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "", 0, 1, 0, 0, ""},
        {Qt::Key_Return, Qt::ShiftModifier, "\r", 0, 1, 0, 0, ""}, // Shift+Return is Ctrl+Return
        {Qt::Key_S, Qt::AltModifier, "s", 0, 0, 1, 0, ""},
        {Qt::Key_At, Qt::ShiftModifier, "@", 0, 0, 0, 1, "@"}, // the at sign is still typed
        {Qt::Key_A, Qt::NoModifier, "a", 0, 0, 0, 0, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | int(c.mods)).toString().toStdString());
        m_edit.clear();
        // The spies live through all cases and would add up the counts of earlier keys.
        ret.clear();
        ctrl.clear();
        alt.clear();
        at.clear();
        Key(c.key, c.mods, c.text);
        EXPECT_EQ(ret.count(), c.ret);
        EXPECT_EQ(ctrl.count(), c.ctrl);
        EXPECT_EQ(alt.count(), c.alt);
        EXPECT_EQ(at.count(), c.at);
        EXPECT_EQ(m_edit.toPlainText(), c.typed);
    }
}

TEST_F(InputTextEditTest, InputMethodAtSignsOpenTheMention)
{
    QSignalSpy at(&m_edit, &CInputTextEdit::onEnterAtInTextEdit);
    m_edit.show();
    m_edit.activateWindow();
    m_edit.setFocus();
    // Lets the window system's activation and focus events arrive before focus is tested.
    QApplication::processEvents();
    if (!m_edit.hasFocus())
        GTEST_SKIP() << "no focus on this platform";
    // A commit of "@" or of its full-width form U+FF20 opens the mention. The third commit also
    // ends in an at sign but holds more than that one character and does not count, hence 2
    // signals for 3 commits.
    for (const QString& commit : {QString("@"), QString(QChar(0xFF20)), QString("a@")}) {
        QInputMethodEvent event;
        event.setCommitString(commit);
        QApplication::sendEvent(&m_edit, &event);
    }
    EXPECT_EQ(at.count(), 2);
}

TEST_F(InputTextEditTest, BackspaceAfterARemoteHelpCardIsReported)
{
    QSignalSpy rdp(&m_edit, &CInputTextEdit::onCheckDeleteRdpMsg);
    m_edit.InsertRemoteDesktopObject("eyJpZCI6MX0=");
    Key(Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_EQ(rdp.count(), 1);
    EXPECT_TRUE(m_edit.toPlainText().isEmpty()); // still deleted
    // An ordinary character is the counter-check: deleting it must leave the count at 1.
    m_edit.textCursor().insertText("x");
    Key(Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_EQ(rdp.count(), 1);
}

TEST_F(InputTextEditTest, MentionsOncePerMember)
{
    // Repeats are judged by member id and not by name. The second call adds nothing because
    // 4294967302 is already mentioned, while the third has the same name under another id and is
    // inserted.
    m_edit.InsertAtObject("@Li", 4294967302);
    m_edit.InsertAtObject("@Li", 4294967302);
    m_edit.InsertAtObject("@Li", 4294967303); // same name, another member
    // Object type 4097 is a mention. Each is followed by a blank of plain text, so three calls
    // leave two pairs.
    EXPECT_EQ(Content(m_edit.document()), (QStringList{"obj:4097", "t: ", "obj:4097", "t: "}));
    m_edit.clear();
    // A disabled input takes no mention, even though the insert comes from code and not from the
    // keyboard.
    m_edit.setEnabled(false);
    m_edit.InsertAtObject("@Li", 4294967302);
    EXPECT_TRUE(m_edit.toPlainText().isEmpty());
}

TEST_F(InputTextEditTest, ReplyGoesFirstAndReplacesTheOldOne)
{
    CMsgInfo msg;
    msg.text = "first";
    m_edit.InsertReplyObject(msg);
    // In an empty editor the card, type 4099, gets a line of its own, and the cursor moves to the
    // new empty line so that typing continues below it.
    EXPECT_EQ(Content(m_edit.document()), (QStringList{"obj:4099", "nl"}));
    EXPECT_EQ(m_edit.textCursor().blockNumber(), 1);

    m_edit.clear();
    m_edit.textCursor().insertText("typed");
    msg.text = "second";
    m_edit.InsertReplyObject(msg);
    m_edit.InsertReplyObject(msg);
    // With text already there the card goes in front of it on the same line, so there is no "nl".
    // Two calls leave one card because the second replaces the first.
    EXPECT_EQ(Content(m_edit.document()), (QStringList{"obj:4099", "t:typed"}));
    // characterCount() includes the closing paragraph separator, so the last cursor position is
    // one less. Card 1, "typed" 5 and separator 1 make 7, and the cursor stands at 6, behind the
    // text.
    EXPECT_EQ(m_edit.textCursor().position(), m_edit.document()->characterCount() - 1);
    m_edit.RemoveReplyObject();
    EXPECT_EQ(m_edit.toPlainText(), "typed");
}

TEST_F(InputTextEditTest, PicturesAtTheSizeLimit)
{
    QSignalSpy files(&m_edit, &CInputTextEdit::onInsertFileObject);
    const QString path = WritePicture("limit.png");
    // The limit belongs to the allowed range: exactly that many bytes stay an inline picture, and
    // one byte more is passed on as a file.
    for (const qint64 size : {CInputTextEdit::kMaxInlineImageBytes, CInputTextEdit::kMaxInlineImageBytes + 1}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(size)); // PNG readers stop at IEND; the padding only counts for the size
        file.close();
        m_edit.clear();
        files.clear();
        m_edit.InsertImage(path);
        if (size == CInputTextEdit::kMaxInlineImageBytes) {
            // Asserted and not merely expected, because the next line reads the first fragment and
            // needs it to exist.
            ASSERT_EQ(Content(m_edit.document()), QStringList{"img:" + QUrl::fromLocalFile(path).toString()});
            const auto fmt = m_edit.document()->begin().begin().fragment().charFormat().toImageFormat();
            // The 300x100 picture is shown at half its width and height.
            EXPECT_EQ(QSize(fmt.width(), fmt.height()), QSize(150, 50));
            EXPECT_EQ(files.count(), 0);
        } else {
            EXPECT_TRUE(m_edit.toPlainText().isEmpty());
            ASSERT_EQ(files.count(), 1);
            // The flag is true for a picture that was too large to show inline. The drop test
            // below expects false for the text file and the TIFF.
            EXPECT_EQ(files.first().at(1).toBool(), true);
        }
    }
}

TEST_F(InputTextEditTest, DroppedFilesBecomePicturesObjectsOrFiles)
{
    QSignalSpy files(&m_edit, &CInputTextEdit::onInsertFileObject);
    QByteArray gif;
    {
        QBuffer buffer(&gif);
        buffer.open(QIODevice::WriteOnly);
        Picture(QSize(8, 8)).save(&buffer, "GIF");
    }
    // Saving as GIF writes nothing when Qt has no GIF writer, as is usual. The six header bytes
    // then serve as the file, and the drop is still expected to show it as a picture.
    const QString gifPath = gif.isEmpty() ? Write("anim.gif", "GIF89a") : Write("anim.gif", gif);
    const QString text = Write("notes.txt", "hello");
    const QString png = WritePicture("small.png");
    const QString tiff = Write("scan.tif", "II*\0");
    const QString big = WritePicture("big.png");
    {
        // The PNG grows to 30 MiB but stays readable. The inner scope closes the file before the
        // drop looks at its size.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(30 * 1024 * 1024));
    }
    QMimeData data;
    // Six entries take three routes: GIF and small PNG become pictures, the folder becomes an
    // object, and the text file, the TIFF and the large PNG are reported through the signal.
    data.setUrls({QUrl::fromLocalFile(gifPath), QUrl::fromLocalFile(text), QUrl::fromLocalFile(png),
        QUrl::fromLocalFile(tiff), QUrl::fromLocalFile(big), QUrl::fromLocalFile(m_temp)});
    ASSERT_TRUE(m_edit.canInsertFromMimeData(&data));
    m_edit.insertFromMimeData(&data);
    // What stays in the document keeps the order of the drop. The three reported files leave no
    // trace between the pictures and the folder's object.
    EXPECT_EQ(Content(m_edit.document()),
        (QStringList{"img:" + QUrl::fromLocalFile(gifPath).toString(), "img:" + QUrl::fromLocalFile(png).toString(),
            "obj:4098"}));
    // Must hold before the entries are indexed below. Reports come in drop order too: text, TIFF,
    // large PNG.
    ASSERT_EQ(files.count(), 3);
    EXPECT_EQ(files.at(0).at(0).toString(), text);
    EXPECT_FALSE(files.at(0).at(1).toBool());
    EXPECT_EQ(files.at(1).at(0).toString(), tiff);
    EXPECT_FALSE(files.at(1).at(1).toBool());
    EXPECT_EQ(files.at(2).at(0).toString(), big);
    EXPECT_TRUE(files.at(2).at(1).toBool());
}

// The whole drop as a drag from another program delivers it: enter, move, drop on the viewport.
TEST_F(InputTextEditTest, AFileDroppedFromAnotherProgramIsTaken)
{
    QSignalSpy files(&m_edit, &CInputTextEdit::onInsertFileObject);
    const QString text = Write("dropped.txt", "hello");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(text)});
    m_edit.show();
    // In a scroll area such as QTextEdit, drag events arrive at the viewport and not at the widget
    // itself, so sending them there takes the same path as a real drag.
    QWidget* target = m_edit.viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // In a real drag an entry that is refused gets no drop. Here the events are sent by hand, so
    // acceptance has to be checked at each step.
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    ASSERT_TRUE(move.isAccepted());
    // No button is held any more, since the drop happens when the mouse is released.
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The action has to stay a copy. A source that is told its data was moved may delete the
    // original file.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0).at(0).toString(), text);
    EXPECT_FALSE(files.at(0).at(1).toBool());
}

TEST_F(InputTextEditTest, PastedDataByKind)
{
    const QString smiley = QStringLiteral(":/sysface/") + "x.png";
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Picture(QSize(20, 10)).save(&buffer, "PNG");
    }
    // A complete picture inside the HTML itself, so it can be pasted without reading another file
    // or the network.
    const QString dataImage = "data:image/png;base64," + QString::fromLatin1(png.toBase64());
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        QString plain;     // expected plain text ("" for none)
        int pictures;      // pictures written to the temp folder and shown
        bool anyImage;     // any image fragment at all
    };
    const std::vector<Case> cases = {
        {"remote-help invitation", [](QMimeData& d) { d.setData("application/remote-desktop", "{\"id\":1}"); },
            QString(QChar::ObjectReplacementCharacter), 0, false},
        {"office table as its text",
            [](QMimeData& d) {
                // Both forms are offered, as with cells copied from an office program. The text
                // form is the one expected in the editor, with no picture beside it.
                d.setHtml("<html><body><table><tr><td>cell</td></tr></table></body></html>");
                d.setText("cell");
            },
            "cell", 0, false},
        {"word HTML as its text",
            [](QMimeData& d) {
                d.setHtml("<p class=\"MsoNormal\"><b>bold</b></p>");
                d.setText("bold");
            },
            "bold", 0, false},
        {"inline Base64 picture",
            [dataImage](QMimeData& d) { d.setHtml("<p>x<img src=\"" + dataImage + "\"/></p>"); }, "", 1, true},
        {"in-memory picture", [](QMimeData& d) { d.setImageData(Picture(QSize(30, 30))); }, "", 1, true},
        {"hostile HTML: local and remote pictures dropped",
            [](QMimeData& d) {
                // The three tags write their source in double quotes, in single quotes, and in
                // upper case without quotes. Matching only one spelling would leave an image
                // fragment behind, and this case allows none.
                d.setHtml("<p>hi<img src=\"file:///etc/passwd.png\"><img src='http://evil.example/x.png'>"
                          "<IMG SRC=/home/u/secret.png></p>");
                d.setText("hi");
            },
            "hi", 0, false},
        {"plain link text", [](QMimeData& d) { d.setHtml("<a href=\"https://x.example\">https://x.example</a>"); d.setText("https://x.example"); },
            "https://x.example", 0, false},
        {"blank text", [](QMimeData& d) { d.setText("   "); }, "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_edit.clear();
        // Files from an earlier case would be counted as written by this one, since the check
        // below looks at the whole folder.
        for (const QString& f : TempFiles())
            QFile::remove(QDir(m_temp).filePath(f));
        QMimeData data;
        c.fill(data);
        m_edit.insertFromMimeData(&data);
        const QStringList content = Content(m_edit.document());
        const int images = content.filter(QRegularExpression("^img:")).size();
        // An empty value leaves the text unchecked. Picture cases need that, because an inline
        // picture adds an object character to the plain text.
        if (!c.plain.isEmpty())
            EXPECT_EQ(m_edit.toPlainText(), c.plain);
        EXPECT_EQ(images > 0, c.anyImage);
        EXPECT_EQ(TempFiles().size(), c.pictures);
        // A pasted picture must be shown from its copy in the temporary folder, not from a data:
        // address or another place.
        for (const QString& item : content.filter(QRegularExpression("^img:")))
            EXPECT_TRUE(item.contains(m_temp)) << item.toStdString();
    }
}

TEST_F(InputTextEditTest, LargeAndHugePastes)
{
    // Over 1 MiB of HTML goes in as plain text.
    QString html = "<p>";
    // 1100 * 1024 is 1126400 characters, just above the 1048576 of 1 MiB. The text form is short
    // and different, so the result shows which of the two was taken.
    html += QString(1100 * 1024, QChar('a'));
    html += "<img src=\"file:///etc/x.png\"></p>";
    QMimeData big;
    big.setHtml(html);
    big.setText("plain");
    m_edit.insertFromMimeData(&big);
    EXPECT_EQ(m_edit.toPlainText(), "plain");

    // A 5 MB text paste is kept whole.
    m_edit.clear();
    QMimeData text;
    // The size limit on HTML must not touch plain text. The 5242880 characters are counted again
    // after the paste, so even a partial cut would show.
    text.setText(QString(5 * 1024 * 1024, QChar('b')));
    m_edit.insertFromMimeData(&text);
    EXPECT_EQ(m_edit.toPlainText().size(), 5 * 1024 * 1024);

    // A data: picture over 20 MiB is refused; nothing is written.
    m_edit.clear();
    QMimeData huge;
    // Base64 turns 3 bytes into 4 characters, so 28 MiB of text stands for 21 MiB of picture, just
    // over the limit.
    huge.setHtml("<img src=\"data:image/png;base64," + QString(28 * 1024 * 1024, QChar('A')) + "\"/>");
    m_edit.insertFromMimeData(&huge);
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(InputTextEditTest, ClipboardPasteOfLinksFilesAndWebPictures)
{
    QClipboard* clipboard = QApplication::clipboard();

    // A copied link card: its title as a link carrying the whole card.
    const QString card = "#link#{\"url\":\"https://docs.example/a\",\"title\":\"Plan\"}#link#";
    // The card is JSON between two "#link#" marks. Only its title becomes visible text; the
    // address becomes the link target, and the full card stays in a format property so that
    // nothing of it is lost.
    clipboard->setText(card);
    m_edit._onInputTextEditPaste();
    EXPECT_EQ(m_edit.toPlainText(), "Plan");
    const auto fmt = m_edit.document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(fmt.anchorHref(), "https://docs.example/a");
    EXPECT_EQ(fmt.property(kRichTextProperty8).toString(), card);

    // A file copied from a message (the client owns the clipboard).
    m_edit.clear();
    const QString doc = Write("report.txt", "x");
    // The clipboard takes ownership in setMimeData(), so the object must not be deleted here.
    auto* fileData = new QMimeData;
    fileData->setProperty("isJustFile", true);
    fileData->setProperty("filepath", doc);
    fileData->setUrls({QUrl::fromLocalFile(doc)});
    clipboard->setMimeData(fileData);
    // Dynamic properties belong to this one QMimeData object. Where the platform hands back a
    // different object they are gone, and the paste is then left unchecked.
    if (clipboard->mimeData()->property("isJustFile").toBool()) {
        m_edit._onInputTextEditPaste();
        EXPECT_EQ(Content(m_edit.document()), QStringList{"obj:4098"});
    }

    // Web pictures of one name do not replace each other.
    m_edit.clear();
    for (int i = 0; i < 2; ++i) {
        QMimeData web;
        // The two pictures are 10 and 11 pixels wide, so they are different pictures that arrive
        // under the same name.
        web.setImageData(Picture(QSize(10 + i, 10)));
        m_edit._saveImageFromUrl(&web, "https://pics.example/dir/photo.jpg?w=100");
    }
    QStringList names = TempFiles();
    names.sort();
    ASSERT_EQ(names.size(), 2);
    // The name is the last part of the address without its query, with an extension added:
    // "photo.jpg?w=100" gives "photo.jpg.png". How the second file is named is left open; it only
    // has to exist beside the first.
    EXPECT_TRUE(names.contains("photo.jpg.png"));
    QMimeData jpeg;
    jpeg.setImageData(Picture(QSize(5, 5)));
    m_edit._saveImageFromUrl(&jpeg, "https://pics.example/shot.jpeg");
    // The added extension follows the address here: ".jpeg" is written as ".jpeg", whereas ".jpg"
    // above became ".png".
    EXPECT_TRUE(TempFiles().contains("shot.jpeg.jpeg"));
    QMimeData traversal;
    traversal.setImageData(Picture(QSize(5, 5)));
    // %2F is an encoded slash, so decoding turns the last part of this address into several path
    // steps. The picture must not end up as escape.png in the folder above the temporary one.
    m_edit._saveImageFromUrl(&traversal, "https://pics.example/..%2F..%2Fescape");
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("escape.png")));

    CInputTextEdit::CleanImageTempDir(m_temp);
    EXPECT_TRUE(TempFiles().isEmpty());
}

} // namespace

namespace {

TEST_F(InputTextEditTest, SaveAsKeepsTheSourceAndReplacesOnlyWhole)
{
    const QString source = Write("pic.png", "new picture");
    // Source and target are one file. Clearing the target before copying would destroy the only
    // copy, so success here means leaving it alone.
    EXPECT_TRUE(CInputTextEdit::SaveCopyOver(source, source)); // onto itself: untouched
    QFile same(source);
    ASSERT_TRUE(same.open(QIODevice::ReadOnly));
    EXPECT_EQ(same.readAll(), QByteArray("new picture"));

    const QString target = Write("old.png", "old picture");
    // The target already exists. QFile::copy() alone refuses that case, so replacing it takes more
    // than a plain copy.
    EXPECT_TRUE(CInputTextEdit::SaveCopyOver(source, target));
    QFile replaced(target);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), QByteArray("new picture"));

    const QString kept = Write("keep.png", "keep me");
    // With no source to read the call reports failure and the old target keeps its content, so the
    // target may not be given up before the new data is there.
    EXPECT_FALSE(CInputTextEdit::SaveCopyOver(m_dir.filePath("missing.png"), kept));
    QFile untouched(kept);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), QByteArray("keep me"));
}

TEST_F(InputTextEditTest, DoubleClickOnRunnableFilesAsksFirst)
{
    QStringList asked;
    bool answer = false;
    // Replaces the question box, so the test needs no user. The answer stays false, meaning each
    // question is refused.
    CInputTextEdit::SetOpenConfirm([&](QWidget*, const QString& question) {
        asked << question;
        return answer;
    });
    QStringList opened;
    // Records the path instead of starting a program, so opened lists what would really have been
    // opened.
    CInputTextEdit::SetFileOpener([&](const QString& path) { opened << path; });
    const QString script = Write("run.sh", "#!/bin/sh\necho hi\n");
    const QString text = Write("notes.txt", "plain");
    m_edit.show();
    for (const QString& path : {script, text}) {
        m_edit.clear();
        m_edit.InsertFileObject(path);
        // After clear() the inserted object is the only content, and a new cursor on the document
        // stands at its start, directly before that object.
        const QRect rect = m_edit.cursorRect(QTextCursor(m_edit.document()));
        QMouseEvent dbl(QEvent::MouseButtonDblClick, rect.center() + QPoint(20, 0), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        // The object's card starts at the cursor's place: double click into it.
        QApplication::sendEvent(m_edit.viewport(), &dbl);
    }
    // Both hooks are static and their lambdas refer to local variables. They are cleared before
    // the first ASSERT, which could leave the function early and let later tests call into dead
    // locals.
    CInputTextEdit::SetOpenConfirm({});
    CInputTextEdit::SetFileOpener({});
    ASSERT_EQ(asked.size(), 1); // the script only; the text file opens without a question
    EXPECT_TRUE(asked.first().contains("run.sh"));
    EXPECT_EQ(opened, QStringList{text}); // the refused script was not opened
}

} // namespace

TEST_F(InputTextEditTest, DroppedAnimationsStopOnceTheInputIsEmptied)
{
    const QString gif = m_dir.filePath("spinner.gif");
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/im_wnd/20000_005_s16.gif"), gif));
    QMimeData data;
    QList<QUrl> urls;
    // Twenty paths with the same content: a count of 20 needs one running movie per file, so equal
    // content must not be merged.
    for (int i = 0; i < 20; ++i) {
        const QString copy = m_dir.filePath(QStringLiteral("drop%1.gif").arg(i));
        ASSERT_TRUE(QFile::copy(gif, copy));
        urls.append(QUrl::fromLocalFile(copy));
    }
    data.setUrls(urls);
    m_edit.insertFromMimeData(&data);
    EXPECT_EQ(m_edit.RunningMovieCount(), 20);
    // Clearing the text must also stop the movies, or they would go on running for pictures that
    // are no longer shown.
    m_edit.clear(); // as after sending
    EXPECT_EQ(m_edit.RunningMovieCount(), 0);
    // A picture dropped again animates again.
    QMimeData again;
    // The same file as in the first drop. A path still remembered as running after clear() would
    // keep the count at 0 here.
    again.setUrls({urls.first()});
    m_edit.insertFromMimeData(&again);
    EXPECT_EQ(m_edit.RunningMovieCount(), 1);
}
