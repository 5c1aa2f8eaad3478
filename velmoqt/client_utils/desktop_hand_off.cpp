/*
 * Decides whether an address may leave for the browser, and passes it on if so. JudgeHandOff runs
 * its checks in a fixed order and the first that fails names the verdict; HandToDesktop logs a
 * refusal, or calls the desktop and reports whether it took the address. The judging itself opens
 * nothing.
 */
#include "desktop_hand_off.h"

#include "url_token.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QDesktopServices>

#include <algorithm>

namespace ClientUtils {
namespace {

// Controls and the marks that turn the direction of text (U+202E shows "gnp.exe" as "exe.png").
bool IsHiding(QChar c)
{
    // All these marks lie below U+10000, so testing single UTF-16 units misses none of them.
    const ushort u = c.unicode();
    return c.category() == QChar::Other_Control || u == 0x061C || u == 0x200E || u == 0x200F
        || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// What a browser shows of the address: its text with the percent-encoding undone once.
bool HidesItsText(const QUrl& url)
{
    // "%E2%80%AE" decodes to U+202E and is caught. "%25E2%80%AE" does not, as one decoding leaves
    // "%E2" as plain text there.
    const QString shown = QUrl::fromPercentEncoding(url.toString(QUrl::FullyEncoded).toUtf8());
    return std::any_of(shown.cbegin(), shown.cend(), IsHiding);
}

} // namespace

HandOff JudgeHandOff(const QUrl& url)
{
    // Tested first, since an empty address has no scheme either and would otherwise be reported as
    // NotWeb.
    if (url.isEmpty() || url.toString().trimmed().isEmpty()) {
        return HandOff::Empty;
    }
    const QString scheme = url.scheme().toLower();
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
    if (!url.isValid() || !web) {
        return HandOff::NotWeb;
    }
    if (url.toString(QUrl::FullyEncoded).size() > kMaxHandOffLength) {
        return HandOff::TooLong;
    }
    // In "a@b" the host is b, though a reader may take a for it.
    if (!url.userInfo().isEmpty() || HidesItsText(url)) {
        return HandOff::Misleading;
    }
    if (!TokenMayGoTo(url)) {
        return HandOff::TokenElsewhere;
    }
    return HandOff::Opened;
}

HandOff HandToDesktop(const QUrl& url, const std::function<bool(const QUrl&)>& desktop)
{
    const HandOff verdict = JudgeHandOff(url);
    // Addresses carry tokens in their queries: the log gets the scheme and host only.
    const QString shown = url.scheme() + QStringLiteral(":") + url.host();
    // Opened means only "may go" at this point. NotOpened is listed to complete the enum:
    // JudgeHandOff does not return it.
    switch (verdict) {
    case HandOff::Opened:
        break;
    case HandOff::Empty:
        ZLOG_WARNING << "nothing handed to the desktop: the address is empty";
        return verdict;
    case HandOff::NotWeb:
        ZLOG_WARNING << "not handed to the desktop, not a web address: " << url.scheme().left(40);
        return verdict;
    case HandOff::TokenElsewhere:
        ZLOG_WARNING << "not handed to the desktop, it holds a token of another origin: " << shown;
        return verdict;
    case HandOff::Misleading:
        ZLOG_WARNING << "not handed to the desktop, its address hides where it leads: " << shown;
        return verdict;
    case HandOff::TooLong:
        ZLOG_WARNING << "not handed to the desktop, its address is too long: " << shown;
        return verdict;
    case HandOff::NotOpened:
        return verdict;
    }
    const bool opened = desktop ? desktop(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        ZLOG_ERROR << "the desktop could not open " << shown;
        return HandOff::NotOpened;
    }
    return HandOff::Opened;
}

} // namespace ClientUtils
