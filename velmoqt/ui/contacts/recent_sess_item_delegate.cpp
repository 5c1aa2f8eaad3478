/*
 * Paints one row of the recent-session list from the roles of its model index. PartRect is the
 * single source of the layout, and BadgeRect picks the unread mark's place from it, so the text
 * line and the badge agree on where one ends and the other begins. paint() fills the background,
 * then draws the avatar, the texts and the badge in that order, later parts lying over earlier
 * ones. The steps hand nothing to each other: each reads its roles from the index and works out
 * its rectangles from the row.
 */
#include "recent_sess_item_delegate.h"

#include "ui/shared/avatar_loader.h"
#include "client_utils/gui/image_helpers.h"
#include "client_utils/user_texts.h"
#include "ui/shared/list_row_paint.h"
#include "recent_sess_roles.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

using namespace RecentSessRole;
using ListRowPaint::PixelFont;

namespace {

const char* const kMutedIcon = ":/sessionattribute/17000_038.png";

// Types 0 and 10 are the ones drawn with a presence state; other types can carry the session badge
// instead.
bool IsSingle(int sessType)
{
    return sessType == 0 || sessType == 10;
}

} // namespace

// Places every part relative to the row. For a row at (0,0), 300 wide and 60 high, the avatar
// covers 10 to 49 both ways, the title starts at x 59, y 10 and is 170 wide, and the summary
// starts at y 31. QRect::right() and bottom() give the last pixel inside, so "+ 10" leaves a gap
// of 9 pixels.
QRect CRecentSessItemDelegate::PartRect(int part, const QRect& row)
{
    QRect avatar(0, 0, 40, 40);
    avatar.moveCenter(QRect(row.x() + 10, row.y(), 40, row.height()).center());
    // The 130 pixels taken off the row's width cover the avatar on the left and leave room for the
    // time on the right.
    const QRect title(avatar.right() + 10, avatar.top(), row.width() - 130, avatar.height() / 2);
    const QRect summary(avatar.right() + 10, title.bottom() + 2, row.width() - 35, avatar.height() / 2);
    switch (part) {
    case AvatarPart:
        return avatar;
    case TitlePart:
        return title;
    case MuteIconPart:
        return QRect(summary.left(), summary.top() + (summary.height() - 12) / 2, 12, 12);
    case SummaryPart:
        return summary;
    case AvatarBadgePart:
        // Overlaps the avatar's lower right corner and sticks out past it by 4 pixels: with the
        // avatar ending at 49, the badge covers 39 to 53.
        return QRect(avatar.right() - 10, avatar.bottom() - 10, 15, 15);
    case MutedDotPart:
        return QRect(row.right() - 16, summary.top() + (summary.height() - 8) / 2, 8, 8);
    case Badge1Part:
        // The one- and two-digit badges share their right edge and grow to the left: in a row
        // ending at x 299 they cover 274 to 291 and 269 to 291.
        return QRect(row.right() - 25, summary.top() + 1, 18, 16);
    case Badge2Part:
        return QRect(row.right() - 30, summary.top() + 1, 23, 16);
    case Badge3Part:
        return QRect(row.right() - 40, summary.top() + 1, 30, 16);
    default:
        return row;
    }
}

// An empty rectangle means there is nothing to draw, which callers test with isEmpty(). Muting
// wins over the count: 150 unread in a muted session is still the small dot. Otherwise 9 gives the
// 18 pixel badge, 10 and 99 the 23 pixel one, and 100 the 30 pixel one.
QRect CRecentSessItemDelegate::BadgeRect(const QRect& row, int unreadCount, bool muted)
{
    if (unreadCount <= 0) {
        return QRect();
    }
    if (muted) {
        return PartRect(MutedDotPart, row);
    }
    if (unreadCount <= 9) {
        return PartRect(Badge1Part, row);
    }
    return PartRect(unreadCount <= 99 ? Badge2Part : Badge3Part, row);
}

// The limit must match the one in BadgeRect: 99 is written out, while 100 becomes "99+" and gets
// the widest badge.
QString CRecentSessItemDelegate::BadgeText(int unreadCount)
{
    return unreadCount > 99 ? QStringLiteral("99+") : QString::number(unreadCount);
}

// The height is fixed whatever the content; the width is left to the base class.
QSize CRecentSessItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kRowHeight);
    return size;
}

// Each step that changes the pen, font or brush sits between save() and restore(), so nothing
// leaks into the next step or the next row. _paintAvatar draws pixmaps and sets no painter state,
// so it goes without.
void CRecentSessItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    if (!index.isValid()) {
        return;
    }
    const QRect& row = option.rect;
    painter->save();
    painter->setPen(Qt::NoPen);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // One background at most: selection beats hover, and hover beats the pinned tint. An ordinary
    // row is not filled here.
    if (selected) {
        painter->fillRect(row, QColor(QStringLiteral("#CFD0D1")));
    } else if (hovered) {
        painter->fillRect(row, QColor(QStringLiteral("#D9DADB")));
    } else if (index.data(StickyRole).toInt() != 0) {
        painter->fillRect(row, QColor(QStringLiteral("#DCDDDE")));
    }
    painter->restore();

    _paintAvatar(painter, row, index);
    painter->save();
    _paintTexts(painter, row, index);
    painter->restore();
    painter->save();
    _paintBadge(painter, row, index);
    painter->restore();
}

// The small badge in the corner has two uses: the session badge for types other than 0 and 10, the
// presence badge for those two. An avatar that is missing or fails to load is left out, and the
// badge is still drawn.
void CRecentSessItemDelegate::_paintAvatar(QPainter* painter, const QRect& row, const QModelIndex& index) const
{
    const QRect avatarRect = PartRect(AvatarPart, row);
    const QRect badgeRect = PartRect(AvatarBadgePart, row);
    const QString avatarPath = index.data(AvatarRole).toString();
    const QPixmap avatar = avatarPath.isEmpty() ? QPixmap() : AvatarLoader::GetRoundPixmap(avatarPath, avatarRect.width());
    if (!IsSingle(index.data(SessTypeRole).toInt())) {
        if (!avatar.isNull()) {
            painter->drawPixmap(avatarRect, avatar);
        }
        if (index.data(SessBadgeRole).toBool()) {
            painter->drawPixmap(badgeRect, QPixmap(ClientUtils::GetSessBadgeIconPath()));
        }
        return;
    }
    const int state = index.data(UserStateRole).toInt();
    if (!avatar.isNull()) {
        // State 0 is shown by a darkened avatar. A row without the role also reads as 0 and looks
        // the same.
        painter->drawPixmap(avatarRect, state != 0 ? avatar : ListRowPaint::DarkCopy(avatar));
    }
    const QString badge = ListRowPaint::StateBadgePath(state);
    if (!badge.isEmpty()) {
        painter->drawPixmap(badgeRect, QPixmap(badge));
    }
}

// Draws the second line's prefix or mute icon first, then the title with its group tag, the time,
// and the rest of the second line last. The text of that line is prepared early because its left
// edge depends on the prefix or icon before it.
void CRecentSessItemDelegate::_paintTexts(QPainter* painter, const QRect& row, const QModelIndex& index) const
{
    const QRect avatar = PartRect(AvatarPart, row);
    const QRect titleRect = PartRect(TitlePart, row);
    QRect summary = PartRect(SummaryPart, row);
    const bool muted = index.data(NoDisturbRole).toBool();
    const QRect badge = BadgeRect(row, index.data(UnreadCountRole).toInt(), muted);
    const QFont titleFont = PixelFont(14);
    const QFont lineFont = PixelFont(12);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics lineMetrics(lineFont);
    const QString title = ListRowPaint::ElideRight(titleMetrics, index.data(TitleRole).toString(), titleRect.width());

    // The second line: a red prefix for a mention, an announcement or a draft, else the mute
    // notice, else the last message.
    const bool atMe = index.data(AtMeRole).toBool();
    const bool announce = index.data(UncheckedAnnoceRole).toBool();
    const bool draft = index.data(DraftRole).toBool();
    QString prefix;
    // A mention or announcement hides the draft mark, and any of the three hides the mute notice.
    // The muted dot is still drawn if there are unread messages.
    if (atMe || announce) {
        prefix = tr("[You're mentioned]");
    } else if (draft) {
        prefix = tr("[Draft]");
    }
    // The line ends a gap before the unread badge or muted dot, never under it.
    const int lineEnd = (badge.isEmpty() ? row.right() - 10 : badge.left() - 6);
    // Sets rect to the space between left and lineEnd and returns the text shortened to fit it. In
    // a very narrow row the width stops at 0 instead of going negative.
    const auto lineFrom = [&](int left, const QString& text, QRect& rect) {
        rect = QRect(left, summary.top(), qMax(0, lineEnd - left), summary.height());
        return ListRowPaint::ElideRight(lineMetrics, text, rect.width());
    };
    QString line;
    QRect lineRect = summary;
    if (!prefix.isEmpty()) {
        const int prefixWidth = lineMetrics.boundingRect(prefix + QLatin1Char(' ')).width() + 1;
        const QString shownPrefix = ListRowPaint::ElideRight(lineMetrics, prefix, lineEnd - avatar.right() - 10);
        painter->setFont(lineFont);
        painter->setPen(QColor(QStringLiteral("#ff3636")));
        ListRowPaint::DrawLine(painter, QRect(avatar.right() + 10, titleRect.bottom(), prefixWidth, 20),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownPrefix);
        // A pending announcement replaces the last message with a fixed text, even when there is
        // also a mention.
        const QString rest = announce ? tr("Announcement is pending confirmation")
                                               : index.data(LastMsgRole).toString();
        line = lineFrom(avatar.right() + prefixWidth + 10, rest, lineRect);
        // lineFrom used the summary's top, which is 2 pixels below the title's bottom. The rest
        // takes the prefix's top and height so that both sit on one level.
        lineRect.moveTop(titleRect.bottom());
        lineRect.setHeight(20);
    } else if (muted) {
        const QRect icon = PartRect(MuteIconPart, row);
        painter->drawPixmap(icon, QPixmap(QString::fromLatin1(kMutedIcon)));
        // The notice starts 5 pixels after the 12 pixel icon: at x 76 when the summary begins at
        // 59.
        line = lineFrom(summary.left() + icon.width() + 5, tr("'Mute Notificaitons' enabled"), lineRect);
    } else {
        line = lineFrom(summary.left(), index.data(LastMsgRole).toString(), lineRect);
    }

    painter->setFont(titleFont);
    painter->setPen(Qt::black);
    ListRowPaint::DrawLine(painter, titleRect, Qt::AlignLeft, title);

    const bool rca = index.data(RcaRole).toBool();
    const int groupType = index.data(GroupTypeRole).toInt();
    if (groupType > 0 || rca) {
        // Measures the title as shortened, not the full one, so the tag follows what is really
        // drawn.
        const int titleWidth = titleMetrics.boundingRect(title).width();
        painter->save();
        ListRowPaint::PaintGroupTag(painter, QPoint(titleRect.left() + titleWidth + 5, titleRect.top() + 3),
                                    ListRowPaint::GroupTagText("CRecentSessItemDelegate", rca, groupType));
        painter->restore();
    }

    const QString time = index.data(TimeTextRole).toString();
    const int timeWidth = lineMetrics.horizontalAdvance(time);
    painter->setFont(lineFont);
    painter->setPen(QColor(QStringLiteral("#8C8C8C")));
    // The rectangle is the text's own width: drawn from its left edge, where right alignment
    // puts it, without measuring the text again.
    ListRowPaint::DrawLine(painter, QRect(row.right() - (timeWidth + kOverlayBarWidth), avatar.top(), timeWidth, 20),
                           Qt::AlignLeft | Qt::AlignVCenter, time);
    // Relies on the small font and grey pen set for the time just above.
    ListRowPaint::DrawLine(painter, lineRect, Qt::AlignLeft | Qt::AlignVCenter, line);
}

// Draws nothing when BadgeRect is empty. The brush, font and smoothing set here are undone by the
// restore() in paint().
void CRecentSessItemDelegate::_paintBadge(QPainter* painter, const QRect& row, const QModelIndex& index) const
{
    const int unread = index.data(UnreadCountRole).toInt();
    const bool muted = index.data(NoDisturbRole).toBool();
    const QRect badge = BadgeRect(row, unread, muted);
    if (badge.isEmpty()) {
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::red);
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    // Half the height as radius gives round ends: a badge 16 high becomes a pill, and the 8 by 8
    // muted dot a full circle.
    const qreal radius = badge.height() / 2.0;
    painter->drawRoundedRect(badge, radius, radius);
    if (!muted) {
        // The shape was drawn without a pen; text needs one, or it would not appear. A muted dot
        // carries no number.
        painter->setPen(Qt::white);
        painter->drawText(badge, Qt::AlignCenter, BadgeText(unread));
    }
}
