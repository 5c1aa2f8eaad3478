#pragma once

// Small texts and icons shown for users and sessions: presence, display names, receipt labels
// and the product's name. Texts are translated in the context "QObject", product names in
// "Brand". Any thread; the brand names are usually asked for on the main thread.

#include <QString>

namespace ClientUtils {

// "Online", "Leave", ...; empty for states without a text.
QString GetStateText(int state);
// ":/common_res/status/..." presence icon, highlighted or not.
QString GetStateIconPath(bool highlighted, int state);
// The badge shown on avatars; empty for online when showOnline is false.
QString GetStateBadgeIconPath(int state, bool showOnline);
// True for every state but offline (0) and online (1).
bool HasStateBadge(int state);
QString GetSessBadgeIconPath();

// The text without the characters that steer the direction of what follows them (embeddings,
// overrides, isolates and the direction marks): a name or file name written by someone else must
// not turn the surrounding text around, nor hide a file's real extension.
[[nodiscard]] bool IsBidiControl(QChar c);
[[nodiscard]] QString StripBidiControls(const QString& text);
// Whether the text shows anything: white space, the direction controls above, zero-width spaces
// and joiners and the byte-order mark show nothing, so a text of only those is an empty one.
[[nodiscard]] bool HasVisibleText(const QString& text);

// Mode 0 "name (account)", 1 "account (name)", 2 the name, others the account; the name falls
// back to the account when empty; both are shown as outside text is (outside_text.h).
QString FormatUserName(int nameMode, const QString& account, const QString& chsName);

// "All members have read", "Read", "3 unread" or "Unread".
QString GetReceiptStateText(int sessionType, int unreadCount);

// Variant 0 both languages, 1 English only, 2 Chinese only; fixed at the first call.
QString GetBrandName(int variant);
QString GetBrandImName(int variant);

} // namespace ClientUtils
