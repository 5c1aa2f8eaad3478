#pragma once

// Item-data roles of the recent-session list, shared by its model, its row painter and the
// controllers that write single fields of a row.

#include <Qt>

namespace RecentSessRole {
enum : int {
    SessIdRole = Qt::UserRole + 1, // 257
    SessTypeRole,                  // 258
    ReservedRole,                  // 259
    UserStateRole,                 // 260
    StickyRole,                    // 261, an int 0 or 1
    NoDisturbRole,                 // 262
    AvatarRole,                    // 263
    TitleRole,                     // 264
    TimeTextRole,                  // 265
    LastMsgRole,                   // 266
    UnreadCountRole,               // 267
    GroupTypeRole,                 // 268
    AtMeRole,                      // 269
    DraftRole,                     // 270
    SessBadgeRole,                 // 271
    RcaRole,                       // 272
    UncheckedAnnoceRole,           // 273
};
} // namespace RecentSessRole
