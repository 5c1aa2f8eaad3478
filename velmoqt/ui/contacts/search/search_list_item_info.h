#pragma once

// One row of a search result list (the quick search, the pickers' search pages), its kinds and
// roles, and the one way to make a highlighted row text. Any thread (plain values).

#include <QString>
#include <Qt>

#include <cstdint>

class QFontMetrics;

// Row kinds; the value stands in SearchListItemInfo::type.
enum class SearchItemType : int32_t {
    Title = 1,
    User = 2,
    Session = 3,
    SelectUser = 4,
    SelectSession = 5,
    EntApp = 6,
    MoreUser = 7,
    MoreSession = 8,
    MoreEntApp = 9,
    AdvancedSearch = 22,
};

namespace SearchListRole {
enum : int {
    GidRole = Qt::UserRole + 1,     // 257, int64
    StateRole,                      // 258, int64
    ItemIdRole,                     // 259
    ReservedIntRole,                // 260
    AvatarRole,                     // 261
    TextRole,                       // 262
    ReservedText1Role,              // 263
    ReservedText2Role,              // 264
    TypeRole,                       // 265
    ReservedIdRole,                 // 266, int64
    MoreIconRole,                   // 267
    ReservedText3Role,              // 268
    CollapsedRole = Qt::UserRole + 14, // 270
    DetailRole,                     // 271
    CountRole,                      // 272
    ContainTextRole,                // 273
    IsGroupRole,                    // 274
    CheckedRole,                    // 275
};
} // namespace SearchListRole

struct SearchListItemInfo {
    qint64 gid = 0;
    QString detail;
    int32_t state = 0;
    QString itemId;
    int32_t reservedInt = 0;
    QString avatar;
    QString text; // rich text: an escaped name with at most one <mark>...</mark>
    QString reservedText1;
    int32_t count = 0;
    QString containText;
    QString reservedText2;
    int32_t type = 0;
    qint64 reservedId = 0;
    bool isGroup = false;
    QString moreIcon;
    QString reservedText3;
    bool isCollapsed = true;
    bool isChecked = false;
};

struct SearchHotUserInfo;
struct SearchShowSessionInfo;

namespace SearchRowText {

// The row text of a plain name: HTML-escaped, with "<mark>" and "</mark>" around the matched
// characters [start, start + length) of the name. Markup in a name shows as text. A match outside
// the name is cut to it; an empty one gives no tags.
QString Make(const QString& plainName, int start, int length);
// A row text made by Make back to its plain name.
QString Plain(const QString& rowText);
// A session title elided at the right to width: the mark stays when the cut comes after its
// start, running to the end (ellipsis included) when the cut falls inside it, and goes when the
// cut comes before it.
QString ElideMarked(const QString& rowText, const QFontMetrics& metrics, int width);
// A hit's row text with the search's own match marked (pinyin and initials matches too), as the
// main search and the forward picker show it; a member match marks nothing in a session title.
QString MarkedUserName(const QString& name, const SearchHotUserInfo& hit);
QString MarkedSessTitle(const SearchShowSessionInfo& hit);

} // namespace SearchRowText
