#pragma once

// The one way an address leaves the client for the desktop's browser: app tiles, links in messages,
// cards and pages, notices, menus and pop-up windows all come here. Only web addresses (http, https,
// with a host) go, none that names someone before its host ("user:pass@", a host written as user
// info) or hides its text behind control or direction characters, none longer than a browser is
// sure to be handed; a token the address holds must belong to its origin and stand alone in it
// (TokenMayGoTo). Names of other scripts go in their encoded (punycode) form. Local files
// and folders the user asked for are another job (OpenDesktopServicesUrl). ClientUtils::OpenOutside
// (client_utils/gui) adds the tip that tells the user. Main thread.

#include <QUrl>

#include <functional>

namespace ClientUtils {

enum class HandOff {
    Opened,         // handed to the desktop, which took it
    Empty,          // no address
    NotWeb,         // not a web address (javascript:, file:, data:, mailto:, unknown schemes)
    TokenElsewhere, // it holds a token of another origin, or one the origin's server could hand on
    Misleading,     // user info before the host, or control or direction characters in it
    TooLong,        // longer than kMaxHandOffLength
    NotOpened,      // the desktop could not open it (no browser)
};

// The longest address handed over, as written (percent-encoded): a program's command line holds
// far more, and no page needs more.
inline constexpr int kMaxHandOffLength = 32 * 1024;

// What would happen to url, without opening it: Opened when it may go.
[[nodiscard]] HandOff JudgeHandOff(const QUrl& url);

// Hands url to the desktop when JudgeHandOff lets it go: to desktop when one is given (a test's or
// a caller's stand-in for the desktop), else to the desktop's handler. The log names the scheme and
// host only.
HandOff HandToDesktop(const QUrl& url, const std::function<bool(const QUrl&)>& desktop = {});

} // namespace ClientUtils
