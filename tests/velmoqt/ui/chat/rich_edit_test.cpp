// The message text view: emoticons and their movies, clicks, copy, cursor shapes and the selection
// across bubbles of one list.

#include "chat_test_env.h"
#include "client_utils/gui/rich_text_render.h"
#include "data/content_segments.h"
#include "ui/chat/widgets/rich_edit.h"
#include "ui/chat/widgets/text_objects.h"

#include <QKeyEvent>
#include <QMovie>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTranslator>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace velmo::chat_test;
using namespace ClientUtils;

std::shared_ptr<UISegment> Face(const QString& code)
{
    auto face = std::make_shared<UISysFaceSegment>();
    face->code = code;
    return face;
}

// The viewport point in the middle of the character at position.
QPoint CharCentre(CRichEdit& edit, int position)
{
    // Takes the cursor's x before and after the character and halves the sum: edges at 10 and 18
    // give 14. Both positions must exist and lie on the same text line, or the middle falls
    // somewhere else.
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    const QRect left = edit.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect right = edit.cursorRect(cursor);
    return QPoint((left.x() + right.x()) / 2, left.center().y());
}

QTextCharFormat LinkFormat(const QString& target)
{
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(target);
    return format;
}

// The event goes directly to the widget and is handled before the call returns, so neither focus
// nor an active window is needed.
void PressCopy(QWidget& widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(&widget, &press);
}

// Counts copies from its construction on. The single spy watches one view, whereas the multi spy
// watches the shared centre and so also counts copies started in other views.
struct CopySpies {
    explicit CopySpies(CRichEdit& edit)
        : single(&edit, &CRichEdit::onCopyAction)
        , multi(CRichEditCenter::GetInstance(), &CRichEditCenter::onMultiCopy)
    {
    }
    QSignalSpy single;
    QSignalSpy multi;
};

class CRichEditTest : public ::testing::Test {
protected:
    // The centre is shared by the tests and outlives their views. A cross selection left on would
    // make the next test's copy go out as a multi copy.
    void TearDown() override { CRichEditCenter::GetInstance()->SetCrossSelecting(false); }
};

TEST_F(CRichEditTest, EqualAnimatedEmoticonsShareOneMovieAndStaticOnesHaveNone)
{
    CRichEdit edit;
    edit.InsertSysFace(Face(QStringLiteral("/::+"))); // 16.gif
    edit.InsertSysFace(Face(QStringLiteral("/::)"))); // 1_Smile.png
    edit.InsertSysFace(Face(QStringLiteral("/::+")));
    auto text = std::make_shared<UITxtSegment>();
    edit.InsertSysFace(text); // not an emoticon: ignored
    ASSERT_EQ(edit.Movies().size(), 1);
    EXPECT_EQ(edit.Movies().first()->fileName(), QStringLiteral(":/sysface/16.gif"));
    EXPECT_EQ(edit.Movies().first()->state(), QMovie::Running);
    // Three emoticons of one character each, plus the paragraph end that a document always has,
    // make 4; the ignored text segment adds nothing.
    EXPECT_EQ(edit.document()->characterCount(), 4);

    int pictures = 0;
    // Lengths are added up instead of counting fragments, because Qt joins neighbouring characters
    // of equal format into one fragment.
    for (QTextBlock::iterator it = edit.document()->begin().begin(); !it.atEnd(); ++it) {
        const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.width(), 23);
        EXPECT_EQ(image.property(kRichTextProperty1).toInt(), 1);
        pictures += it.fragment().length();
        // The image name doubles as the key of the document's resource, so a missing entry would
        // leave the emoticon without a picture.
        EXPECT_FALSE(edit.document()->resource(QTextDocument::ImageResource, QUrl(image.name())).isNull());
    }
    EXPECT_EQ(pictures, 3);

    // A frame replaces the picture of its name.
    QMovie* movie = edit.Movies().first();
    // Moves to the second frame at once, so the test needn't wait for the movie's timer.
    movie->jumpToFrame(1);
    const QPixmap frame = qvariant_cast<QPixmap>(
        edit.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral(":/sysface/16.gif"))));
    EXPECT_EQ(frame.toImage(), movie->currentPixmap().toImage());
}

TEST_F(CRichEditTest, EmoticonWithoutPictureShowsItsTextInGrey)
{
    CRichEdit edit;
    edit.InsertSysFace(Face(QStringLiteral("/:thanks")));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("[Thanks]"));
    QTextCursor cursor(edit.document());
    // charFormat describes the character before the cursor, so position 1 reads the format of the
    // opening bracket.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(127, 127, 127));
    EXPECT_TRUE(edit.Movies().isEmpty());

    // A row whose name reads "[emoji]" gets the "not supported" text.
    class EmojiTranslator final : public QTranslator {
    public:
        // Lets "[emoji]" translate to "[Thanks]", which is the name this emoticon has just shown,
        // so the same code now meets the name of an unsupported one. For other texts a null string
        // makes Qt look further.
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            return QLatin1String(context) == QLatin1String("QObject") && QLatin1String(source) == QLatin1String("[emoji]")
                       ? QStringLiteral("[Thanks]")
                       : QString();
        }
        // A QTranslator with no file loaded reports itself empty, so it has to say that it has
        // content to be installed in full.
        bool isEmpty() const override { return false; }
    } translator;
    QApplication::installTranslator(&translator);
    CRichEdit other;
    other.InsertSysFace(Face(QStringLiteral("/:thanks")));
    // The text was settled when the emoticon was inserted, so the translator can go before the
    // check and doesn't affect later tests.
    QApplication::removeTranslator(&translator);
    EXPECT_EQ(other.toPlainText(), QStringLiteral("[New emoji not supported, please update the current version]"));
}

TEST_F(CRichEditTest, PictureAndQuoteClicks)
{
    CRichEdit edit;
    // The quote is a custom text object, which the document can measure and draw only once a
    // handler for its type is registered.
    RegisterTextObjects(&edit);
    edit.resize(400, 200);
    QTextCharFormat quote;
    quote.setObjectType(kReplyTextObject);
    quote.setProperty(kRichTextProperty1, QStringLiteral("the quoted words"));
    edit.textCursor().insertText(QString(QChar::ObjectReplacementCharacter), quote);
    edit.textCursor().insertText(QStringLiteral("\nsee "));
    edit.InsertSysFace(Face(QStringLiteral("/::)")));
    edit.textCursor().insertText(QStringLiteral(" ok"));
    edit.show();

    QSignalSpy images(&edit, &CRichEdit::onImgClicked);
    QSignalSpy replies(&edit, &CRichEdit::onReplyMsgClicked);
    // The search starts at 1 because the quote at 0 is the same replacement character. The text is
    // the quote, a line break, "see " and the emoticon, which gives position 6.
    const int picture = edit.toPlainText().indexOf(QChar::ObjectReplacementCharacter, 1);
    Press(edit.viewport(), CharCentre(edit, picture));
    Release(edit.viewport(), CharCentre(edit, picture));
    EXPECT_EQ(images.count(), 1);
    // A click on a picture also selects it, as a range of one character.
    EXPECT_EQ(edit.textCursor().selectionStart(), picture);
    EXPECT_EQ(edit.textCursor().selectionEnd(), picture + 1);

    // The quote is much wider than a letter, so a point 60 pixels right of its centre must still
    // count as the quote.
    Press(edit.viewport(), CharCentre(edit, 0) + QPoint(60, 0));
    Release(edit.viewport(), CharCentre(edit, 0) + QPoint(60, 0));
    EXPECT_EQ(replies.count(), 1);
    EXPECT_EQ(images.count(), 1);

    // Text goes to the base class: no signal, the cursor lands there.
    Press(edit.viewport(), CharCentre(edit, picture + 2));
    Release(edit.viewport(), CharCentre(edit, picture + 2));
    EXPECT_EQ(images.count(), 1);
    EXPECT_EQ(replies.count(), 1);
    EXPECT_FALSE(edit.textCursor().hasSelection());
}

TEST_F(CRichEditTest, ReleasesReportLinksWithTheirKind)
{
    CRichEdit edit;
    edit.resize(400, 200);
    edit.textCursor().insertText(QStringLiteral("open this link "), LinkFormat(QStringLiteral("https://example.com/a")));
    // The empty format ends the link; text inserted without a format would take over the link
    // format before the cursor.
    edit.textCursor().insertText(QStringLiteral(" and "), QTextCharFormat());
    QTextCharFormat card = LinkFormat(QStringLiteral("https://apps.example.com/sso"));
    // These properties set the card apart from the plain link. The value 2 comes back as the
    // signal's first argument and the app value 7 as its third, with the address between them.
    card.setProperty(kRichTextProperty1, 1);
    card.setProperty(kRichTextProperty2, 2);
    card.setProperty(kRichTextLinkAppProperty, 7);
    edit.textCursor().insertText(QStringLiteral("the app card"), card);
    edit.show();

    QSignalSpy opens(&edit, &CRichEdit::onOpenLinkAction);
    QSignalSpy sso(&edit, &CRichEdit::onUIMsgLinkSingleSignOn);
    Press(edit.viewport(), CharCentre(edit, 5));
    Release(edit.viewport(), CharCentre(edit, 5));
    ASSERT_EQ(opens.count(), 1);
    EXPECT_EQ(opens.at(0).at(0).toString(), QStringLiteral("https://example.com/a"));

    // The first "app" in the plain text is in the card, since the addresses are stored in the
    // format and not in the text.
    const int inCard = edit.toPlainText().indexOf(QStringLiteral("app")) + 1;
    Press(edit.viewport(), CharCentre(edit, inCard));
    Release(edit.viewport(), CharCentre(edit, inCard));
    ASSERT_EQ(sso.count(), 1);
    EXPECT_EQ(sso.at(0).at(0).toInt(), 2);
    EXPECT_EQ(sso.at(0).at(1).toString(), QStringLiteral("https://apps.example.com/sso"));
    EXPECT_EQ(sso.at(0).at(2).toInt(), 7);
    EXPECT_EQ(opens.count(), 1);
}

TEST_F(CRichEditTest, CopyIsSingleOrMultiOrLeftToTheBase)
{
    CRichEdit edit;
    edit.setPlainText(QStringLiteral("copy me please"));
    CopySpies spies(edit);
    // With nothing selected neither signal may go out, as there is nothing to copy.
    PressCopy(edit);
    EXPECT_EQ(spies.single.count(), 0);
    EXPECT_EQ(spies.multi.count(), 0);

    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    PressCopy(edit);
    EXPECT_EQ(spies.single.count(), 1);

    // The four selected characters "copy" are still selected, so this shows that cross selecting
    // takes precedence over a view's own selection.
    CRichEditCenter::GetInstance()->SetCrossSelecting(true);
    PressCopy(edit);
    EXPECT_EQ(spies.single.count(), 1);
    EXPECT_EQ(spies.multi.count(), 1);
}

TEST_F(CRichEditTest, CursorShapesFollowWhatIsUnderThePointer)
{
    CRichEdit edit;
    edit.resize(500, 200);
    edit.textCursor().insertText(QStringLiteral("web link"), LinkFormat(QStringLiteral("https://example.com")));
    edit.textCursor().insertText(QStringLiteral(" plain "), QTextCharFormat());
    // A link to a local file keeps the text cursor, unlike the web link, though both are anchors.
    edit.textCursor().insertText(QStringLiteral("local file"), LinkFormat(QStringLiteral("file:///tmp/report.pdf")));
    edit.textCursor().insertText(QStringLiteral(" "), QTextCharFormat());
    edit.InsertSysFace(Face(QStringLiteral("/::)")));
    edit.show();
    const QString text = edit.toPlainText();
    // The last case is the emoticon: it was inserted last, so it sits at size - 1. Positions come
    // from the finished text, so the words can change without new numbers.
    const struct {
        int position;
        Qt::CursorShape shape;
    } cases[] = {
        {2, Qt::PointingHandCursor},
        {text.indexOf(QStringLiteral("plain")) + 1, Qt::IBeamCursor},
        {text.indexOf(QStringLiteral("local")) + 1, Qt::IBeamCursor},
        {int(text.size()) - 1, Qt::PointingHandCursor},
    };
    for (const auto& c : cases) {
        Move(edit.viewport(), CharCentre(edit, c.position), Qt::NoButton);
        EXPECT_EQ(edit.viewport()->cursor().shape(), c.shape) << c.position;
    }
}

// A list of three bubbles, each a message item holding its text view.
struct BubbleList {
    BubbleList()
    {
        auto* layout = new QVBoxLayout(&list);
        for (int i = 0; i < 3; ++i) {
            auto* item = new QWidget(&list);
            auto* itemLayout = new QVBoxLayout(item);
            views[i] = new CRichEdit(item);
            views[i]->setPlainText(QStringLiteral("bubble %1 says hello").arg(i));
            // The fixed size keeps the bubbles stacked in a predictable way, and the short text on
            // a single line, as CharCentre needs.
            views[i]->setFixedSize(300, 40);
            itemLayout->addWidget(views[i]);
            layout->addWidget(item);
        }
        list.show();
    }
    // A point of view's text in the coordinates of another view's viewport.
    QPoint In(int from, int to, int position)
    {
        // During a drag the view that was pressed keeps getting the moves, with points in its own
        // coordinates. A point in a lower bubble therefore has a y beyond this view's height of
        // 40, and the way through global coordinates finds it.
        const QPoint inTarget = CharCentre(*views[to], position);
        return views[from]->viewport()->mapFromGlobal(views[to]->viewport()->mapToGlobal(inTarget));
    }

    QWidget list;
    CRichEdit* views[3] = {};
};

TEST_F(CRichEditTest, DragAcrossBubblesSelectsThemWholeAndAPressClearsThem)
{
    BubbleList bubbles;
    CRichEdit* a = bubbles.views[0];
    QSignalSpy toMulti(CRichEditCenter::GetInstance(), &CRichEditCenter::onChangeToMultiSelect);
    // The press fixes the anchor at character 7, the digit in "bubble 0 says hello"; the moves
    // that follow extend the selection from there.
    Press(a->viewport(), CharCentre(*a, 7));
    Move(a->viewport(), bubbles.In(0, 1, 5));
    Move(a->viewport(), bubbles.In(0, 2, 3));
    Release(a->viewport(), bubbles.In(0, 2, 3));

    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(a->textCursor().selectionStart(), 7);
    // The document counts 19 letters and spaces plus its paragraph end, so the selection runs from
    // 7 to 19, the end of the text.
    EXPECT_EQ(a->textCursor().selectionEnd(), a->document()->characterCount() - 1);
    // The pointer stops at character 3 of the last bubble, yet that bubble is selected whole: the
    // part selection applies to the bubble where the drag began.
    for (int i : {1, 2}) {
        EXPECT_TRUE(bubbles.views[i]->IsSelected()) << i;
        EXPECT_EQ(bubbles.views[i]->textCursor().selectedText(), bubbles.views[i]->toPlainText()) << i;
    }
    EXPECT_TRUE(CRichEditCenter::GetInstance()->IsCrossSelecting());
    // The signal may come more than once during a drag with several moves, so just its presence is
    // checked.
    EXPECT_GE(toMulti.count(), 1);

    CopySpies spies(*bubbles.views[1]);
    PressCopy(*bubbles.views[1]);
    // The middle bubble has a selection of its own, but the copy must go through the centre so
    // that the text of the other bubbles is included.
    EXPECT_EQ(spies.multi.count(), 1);
    EXPECT_EQ(spies.single.count(), 0);

    CRichEdit* b = bubbles.views[1];
    // The press is in another bubble than the one the drag began in, so the clearing has to reach
    // views that get no mouse event themselves.
    Press(b->viewport(), CharCentre(*b, 2));
    Release(b->viewport(), CharCentre(*b, 2));
    for (CRichEdit* view : bubbles.views) {
        EXPECT_FALSE(view->IsSelected());
        EXPECT_FALSE(view->textCursor().hasSelection());
    }
    EXPECT_FALSE(CRichEditCenter::GetInstance()->IsCrossSelecting());
}

TEST_F(CRichEditTest, DragBackUpLeavesLowerBubblesUnselected)
{
    BubbleList bubbles;
    CRichEdit* a = bubbles.views[0];
    Press(a->viewport(), CharCentre(*a, 2));
    Move(a->viewport(), bubbles.In(0, 1, 5));
    EXPECT_TRUE(bubbles.views[1]->IsSelected());
    EXPECT_FALSE(bubbles.views[2]->IsSelected());
    // The pointer returns to the first bubble with the button still down. The second bubble must
    // give up its selection during the drag, not wait for a new press.
    Move(a->viewport(), CharCentre(*a, 9));
    Release(a->viewport(), CharCentre(*a, 9));
    EXPECT_FALSE(bubbles.views[1]->IsSelected());
    EXPECT_FALSE(bubbles.views[1]->textCursor().hasSelection());
}

TEST_F(CRichEditTest, SystemMessageViewerSelectsAlone)
{
    BubbleList bubbles;
    CRichEdit* viewer = bubbles.views[0];
    // The object name is what makes this view behave differently; it is otherwise an ordinary
    // bubble in the list.
    viewer->setObjectName(QStringLiteral("msgViewWndtextEdit"));
    QSignalSpy focused(CRichEditCenter::GetInstance(), &CRichEditCenter::textEditFocused);
    Press(viewer->viewport(), CharCentre(*viewer, 2));
    Release(viewer->viewport(), CharCentre(*viewer, 2));
    EXPECT_EQ(focused.count(), 0);
    // Its moves still reach the others, which it cannot select: no press told them an anchor.
    Press(viewer->viewport(), CharCentre(*viewer, 2));
    // The drag stays inside the viewer, from character 2 to 8, so it gets a normal selection of
    // its own.
    Move(viewer->viewport(), CharCentre(*viewer, 8));
    Release(viewer->viewport(), CharCentre(*viewer, 8));
    EXPECT_TRUE(viewer->textCursor().hasSelection());
    EXPECT_FALSE(bubbles.views[1]->textCursor().hasSelection());
}

TEST_F(CRichEditTest, AnnouncementTitleAndContextMenu)
{
    CRichEdit edit;
    edit.InsertAnnouncementTitle();
    EXPECT_EQ(edit.toPlainText(), QString(QChar::ObjectReplacementCharacter) + QStringLiteral(" Group announcements\n"));
    // The icon is stored under its full qrc address, so a lookup by the ":/" form would use
    // another key.
    EXPECT_FALSE(edit.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:/im_wnd/ic2.png"))).isNull());
    EXPECT_EQ(edit.font().pixelSize(), 16);

    QSignalSpy menu(&edit, &CRichEdit::onMsgTextItemMenu);
    // The signal is raised by hand, so this checks that the point is passed on unchanged, without
    // opening a menu.
    emit edit.customContextMenuRequested(QPoint(3, 4));
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPoint(), QPoint(3, 4));

    edit.StartLoadingAnimation();
    // A second start while the animation is running must reuse it; another movie would raise the
    // count to 2.
    edit.StartLoadingAnimation();
    EXPECT_EQ(edit.Movies().size(), 1);
}

} // namespace
