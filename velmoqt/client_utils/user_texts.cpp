/*
 * Turns state numbers, session types and names into the texts and icon paths shown for them. The
 * state functions are plain switches over the same numbers, so a new state has to be entered in
 * each of them. Names pass through CleanOutsideText before they are put together, and the
 * direction-control test serves both the stripping and the visibility check. The only state kept
 * is the two brand name lists, each filled once and then only read.
 */
#include "user_texts.h"

#include "file_text_helpers.h"
#include "outside_text.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace ClientUtils {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

QString StatusIcon(const char* file)
{
    return QStringLiteral(":/common_res/status/") + QLatin1String(file);
}

bool IsGroupType(int sessionType)
{
    return sessionType == 1 || sessionType == 11;
}

// Filled once, at the first call, under a lock: callers are on the main thread, but the lock
// keeps a stray worker from seeing a half-filled list.
QString BrandEntry(QStringList& list, std::once_flag& once, const char* const (&keys)[3], int variant)
{
    // Callers that arrive during the filling wait here until all three entries are in; later reads
    // need no lock because the list no longer changes.
    std::call_once(once, [&] {
        for (const char* key : keys) {
            list.append(TranslateBrand(key));
        }
    });
    return variant >= 0 && variant < list.size() ? list.at(variant) : QString();
}

} // namespace

QString GetStateText(int state)
{
    switch (state) {
    case 0:
        return Tr("Offline");
    case 1:
        return Tr("Online");
    case 2:
        return Tr("Web Online");
    case 3:
        return Tr("VEZ Online");
    case 4:
    case 5:
        return Tr("Mobile Online");
    case 7:
    case 8:
    case 10:
        return Tr("Leave");
    case 9:
        return Tr("Mac Online");
    // State 6, negative values and those above 10 end here.
    default:
        return QString();
    }
}

QString GetStateIconPath(bool highlighted, int state)
{
    switch (state) {
    case 0:
        // Offline has a single picture, so highlighted makes no difference.
        return StatusIcon("10000_009.png");
    case 1:
        return StatusIcon(highlighted ? "10000_006.png" : "10000_005.png");
    case 2:
        return StatusIcon(highlighted ? "10000_015.png" : "10000_014.png");
    case 3:
        return StatusIcon(highlighted ? "10000_017.png" : "10000_016.png");
    case 4:
    case 5:
        return StatusIcon(highlighted ? "10000_011.png" : "10000_010.png");
    case 7:
    case 8:
    case 10:
        return StatusIcon(highlighted ? "10000_008.png" : "10000_007.png");
    case 9:
        return StatusIcon(highlighted ? "10000_013.png" : "10000_012.png");
    default:
        return StatusIcon("10000_005.png");
    }
}

QString GetStateBadgeIconPath(int state, bool showOnline)
{
    switch (state) {
    case 1:
        return showOnline ? StatusIcon("10000_020.png") : QString();
    case 2:
        return StatusIcon("10000_025.png");
    case 3:
        return StatusIcon("10000_026.png");
    case 4:
    case 5:
        return StatusIcon("10000_023.png");
    case 7:
    case 8:
    case 10:
        return StatusIcon("10000_021.png");
    case 9:
        return StatusIcon("10000_033.png");
    case 0:
        return StatusIcon("10000_022.png");
    default:
        // 6 and unknown states (-1) have no badge picture: not the offline one.
        return QString();
    }
}

bool HasStateBadge(int state)
{
    // Goes by the number alone and does not ask whether GetStateBadgeIconPath has a picture: state
    // 0 has one there, yet gives false here.
    return state != 0 && state != 1;
}

QString GetSessBadgeIconPath()
{
    return StatusIcon("10000_038.png");
}

bool IsBidiControl(QChar c)
{
    const ushort u = c.unicode();
    // All these characters lie in the basic plane, so looking at one UTF-16 unit at a time is
    // enough.
    return u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

QString StripBidiControls(const QString& text)
{
    // The usual text has no controls and is returned as it is, sharing its data instead of being
    // rebuilt.
    if (std::none_of(text.begin(), text.end(), IsBidiControl)) {
        return text;
    }
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        if (!IsBidiControl(c)) {
            plain.append(c);
        }
    }
    return plain;
}

bool HasVisibleText(const QString& text)
{
    // An empty text gives false, as any_of finds nothing in it. Halves of a surrogate pair match
    // none of the tests, so an emoji counts as visible.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const ushort u = c.unicode();
        const bool invisible = c.isSpace() || IsBidiControl(c) || (u >= 0x200b && u <= 0x200d) || u == 0x2060 ||
                               u == 0xfeff;
        return !invisible;
    });
}

QString FormatUserName(int nameMode, const QString& account, const QString& chsName)
{
    // Without this early return modes 0 and 1 would show " ()" for a user with neither name.
    if (account.isEmpty() && chsName.isEmpty()) {
        return QString();
    }
    // The account is held as sent (it identifies); it is shown cleaned like every outside text.
    const QString plainAccount = CleanOutsideText(account);
    const QString name = chsName.isEmpty() ? plainAccount : CleanOutsideText(chsName);
    switch (nameMode) {
    case 0:
        // Both values go into one arg() call, which replaces the markers in a single pass: a name
        // "A%2" with account "bob" gives "A%2 (bob)". With chained calls the account would land
        // inside the name.
        return QStringLiteral("%1 (%2)").arg(name, plainAccount);
    case 1:
        return QStringLiteral("%1 (%2)").arg(plainAccount, name);
    case 2:
        return name;
    default:
        return plainAccount;
    }
}

QString GetReceiptStateText(int sessionType, int unreadCount)
{
    // Only a group text carries the number: 3 gives "3 unread" for types 1 and 11, plain "Unread"
    // for the others.
    if (unreadCount == 0) {
        return IsGroupType(sessionType) ? Tr("All members have read") : Tr("Read");
    }
    return IsGroupType(sessionType) ? Tr("%1 unread").arg(unreadCount) : Tr("Unread");
}

QString GetBrandName(int variant)
{
    // The list and its flag form a pair of this function's own; sharing the flag with
    // GetBrandImName would leave one of the two lists empty.
    static QStringList list;
    static std::once_flag once;
    static const char* const kKeys[3] = {"Velmo", "VelmoEnOnly", "VelmoZhOnly"};
    return BrandEntry(list, once, kKeys, variant);
}

QString GetBrandImName(int variant)
{
    static QStringList list;
    static std::once_flag once;
    static const char* const kKeys[3] = {"VelmoIM", "VelmoIMEnOnly", "VelmoIMZhOnly"};
    return BrandEntry(list, once, kKeys, variant);
}

} // namespace ClientUtils
