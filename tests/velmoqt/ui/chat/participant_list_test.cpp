// The member rows: badges, headings, the picker's check circles and remove button, and the
// view's context-menu signal.

#include "chat_test_env.h"
#include "ui/chat/widgets/participant_list.h"
#include "../shown_text.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace velmo::chat_test;

// The fixed rectangles in the delegate tests are worked out for this 240 by 32 row; a change of
// size moves the badge, the check circle and the remove button away from them.
const QRect kRow(0, 0, 240, 32);

// A model and its view, joined on construction. The model is declared first, so it is destroyed
// after the view that uses it.
struct Rows {
    Rows() { view.SetModel(&model); }
    // The new row is expected at the end, so the index is taken from the last row. Appending
    // leaves the indexes handed out earlier pointing at their own rows.
    QModelIndex Add(const ParticipantItemInfo& info)
    {
        view.AddItem(info);
        return model.index(model.rowCount() - 1, 0);
    }
    CParticipantItemModel model;
    CParticipantListView view;
};

// Calls the delegate directly, with no view in between, so the state is exactly what the caller
// passes. The white background of fixed size lets two results be compared pixel by pixel.
QImage Paint(QAbstractItemDelegate& delegate, const QModelIndex& index, QStyle::State state = QStyle::State_Enabled)
{
    QImage image = WhiteImage(kRow.size());
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = kRow;
    option.state = state;
    delegate.paint(&painter, option, index);
    return image;
}

// Members made here share one user id, 2^32 + 1, so the tests tell rows apart by index or name.
ParticipantItemInfo Member(const QString& name, bool owner = false, bool admin = false)
{
    ParticipantItemInfo info;
    info.name = name;
    info.userId = 4294967297;
    info.isOwner = owner;
    info.isAdmin = admin;
    info.avatarPath = QStringLiteral(":/common_res/200_001c.png");
    return info;
}

// The dominant colour's channel order in a rectangle: counts pixels that are mostly red-orange
// (owner) or mostly green (administrator).
std::pair<int, int> OrangeAndGreen(const QImage& image, const QRect& rect)
{
    int orange = 0;
    int green = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // White counts as neither colour: its green of 255 is over the orange limit of 190,
            // and its red of 255 is over the green limit of 120. An empty badge place therefore
            // gives (0, 0).
            orange += c.red() > 200 && c.green() > 100 && c.green() < 190 && c.blue() < 90 ? 1 : 0;
            green += c.green() > 150 && c.red() < 120 && c.blue() < 130 ? 1 : 0;
        }
    }
    return {orange, green};
}

TEST(SessParticipantListDelegate, BadgesShortenTheNameAndAvatarsAreOptional)
{
    Rows rows;
    SessParticipantListDelegate delegate;
    const QString longName = QString(60, QLatin1Char('n'));
    // The badge covers x 215 to 228 and y 9 to 22, which is 196 pixels; the threshold of 20 leaves
    // room for antialiased edges and for the symbol inside.
    const QRect badge(240 - 25, 9, 14, 14);
    const QRect name(35, 5, 240 - 35, 20);

    // Both flags are set here on purpose: the owner badge must win and the administrator's must
    // not be drawn.
    const QImage owner = Paint(delegate, rows.Add(Member(longName, true, true)));
    const QImage admin = Paint(delegate, rows.Add(Member(longName, false, true)));
    const QImage plain = Paint(delegate, rows.Add(Member(longName)));
    EXPECT_GT(OrangeAndGreen(owner, badge).first, 20);
    EXPECT_EQ(OrangeAndGreen(owner, badge).second, 0) << "nobody shows both badges";
    EXPECT_GT(OrangeAndGreen(admin, badge).second, 20);
    EXPECT_EQ(OrangeAndGreen(plain, badge), std::make_pair(0, 0));
    // A badged name ends before the badge (35 + 177 = 212); a plain one runs on over its place.
    EXPECT_EQ(InkIn(owner, QRect(213, 0, 2, 32)), 0);
    EXPECT_GT(InkIn(plain, QRect(213, 5, 20, 20)), 0);

    ParticipantItemInfo faceless = Member(QStringLiteral("Carol"));
    faceless.avatarPath.clear();
    const QImage withAvatar = Paint(delegate, rows.Add(Member(QStringLiteral("Carol"))));
    const QImage without = Paint(delegate, rows.Add(faceless));
    EXPECT_GT(InkIn(withAvatar, QRect(10, 7, 18, 18)), 100);
    EXPECT_EQ(InkIn(without, QRect(10, 7, 18, 18)), 0);
    // The rectangle starts at x 35, right of the avatar, so the two copies are equal only if the
    // missing avatar doesn't shift the name to the left.
    EXPECT_EQ(withAvatar.copy(name), without.copy(name)) << "the name keeps its place";
}

TEST(SessParticipantListDelegate, HeadingIsElidedBeforeItsCountOrJoinedWithIt)
{
    Rows rows;
    SessParticipantListDelegate delegate;
    ParticipantItemInfo heading;
    heading.isGroup = true;
    heading.count = 12;
    heading.groupText = QStringLiteral("Acme <b>Holdings</b> International Trading Company Limited");
    const QModelIndex longIndex = rows.Add(heading);
    heading.groupText = QStringLiteral("Acme");
    heading.highlighted = true;
    const QModelIndex shortIndex = rows.Add(heading);

    QFont font = QApplication::font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int countWidth = metrics.horizontalAdvance(QStringLiteral("(12)"));
    // The 20 pixels are a margin of 10 on both sides. If the count is 20 wide, the text gets 200
    // pixels from x 10 to 210 and the count ends at 230.
    const int available = 240 - countWidth - 20;
    // Draws the expected heading with the same font, alignment and image format as the delegate's
    // result, so the comparison can be exact instead of counting ink.
    auto reference = [&](const QColor& colour, const std::vector<std::pair<QRect, QString>>& pieces) {
        QImage image = WhiteImage(kRow.size());
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(colour);
        for (const auto& piece : pieces) {
            painter.drawText(piece.first, Qt::AlignLeft | Qt::AlignVCenter, piece.second);
        }
        return image;
    };
    const QString longText = longIndex.data(kParticipantInfoRole).value<ParticipantItemInfo>().groupText;
    EXPECT_EQ(Paint(delegate, longIndex),
        reference(QColor(0x7f, 0x7f, 0x7f),
            {{QRect(10, 0, available, 32), metrics.elidedText(longText, Qt::ElideRight, available)},
                {QRect(available + 10, 0, countWidth, 32), QStringLiteral("(12)")}}));
    // A heading that fits is drawn as one string with its count right behind it, not in the two
    // pieces used above. The highlighted flag changes the grey to blue.
    EXPECT_EQ(Paint(delegate, shortIndex),
        reference(QColor(0x00, 0x66, 0xcc), {{QRect(10, 0, 240, 32), QStringLiteral("Acme(12)")}}));

    // The heading is the tooltip, shown as it stands.
    const QString tip = longIndex.data(Qt::ToolTipRole).toString();
    // Qt takes a tooltip with tags for rich text, so the angle brackets have to arrive as entities
    // or the user would see bold text instead of the written name.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;Holdings")));
    EXPECT_FALSE(shortIndex.data(Qt::ToolTipRole).toString().isEmpty());
    ParticipantItemInfo member = Member(QStringLiteral("Dan"));
    EXPECT_TRUE(rows.Add(member).data(Qt::ToolTipRole).isNull());
}

TEST(OrgUserSearchDelegate, CheckCircleFollowsRolesAndOnlyChangeableRowsToggle)
{
    Rows rows;
    OrgUserSearchDelegate delegate;
    const QImage strip(QStringLiteral(":/orgselectwnd/20000_016.png"));
    // The strip holds five sprites of 16 pixels, so the tops 0, 48 and 64 used below are sprites
    // 0, 3 and 4. A resource that fails to load has an empty size and stops the test here.
    ASSERT_EQ(strip.size(), QSize(16, 80));
    const QRect check(15, 8, 16, 16);
    // Unchecked rows look the same whether or not they can be changed; checked rows differ. The
    // order of the cases matters, as the toggle steps below use rows 0 and 3 again.
    const struct {
        bool checked;
        bool changeable;
        int spriteTop;
    } cases[] = {{false, true, 0}, {false, false, 0}, {true, true, 48}, {true, false, 64}};
    for (const auto& c : cases) {
        const QModelIndex index = rows.Add(Member(QStringLiteral("Erin")));
        rows.model.setData(index, c.checked, Qt::CheckStateRole);
        rows.model.setData(index, c.changeable, kParticipantChangeableRole);
        QImage expected = WhiteImage(QSize(16, 16));
        // The sprite is drawn on white first, because the painted row blends its transparent
        // pixels with the white image in the same way.
        QPainter(&expected).drawImage(0, 0, strip.copy(0, c.spriteTop, 16, 16));
        EXPECT_EQ(Paint(delegate, index).copy(check), expected) << c.checked << c.changeable;
    }

    QStyleOptionViewItem option;
    option.rect = kRow;
    auto release = [&](const QModelIndex& index) {
        // The point x 100 is far right of the circle, which covers 15 to 30, so a release
        // elsewhere in the row toggles it too.
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(100, 10), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        delegate.editorEvent(&event, &rows.model, option, index);
    };
    // Row 3 is the checked row that can't be changed, so the release must leave it checked. Row 0
    // began unchecked and changeable, and two releases take it to checked and back.
    const QModelIndex fixed = rows.model.index(3, 0);
    release(fixed);
    EXPECT_TRUE(fixed.data(Qt::CheckStateRole).toBool());
    const QModelIndex free = rows.model.index(0, 0);
    release(free);
    EXPECT_TRUE(free.data(Qt::CheckStateRole).toBool());
    release(free);
    EXPECT_FALSE(free.data(Qt::CheckStateRole).toBool());
}

TEST(OrgUserSelectedDelegate, RemoveButtonReactsOnlyInItsHotRectangle)
{
    Rows rows;
    OrgUserSelectedDelegate delegate;
    const QModelIndex index = rows.Add(Member(QStringLiteral("Frank")));
    QSignalSpy removed(&delegate, &OrgUserSelectedDelegate::removeSelectedItem);
    QStyleOptionViewItem option;
    option.rect = kRow;
    auto send = [&](QEvent::Type type, const QPoint& pos) {
        // A move is sent with no button held, which makes it a hover and not a drag.
        QMouseEvent event(type, pos, Qt::LeftButton, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        delegate.editorEvent(&event, &rows.model, option, index);
    };
    // The hot rectangle spans x 215 to 232 while the cross is drawn from 207 to 222, so the two
    // overlap only from 215 to 222.
    EXPECT_EQ(OrgUserSelectedDelegate::RemoveHotRect(kRow), QRect(215, 7, 18, 18));

    // The left part of the drawn cross (207 to 214) is outside the hot rectangle.
    send(QEvent::MouseMove, QPoint(209, 16));
    EXPECT_FALSE(index.data(Qt::CheckStateRole).toBool());
    send(QEvent::MouseButtonRelease, QPoint(209, 16));
    EXPECT_EQ(removed.count(), 0);

    send(QEvent::MouseMove, QPoint(220, 16));
    // For this delegate the check state records that the pointer is over the remove button; it
    // doesn't mean that the row is chosen.
    EXPECT_TRUE(index.data(Qt::CheckStateRole).toBool());
    const QRect cross(207, 8, 16, 16);
    const QImage strip(QStringLiteral(":/orgselectwnd/20000_001.png"));
    auto sprite = [&](int top) {
        QImage image = WhiteImage(QSize(16, 16));
        QPainter(&image).drawImage(0, 0, strip.copy(0, top, 16, 16));
        return image;
    };
    // The darker sprite needs both the stored check state and State_MouseOver. Without the latter
    // the row is drawn light even though the role is still true.
    EXPECT_EQ(Paint(delegate, index, QStyle::State_Enabled).copy(cross), sprite(0)) << "not hovered: light";
    QImage hovered = Paint(delegate, index, QStyle::State_Enabled | QStyle::State_MouseOver);
    QImage expectedHover(16, 16, QImage::Format_RGB32);
    expectedHover.fill(QColor(240, 240, 240));
    QPainter(&expectedHover).drawImage(0, 0, strip.copy(0, 16, 16, 16));
    EXPECT_EQ(hovered.copy(cross), expectedHover);

    // The point (230, 20) is right of the drawn cross but inside the hot rectangle, so it still
    // removes the row.
    send(QEvent::MouseButtonRelease, QPoint(230, 20));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<QModelIndex>(), index);
}

TEST(CParticipantListView, MenuSignalOnlyOverRows)
{
    Rows rows;
    rows.view.resize(200, 300);
    rows.Add(Member(QStringLiteral("Gina")));
    rows.Add(Member(QStringLiteral("Hugo")));
    rows.view.show();
    QSignalSpy menu(&rows.view, &CParticipantListView::onMenuClicked);
    // The row's place comes from the view's own layout, so the test doesn't depend on a row
    // height.
    const QRect second = rows.view.visualRect(rows.model.index(1, 0));
    emit rows.view.customContextMenuRequested(second.center());
    // In a view 300 pixels high, y 280 is below the two rows. No index lies there, so the signal
    // count stays at one.
    emit rows.view.customContextMenuRequested(QPoint(20, 280));
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).value<QModelIndex>().row(), 1);

    rows.view.InsertItem(Member(QStringLiteral("Ivy")), 0);
    EXPECT_EQ(rows.view.RowCount(), 3);
    EXPECT_EQ(rows.model.index(0, 0).data(kParticipantInfoRole).value<ParticipantItemInfo>().name, QStringLiteral("Ivy"));
    rows.view.Clear();
    EXPECT_EQ(rows.view.RowCount(), 0);
}

TEST(CParticipantListView, ManyRowsGoInAsOneInsertionAfterTheRowsThere)
{
    Rows rows;
    rows.Add(HeadingParticipantRow(QStringLiteral("Acme"), 2, false));
    // The spy starts after the heading was added, so that row's insertion isn't counted.
    QSignalSpy inserted(&rows.model, &QAbstractItemModel::rowsInserted);
    // The last argument is the role: 2 makes Jo the owner and 1 makes Kim an administrator, as the
    // checks below show.
    rows.view.AddItems({MemberParticipantRow(QString(), QStringLiteral("Jo"), 4294967301, 2),
                        MemberParticipantRow(QString(), QStringLiteral("Kim"), 4294967302, 1),
                        HeadingParticipantRow(QStringLiteral("Globex"), 0, true)});
    ASSERT_EQ(inserted.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row. With the heading at row 0,
    // three new rows must be reported as 1 to 3.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 3);
    const auto row = [&rows](int i) {
        return rows.model.index(i, 0).data(kParticipantInfoRole).value<ParticipantItemInfo>();
    };
    EXPECT_TRUE(row(1).isOwner && !row(1).isAdmin);
    EXPECT_TRUE(row(2).isAdmin && !row(2).isOwner);
    EXPECT_EQ(row(2).userId, 4294967302);
    EXPECT_TRUE(row(3).isGroup && row(3).highlighted);
    EXPECT_EQ(ShownToolTip(rows.model.index(3, 0).data(Qt::ToolTipRole).toString()), QStringLiteral("Globex"));
    // An empty list has no valid first and last row to report, so it must not cause an insertion
    // signal at all.
    rows.view.AddItems({});
    EXPECT_EQ(inserted.count(), 1);
}

} // namespace
