#pragma once

// How the session model reads the server's notice pushes: the data types it handles, the
// contents of the no-disturb, read-elsewhere, announcement-confirmation and configuration
// notices, and which action a changed configuration key asks for. Pure functions; any thread.
// Malformed content reads as empty values, never as an error.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace notice_rules {

// Notice data types; every other type belongs to another model.
inline constexpr int32_t kNoticeEventList = 4; // server events are waiting
inline constexpr int32_t kNoticeReceipt = 5; // a read receipt (also the presence model's online notice)
inline constexpr int32_t kNoticeNoDisturb = 6; // no-disturb changed on another device
inline constexpr int32_t kNoticeCommonCfg = 9; // a common-configuration entry changed
inline constexpr int32_t kNoticeSpecialRead = 10; // broadcast or system messages read on another device
inline constexpr int32_t kNoticeAnnounceCheck = 21; // an announcement's confirmation state changed

// Server event types of the event list.
inline constexpr int32_t kEventRecall = 11;
inline constexpr int32_t kEventGroupRemoved = 13;
inline constexpr int32_t kEventGroupDissolved = 14;
inline constexpr int32_t kEventMeetingCall = 16;

// Type 6: Base64 of {"sessionId", "on"}. False unless both are there.
struct NoDisturbChange {
    QString sessionId;
    bool on = false;
};
[[nodiscard]] bool ParseNoDisturbNotice(const QByteArray& content, NoDisturbChange& out);

// Type 10: {"content": text of {"sessionid", "msgid": [ids]}}; the ids in their order, as 64-bit
// integers (global message ids pass 2^31).
struct SpecialRead {
    QString sessionId;
    std::vector<qint64> msgIds;
};
[[nodiscard]] SpecialRead ParseSpecialReadNotice(const QByteArray& content);

// Type 21: {"type", "sessionId"}. True for types 1 and 2, which clear the session's
// unconfirmed-announcement marker.
[[nodiscard]] bool ParseAnnounceCheckNotice(const QByteArray& content, QString& sessionId);

// Type 9: {"key", "version"}. False only when the text is no JSON; a missing key leaves it empty
// and a missing version leaves it 0.
struct CommonCfgEvent {
    QString key;
    qint64 version = 0;
};
[[nodiscard]] bool ParseCommonCfgEvent(const QString& text, CommonCfgEvent& out);

enum class CfgAction {
    NotFound,
    RemoteAssistance,
    Announcement,
    AnnouncementModifiers,
    StickySessions,
    SensitiveWords,
    CustomMenu,
    Mute,
};

struct CfgMatch {
    CfgAction action = CfgAction::NotFound;
    QString sessionId; // announcements and mute: the key's second ":" field
    QString menuType; // custom menus: the menu kind the key names
};

// The action of a changed key: the first rule of the fixed order that the key meets, tested
// case-sensitively; the pinned sessions only for a key that begins with stickyKey.
[[nodiscard]] CfgMatch MatchCommonCfgKey(const QString& key, const QString& stickyKey);

} // namespace notice_rules
