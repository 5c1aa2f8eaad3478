#pragma once

// The row painter of the recent-session list: background, round avatar with its presence or
// session badge, title with its group tag, time, the second line with its prefix, and the
// unread badge. Reads only the model's roles. Main thread.

#include <QRect>
#include <QStyledItemDelegate>

class CRecentSessItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The overlay scroll bar's width; the time column keeps clear of it.
    static constexpr int kOverlayBarWidth = 8;
    static constexpr int kRowHeight = 64;

    enum Part {
        AvatarPart = 0,
        TitlePart = 1,
        MuteIconPart = 2,
        SummaryPart = 3,
        AvatarBadgePart = 5,
        MutedDotPart = 6,
        Badge1Part = 7,
        Badge2Part = 8,
        Badge3Part = 9,
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The rectangle of a part of the row rect; any other part gives the row itself.
    [[nodiscard]] static QRect PartRect(int part, const QRect& row);
    // Where the unread badge goes: empty without unread messages, the dot when muted.
    [[nodiscard]] static QRect BadgeRect(const QRect& row, int unreadCount, bool muted);
    // The badge's text: the count up to 99, then "99+".
    [[nodiscard]] static QString BadgeText(int unreadCount);

private:
    void _paintAvatar(QPainter* painter, const QRect& row, const QModelIndex& index) const;
    void _paintTexts(QPainter* painter, const QRect& row, const QModelIndex& index) const;
    void _paintBadge(QPainter* painter, const QRect& row, const QModelIndex& index) const;
};
