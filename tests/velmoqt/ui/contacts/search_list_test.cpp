// The search result list (roles, keyboard, highlighted texts, the dimission tag), the search box
// and the group list.

#include "list_test_paint.h"
#include "ui/contacts/favorite_sessions_list_view.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/contacts/search/main_search_list_view.h"
#include "ui/contacts/search/main_search_wnd.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace SearchListRole;
using velmo::list_test::HasColour;
using velmo::list_test::PaintRow;

namespace {

// The value is 2 to the power 32, so a gid built from it does not fit in 32 bits. Code that
// narrowed a gid to an int would turn kGidBase + 1 into 1, and the comparisons in these tests
// would then fail.
constexpr qint64 kGidBase = 4294967296LL;

// Only four fields are filled and the rest keep the defaults of SearchListItemInfo, so tests set
// state, detail and the like afterwards. The type is stored as a plain int32_t, which lets a test
// pass a value outside the enumeration.
SearchListItemInfo Row(SearchItemType type, const QString& text = QString(), qint64 gid = 0,
                       const QString& itemId = QString())
{
    SearchListItemInfo item;
    item.type = static_cast<int32_t>(type);
    item.text = text;
    item.gid = gid;
    item.itemId = itemId;
    return item;
}

// The size is given in pixels, not points, so the text widths measured with it do not depend on
// the screen's DPI setting.
QFont Font13()
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

} // namespace

// Rows 0, 1 and 2 are a user, an expander and an unknown type. The test reads their roles, writes
// the two roles that accept a value, then tries insert and remove positions at and beyond the
// limits.
TEST(SearchListModel, RolesHeightsAndTheTwoWritableRoles)
{
    CMainSearchListView view;
    // The tester is attached before the first row is added, so it watches the insertions too. In
    // Warning mode it logs an inconsistency in the model and does not fail the test.
    QAbstractItemModelTester tester(view.GetModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    SearchListItemInfo user = Row(SearchItemType::User, "Li", kGidBase + 1);
    user.state = 3;
    user.detail = "R&D";
    view.AddItem(user);
    view.AddItem(Row(SearchItemType::MoreUser, "Display all"));
    // No enumerator is meant here. The row checks that an unrecognised type still gets a usable
    // height, the same 48 as a user row.
    view.AddItem(Row(static_cast<SearchItemType>(77)));
    SearchListModel* model = view.GetModel();
    const QModelIndex u = model->index(0);
    // The stored type is compared as well as the value, because toLongLong() would also convert an
    // int and hide a role that returned the narrower type.
    EXPECT_EQ(u.data(GidRole).userType(), QMetaType::LongLong);
    EXPECT_EQ(u.data(StateRole).userType(), QMetaType::LongLong);
    EXPECT_EQ(u.data(StateRole).toLongLong(), 3);
    EXPECT_EQ(u.data(DetailRole).toString(), QStringLiteral("R&D"));
    EXPECT_EQ(u.data(CollapsedRole).userType(), QMetaType::Bool);
    // A role number the model does not serve must give an invalid QVariant, not a default value
    // such as 0 or an empty string.
    EXPECT_FALSE(u.data(Qt::UserRole + 13).isValid());
    EXPECT_EQ(u.data(Qt::SizeHintRole).toSize(), QSize(0, 48)); // never shown: width 0
    EXPECT_EQ(model->index(1).data(Qt::SizeHintRole).toSize().height(), 28);
    EXPECT_EQ(model->index(2).data(Qt::SizeHintRole).toSize().height(), 48);

    // The spy starts after the rows are in place, so it counts only the setData calls below.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    const QModelIndex more = model->index(1);
    // The value must really be a bool. An int 0 is refused although it would convert to false,
    // while false itself is accepted on the next line and switches the row's text to "Hide".
    EXPECT_FALSE(model->setData(more, 0, CollapsedRole));
    EXPECT_TRUE(model->setData(more, false, CollapsedRole));
    EXPECT_EQ(more.data(TextRole).toString(), SearchListModel::tr("Hide"));
    EXPECT_TRUE(model->setData(more, true, CollapsedRole));
    EXPECT_EQ(more.data(TextRole).toString(), SearchListModel::tr("Display all"));
    EXPECT_TRUE(model->setData(u, true, CheckedRole));
    EXPECT_TRUE(u.data(CheckedRole).toBool());
    // Writing any other role, or writing through an invalid index, returns false and leaves the
    // data as it is.
    EXPECT_FALSE(model->setData(u, QStringLiteral("x"), TextRole));
    EXPECT_FALSE(model->setData(QModelIndex(), true, CheckedRole));
    // Three writes succeeded: collapsed to false, collapsed to true, and checked to true. The
    // three refused writes must not announce a change.
    EXPECT_EQ(changed.count(), 3);

    // A negative position is ignored, so the count stays at 3.
    view.InsertItem(Row(SearchItemType::Title, "t"), -1);
    EXPECT_EQ(view.GetItemCount(), 3);
    // A position equal to the count is still valid and appends: with 3 rows, position 3 makes 4.
    // Removing has no such extra position, and row 9 is simply ignored.
    view.InsertItem(Row(SearchItemType::Title, "t"), 3);
    EXPECT_EQ(view.GetItemCount(), 4);
    view.RemoveItem(9);
    EXPECT_EQ(view.GetItemCount(), 4);
}

// The first part runs single steps from a chosen row through DoKeyPress, where 0 moves up and 1
// moves down. The second part sends real key events to the widget.
TEST(CMainSearchListView, KeyStepsSkipTitlesWrapDownNotUp)
{
    // rows: 0 title, 1 user, 2 user, 3 title, 4 session, 5 expander
    const auto fill = [](CMainSearchListView& view) {
        view.AddItem(Row(SearchItemType::Title, "Contacts"));
        view.AddItem(Row(SearchItemType::User, "a", kGidBase + 1));
        view.AddItem(Row(SearchItemType::User, "b", kGidBase + 2));
        view.AddItem(Row(SearchItemType::Title, "Groups"));
        view.AddItem(Row(SearchItemType::Session, "g", 0, "g-1"));
        view.AddItem(Row(SearchItemType::MoreSession, "Display all"));
    };
    // One step: the row to start from, the key code, and the row that must be current afterwards.
    struct Case {
        int current;
        int key;
        int expected;
    };
    // Going up from row 4 skips the title at 3 and lands on 2, but going up from 1 stays there
    // because only a title lies above. Going down from 5, the last row, wraps past the title at 0
    // to row 1.
    const std::vector<Case> cases = {
        {1, 0, 1}, {2, 0, 1}, {4, 0, 2}, {5, 0, 4}, {1, 1, 2}, {2, 1, 4}, {4, 1, 5}, {5, 1, 1},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh view, so the current row left by one step cannot influence the
        // next.
        CMainSearchListView view;
        view.resize(300, 400);
        fill(view);
        view.SetCurrentRow(c.current);
        view.DoKeyPress(c.key);
        EXPECT_EQ(view.currentIndex().row(), c.expected) << c.current << " key " << c.key;
    }

    CMainSearchListView view;
    fill(view);
    view.SetCurrentRow(4);
    // Return must report row 4 as clicked, and Down must only move to row 5. The count of one
    // proves that moving with the keys does not itself count as a click.
    QSignalSpy clicked(&view, &CMainSearchListView::itemClicked);
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Down);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<QModelIndex>().row(), 4);
    EXPECT_EQ(view.currentIndex().row(), 5);
}

// All three rows share one gid, and only row 0 has a session id. This makes it visible which key
// the lookup used and which of several matching rows it took.
TEST(CMainSearchListView, CheckedRowIsFoundBySessionIdElseByUser)
{
    CMainSearchListView view;
    view.AddItem(Row(SearchItemType::SelectSession, "s", kGidBase + 5, "g-1"));
    view.AddItem(Row(SearchItemType::SelectUser, "u", kGidBase + 5));
    view.AddItem(Row(SearchItemType::SelectUser, "u2", kGidBase + 5));
    // The gid here is 0, which matches none of the rows, so row 0 can be found only through its id
    // "g-1".
    view.SetItemChecked(Row(SearchItemType::SelectSession, "", 0, "g-1"), true);
    // Without a session id the search goes by gid and stops at the first row that has it, whatever
    // that row's type. That is row 0 again, so rows 1 and 2 stay unchecked.
    view.SetItemChecked(Row(SearchItemType::SelectUser, "", kGidBase + 5), true);
    const SearchListModel* model = view.GetModel();
    EXPECT_TRUE(model->index(0).data(CheckedRole).toBool());
    EXPECT_FALSE(model->index(1).data(CheckedRole).toBool()); // the session row matched the gid first
    EXPECT_FALSE(model->index(2).data(CheckedRole).toBool());
    // No row has gid 1, so the call must change nothing.
    view.SetItemChecked(Row(SearchItemType::SelectUser, "", 1), true);
    EXPECT_FALSE(model->index(2).data(CheckedRole).toBool());
}

// Make takes a start and a length counted in the raw name, before escaping. Escaping first would
// shift the positions and could cut an entity in half.
TEST(SearchRowText, NamesAreEscapedAndMarkedAtTheirPositions)
{
    // Start 3 and length 3 cover the characters at 3, 4 and 5, which are "Lei".
    EXPECT_EQ(SearchRowText::Make("Li Lei", 3, 3), QStringLiteral("Li <mark>Lei</mark>"));
    EXPECT_EQ(SearchRowText::Make("<img src=file:///etc/x>", 1, 3),
              QStringLiteral("&lt;<mark>img</mark> src=file:///etc/x&gt;"));
    // The three raw characters become seven once the ampersand is escaped, and the mark still
    // surrounds exactly those three.
    EXPECT_EQ(SearchRowText::Make("a&b", 0, 3), QStringLiteral("<mark>a&amp;b</mark>"));
    // A length running past the end is clipped: from position 2 of "abc" only "c" is left. A start
    // beyond the end, or a length of 0, gives the text without any mark.
    EXPECT_EQ(SearchRowText::Make("abc", 2, 9), QStringLiteral("ab<mark>c</mark>"));
    EXPECT_EQ(SearchRowText::Make("abc", 5, 1), QStringLiteral("abc"));
    EXPECT_EQ(SearchRowText::Make("abc", 1, 0), QStringLiteral("abc"));
    // Plain undoes Make: it drops the mark and turns the entities back, so the raw name returns
    // unchanged, quotes included.
    EXPECT_EQ(SearchRowText::Plain(SearchRowText::Make("<b>\"x\"&", 1, 2)), QStringLiteral("<b>\"x\"&"));

    // The rich text engine has the last word. If the escaping failed, the document would hold an
    // image element and its plain text would no longer be the name.
    QTextDocument doc;
    doc.setHtml(SearchRowText::Make("<img src=file:///etc/x>", 0, 1));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("<img src=file:///etc/x>"));
}

// The title contains nothing that needs escaping, so the result of elidedText can be compared
// directly with the output of ElideMarked.
TEST(SearchRowText, ElidedTitlesKeepTheMarkBeforeAcrossAndAfterTheCut)
{
    const QFontMetrics metrics(Font13());
    const QString title = QStringLiteral("Quarterly planning for the northern region sales team");
    // The width is that of the first 20 characters in the current font, not a fixed number, so the
    // cut falls near the same place whichever font is installed.
    const int width = metrics.horizontalAdvance(title.left(20));
    const QString elided = metrics.elidedText(title, Qt::ElideRight, width);
    // If the title fitted, there would be no cut and the positions derived from it below would
    // mean nothing.
    ASSERT_LT(elided.size(), title.size());
    // This is the index of the ellipsis, and so also the number of title characters that were
    // kept. A mark starting at last - 2 therefore covers the last two kept characters and then the
    // ellipsis.
    const int last = elided.size() - 1;

    // Before the cut: the whole mark survives.
    EXPECT_EQ(SearchRowText::ElideMarked(SearchRowText::Make(title, 0, 3), metrics, width),
              "<mark>" + elided.left(3) + "</mark>" + elided.mid(3));
    // Across the cut: the highlight runs to the end, ellipsis included.
    EXPECT_EQ(SearchRowText::ElideMarked(SearchRowText::Make(title, last - 2, 10), metrics, width),
              elided.left(last - 2) + "<mark>" + elided.mid(last - 2));
    // After the cut: no highlight at all.
    EXPECT_EQ(SearchRowText::ElideMarked(SearchRowText::Make(title, title.size() - 4, 4), metrics, width), elided);
    // A short title keeps its mark.
    EXPECT_EQ(SearchRowText::ElideMarked(SearchRowText::Make("R&D", 0, 1), metrics, 500),
              QStringLiteral("<mark>R</mark>&amp;D"));
}

// The lookup may be asked while rows are added, but not while they are painted. The counter
// separates the two, and the painted pixels show that the stored answer is used.
TEST(SearchListItemDelegate, UserRowsShowTheDimissionTagCachedAtInsertion)
{
    CMainSearchListView view;
    int lookups = 0;
    // The return value says whether the gid is known at all, and the answer itself goes into the
    // reference. Only kGidBase + 1 is reported as dimission, and kGidBase + 3 is unknown.
    view.SetDimissionLookup([&lookups](qint64 gid, bool& dimission) {
        ++lookups;
        dimission = gid == kGidBase + 1;
        return gid != kGidBase + 3;
    });
    SearchListItemInfo left = Row(SearchItemType::User, "Left", kGidBase + 1);
    left.detail = "Sales";
    SearchListItemInfo here = Row(SearchItemType::User, "Here", kGidBase + 2);
    here.detail = "Sales";
    view.AddItem(left);
    view.AddItem(here);
    view.AddItem(Row(SearchItemType::User, "Unknown", kGidBase + 3));
    // This repeats the gid of the first row, so four insertions cause only three lookups.
    view.AddItem(left);
    EXPECT_EQ(lookups, 3);

    const QSize size(300, 48);
    // The tag is expected at the top left corner of this area. Its size of 43 by 16 is fixed, so
    // it does not follow the text.
    const QRect second = SearchListItemDelegate::AreaRect(6, QRect(QPoint(0, 0), size));
    const QRect tag(second.topLeft(), QSize(43, 16));
    const QImage leftImage = PaintRow(*view.GetDelegate(), view.GetModel()->index(0), size);
    const QImage hereImage = PaintRow(*view.GetDelegate(), view.GetModel()->index(1), size);
    // The sample lies one pixel inside the corner, where the tag's grey background shows. Both
    // rows have the same detail text, so the difference comes from the answer stored for their
    // gids.
    EXPECT_EQ(leftImage.pixelColor(tag.topLeft() + QPoint(1, 1)), QColor(237, 237, 237));
    EXPECT_NE(hereImage.pixelColor(tag.topLeft() + QPoint(1, 1)), QColor(237, 237, 237));
    EXPECT_EQ(lookups, 3); // painting never asks
}

// Both rows show the same name and differ only in the length of the mark, 5 against 0. The second
// is the control: it proves that the blue pixels come from the mark and not from another part of
// the row.
TEST(SearchListItemDelegate, MarkedCharactersAreBlueAndMarkupInNamesIsText)
{
    CMainSearchListView view;
    view.AddItem(Row(SearchItemType::User, SearchRowText::Make("Zhang Wei", 0, 5), kGidBase));
    view.AddItem(Row(SearchItemType::User, SearchRowText::Make("Zhang Wei", 0, 0), kGidBase));
    const QSize size(300, 48);
    // The area is widened by 5 pixels to the left and 8 downwards, so glyphs that reach beyond it
    // are still searched.
    const QRect line = SearchListItemDelegate::AreaRect(5, QRect(QPoint(0, 0), size)).adjusted(-5, 0, 0, 8);
    EXPECT_TRUE(HasColour(PaintRow(*view.GetDelegate(), view.GetModel()->index(0), size), line, QColor(0, 127, 255), 40));
    EXPECT_FALSE(HasColour(PaintRow(*view.GetDelegate(), view.GetModel()->index(1), size), line, QColor(0, 127, 255), 40));
}

// The same spot is pressed on two kinds of row. On a user row it asks for the card and must not
// also count as a click; on a session row it is an ordinary click.
TEST(SearchListItemDelegate, PressOnTheInfoSpotAsksForTheCardOnly)
{
    CMainSearchListView view;
    view.resize(300, 200);
    view.AddItem(Row(SearchItemType::User, "u", kGidBase + 8));
    view.AddItem(Row(SearchItemType::Session, "s", 0, "g-1"));
    view.show();
    QSignalSpy card(view.GetDelegate(), &SearchListItemDelegate::onShowUserInfoCard);
    QSignalSpy clicked(&view, &CMainSearchListView::itemClicked);
    // visualRect returns viewport coordinates, and the clicks below go to the viewport too, so the
    // spot needs no conversion.
    const QRect userRow = view.visualRect(view.GetModel()->index(0));
    const QRect sessRow = view.visualRect(view.GetModel()->index(1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, SearchListItemDelegate::InfoSpotRect(userRow).center());
    EXPECT_EQ(card.count(), 1);
    EXPECT_EQ(card.at(0).at(0).toLongLong(), kGidBase + 8);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, SearchListItemDelegate::InfoSpotRect(sessRow).center());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(card.count(), 1);
}

// The steps build on one another: the clear button, then the focus signals, then the keys and the
// mouse. Each spy is created just before its own part, so earlier steps do not add to its count.
TEST(CMainSearchLineEdit, ClearButtonFocusAndKeys)
{
    QWidget window;
    // It is created first and so comes before the box in the tab order, which keeps the box from
    // being first in line for the focus when the window is activated.
    auto* other = new QLineEdit(&window);
    auto* box = new CMainSearchLineEdit(&window);
    box->move(0, 40);
    window.show();

    // A read-only box must not offer to clear its text, so the button stays hidden although there
    // is text to remove.
    box->setReadOnly(true);
    box->setText("read only");
    EXPECT_TRUE(box->ClearButton()->isHidden());
    box->setReadOnly(false);
    box->setText("typed");
    EXPECT_FALSE(box->ClearButton()->isHidden());
    // Clicking empties the box, and the button then hides itself because nothing is left to clear.
    box->ClearButton()->click();
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(box->ClearButton()->isHidden());
    EXPECT_EQ(box->textMargins().left(), box->SearchButton()->width() + 20);

    QSignalSpy tile(box, &CMainSearchLineEdit::onInputShowGlobalSearchEnter);
    QSignalSpy finished(box, &CMainSearchLineEdit::onFinshedShowSearchDialog);
    // The placeholder its owner set stays through focus changes (it shows whenever the box is empty).
    const QString placeholder = QStringLiteral("Search contacts and chats");
    // repaint() paints at once, so a placeholder adjusted during painting is up to date when it is
    // read. The test asks for the full text to be remembered and for the shown text not to be
    // empty.
    const auto shows = [box, &placeholder] {
        box->repaint();
        return box->FullPlaceholder() == placeholder && !box->placeholderText().isEmpty();
    };
    box->setPlaceholderText(placeholder);
    box->setText("kept");
    // Focus events are built by hand because the reason matters: the signal is expected for focus
    // gained with the mouse, not with Tab. Sending them directly also needs no active window.
    QFocusEvent tabIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(box, &tabIn);
    EXPECT_EQ(tile.count(), 0);
    EXPECT_TRUE(shows());
    QFocusEvent mouseIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(box, &mouseIn);
    ASSERT_EQ(tile.count(), 1);
    EXPECT_TRUE(tile.at(0).at(0).toBool());
    // Losing the focus sends the same signal with false, and reports once that the search dialog
    // is finished.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(box, &out);
    ASSERT_EQ(tile.count(), 2);
    EXPECT_FALSE(tile.at(1).at(0).toBool());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(shows()) << box->placeholderText().toStdString();

    // Keys are reported, then still handled by the line edit.
    QSignalSpy keys(box, &CMainSearchLineEdit::onLineEditKeyPress);
    // returnPressed comes from QLineEdit itself, so a count of two shows that Return and Enter
    // were passed on after being reported.
    QSignalSpy returned(box, &QLineEdit::returnPressed);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter);
    ASSERT_EQ(keys.count(), 4);
    // Up is reported as 0 and Down as 1, the codes DoKeyPress of the result list takes. Return and
    // the keypad's Enter share code 2.
    EXPECT_EQ(keys.at(0).at(0).toInt(), 0);
    EXPECT_EQ(keys.at(1).at(0).toInt(), 1);
    EXPECT_EQ(keys.at(2).at(0).toInt(), 2);
    EXPECT_EQ(keys.at(3).at(0).toInt(), 2);
    EXPECT_EQ(returned.count(), 2);

    QSignalSpy pressed(box, &CMainSearchLineEdit::onShowSearchDialog);
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(50, 5));
    ASSERT_EQ(pressed.count(), 1);
    // The signal carries the position in screen coordinates, not in those of the box.
    EXPECT_EQ(pressed.at(0).at(0).toPoint(), box->mapToGlobal(QPoint(50, 5)));
    (void)other;
}

// The box shows a shortened copy and keeps the full text apart. Both are checked at each width,
// since shortening an already shortened text would lose characters for good.
TEST(CMainSearchLineEdit, APlaceholderWiderThanTheBoxEndsInAnEllipsis)
{
    const QString full = QStringLiteral("Search (Contacts, Chat sessions)");
    CMainSearchLineEdit box;
    box.setPlaceholderText(full);
    box.show();
    // The wide step in the middle shows that the full text comes back after a cut. The list ends
    // with 200 because the ellipsis and tooltip checks after the loop need a box that is too
    // narrow.
    for (int width : {170, 600, 200}) {
        box.resize(width, 24);
        // The resize and the paint that follows it must have run before the shown text is read.
        QApplication::processEvents();
        const int shown = box.fontMetrics().horizontalAdvance(box.placeholderText());
        EXPECT_LE(shown, box.TextWidth()) << width;
        EXPECT_EQ(box.FullPlaceholder(), full);
        // The text is shown in full exactly when it fits. Comparing the two conditions keeps the
        // check valid for any font, without assuming which widths cause a cut.
        EXPECT_EQ(box.placeholderText() == full, box.fontMetrics().horizontalAdvance(full) <= box.TextWidth()) << width;
    }
    EXPECT_TRUE(box.placeholderText().endsWith(QChar(0x2026)));
    EXPECT_EQ(box.toolTip(), full);
    // A placeholder set later (another language) is fitted as well.
    box.setPlaceholderText(QStringLiteral("搜索（联系人、会话）"));
    box.repaint();
    EXPECT_EQ(box.FullPlaceholder(), QStringLiteral("搜索（联系人、会话）"));
    EXPECT_LE(box.fontMetrics().horizontalAdvance(box.placeholderText()), box.TextWidth());
}

// The stack starts on index 2, goes to 0 on reset and to 1 for results. The main window is not
// shown here, so visibility is read with isHidden and isVisibleTo, which do not depend on it.
TEST(CMainSearchWnd, PagesAndHeights)
{
    QWidget main;
    main.resize(800, 700);
    auto* wnd = new CMainSearchWnd(&main);
    EXPECT_EQ(wnd->StackedWidget()->currentIndex(), 2);
    EXPECT_FALSE(wnd->findChild<QWidget*>("appWidget")->isVisibleTo(wnd));
    wnd->InitAdvancedSearchItems();
    EXPECT_EQ(wnd->GetGlobalSearchEnter()->GetItemCount(), 1);
    EXPECT_EQ(wnd->GetGlobalSearchEnter2()->GetModel()->index(0).data(TypeRole).toInt(), 22);
    wnd->ResetSearchWnd();
    EXPECT_EQ(wnd->StackedWidget()->currentIndex(), 0);
    EXPECT_TRUE(wnd->isHidden());
    // This is taken while page 0 is current, to show further down that the result page replaces it
    // with the popup's own style sheet.
    const QString bordered = wnd->StackedWidget()->styleSheet();
    // This sets the height to 160 but does not show a hidden popup, whereas ShowResultPage sets
    // 540 and shows it. Callers that want the empty page on screen must make the popup visible
    // themselves.
    wnd->ShowNoResultPage();
    EXPECT_EQ(wnd->height(), 160);
    EXPECT_TRUE(wnd->isHidden());
    wnd->ShowResultPage();
    EXPECT_EQ(wnd->height(), 540);
    EXPECT_EQ(wnd->StackedWidget()->currentIndex(), 1);
    EXPECT_FALSE(wnd->isHidden());
    EXPECT_NE(wnd->StackedWidget()->styleSheet(), bordered);
    EXPECT_EQ(wnd->StackedWidget()->styleSheet(), wnd->styleSheet());
    EXPECT_TRUE(wnd->styleSheet().contains("#contactImg"));
}

// Each case paints one row and looks for the tag's outline just after the name. Kinds 2, 3 and 5
// have a tag, kind 0 has none, and an interconnected row has one even with kind 0.
TEST(CFavoriteSessionsListView, RowsAre35HighWithATagPerKind)
{
    CFavoriteSessionsListView view;
    struct Case {
        int kind;
        bool rca;
        bool tag;
    };
    const std::vector<Case> cases = {{0, false, false}, {2, false, true}, {3, false, true}, {5, false, true}, {0, true, true}};
    auto* delegate = static_cast<CFavoriteSessionsItemDelegate*>(view.itemDelegate());
    const QSize size(260, 35);
    // The name is measured in a 13 pixel font, and that width tells TagRect where the tag starts.
    // With another size the probe below would look beside the outline.
    const QFont font = [] {
        QFont f = QApplication::font();
        f.setPixelSize(13);
        return f;
    }();
    for (const Case& c : cases) {
        // Clearing first keeps the row under test at index 0 in each pass.
        view.GetModel()->clear();
        CSessItemData data;
        data.chsName = QStringLiteral("Engineering");
        data.deptGroupKind = c.kind;
        data.interconnected = c.rca;
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(data), OrgItemRole::OrgDataRole);
        view.GetModel()->appendRow(item);
        const QModelIndex index = view.GetModel()->index(0, 0);
        QStyleOptionViewItem option;
        // The very large font shows that the height of 35 is fixed and not derived from the
        // option's font.
        option.font = QFont("Sans", 40);
        EXPECT_EQ(delegate->sizeHint(option, index).height(), 35);
        const QImage image = PaintRow(*delegate, index, size);
        const qreal width = QFontMetrics(font).boundingRect(data.chsName).width();
        const QRectF tag = CFavoriteSessionsItemDelegate::TagRect(QRectF(QPoint(0, 0), size), width);
        // The outline's left edge.
        EXPECT_EQ(HasColour(image, QRect(tag.left(), tag.top() + 3, 2, 8), QColor("#3681cc"), 50), c.tag) << c.kind;
    }
    // The row left by the last case is used. It is selected and under the mouse at once, so this
    // fixes which background appears when both states apply.
    EXPECT_EQ(PaintRow(*delegate, view.GetModel()->index(0, 0), size, QStyle::State_Selected | QStyle::State_MouseOver)
                  .pixelColor(1, 1),
              QColor("#CFD0D1"));
}

// A style sheet colour reaches a widget's palette when the widget is polished, which normally
// happens on show. Nothing is shown here, so both labels are polished by hand before their
// palettes are read.
TEST(CMainSearchWnd, StyleSheetFileReachesTheForm)
{
    QWidget main;
    auto* wnd = new CMainSearchWnd(&main);
    auto* tip = wnd->findChild<QLabel*>("defaultTipLabel");
    auto* text = wnd->findChild<QLabel*>("contactsText");
    tip->ensurePolished();
    text->ensurePolished();
    EXPECT_EQ(tip->palette().color(QPalette::WindowText), QColor("#7F7F7F"));
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor("#A0A0A0"));
}
