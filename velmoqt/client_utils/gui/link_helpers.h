#pragma once

#include "client_utils/desktop_hand_off.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

// Links inside message text and opening them.

namespace ClientUtils {

// (text, is link); joined in order the pieces give back the text.
using LinkPieces = std::vector<std::pair<QString, bool>>;

// Appends the ordinary and link pieces of text to pieces (not cleared first). Links are web
// addresses with or without a scheme, IPv4 addresses and network paths ("\\host\share"); a text
// without any "." is one ordinary piece. Any thread.
void SplitLinks(const QString& text, LinkPieces& pieces);

// Opens a local file or folder the user asked for with the desktop's handler; false (and an error
// line) on failure and for any address that is not a local file: outside addresses go through
// OpenOutside. Main thread.
bool OpenDesktopServicesUrl(const QUrl& url);

// Every address that leaves the client for the desktop comes here (HandToDesktop, which judges it
// and hands it over). When it does not go, or the desktop cannot open it, the user is told why in a
// tip over the window of where, the widget the action was taken in (null: the active window).
// desktop stands in for the desktop's handler (tests, callers with a seam of their own). Main thread.
HandOff OpenOutside(const QUrl& url, QWidget* where, const std::function<bool(const QUrl&)>& desktop = {});
// The tip of a verdict over the window of where (null: the active window); nothing for Opened.
// For a hand-off made elsewhere (a model's). Main thread.
void TellHandOff(HandOff verdict, QWidget* where);
// What the tip says for a verdict, in the user's language; empty for Opened.
QString HandOffTip(HandOff verdict);
// The same tip for an address a web view of the client refused to show (not a web page), and its text.
void TellNotShown(QWidget* where);
QString NotShownTip();
// The tip's object name, a child of the window it stands over.
inline constexpr char kHandOffTipName[] = "handOffTip";

// Whether a link target taken from a message may be opened with one click: http, https and
// mailto addresses and the client's own "zurizov:" addresses always; a local file only in the
// signed-in user's own message; network paths and every other scheme never. Any thread.
bool IsOpenableMessageLink(const QString& target, bool ownMessage);
// Opens the target when IsOpenableMessageLink allows it (an address through OpenOutside, a local
// file with the desktop's handler); false (and a warning line) otherwise. Main thread.
bool OpenMessageLink(const QString& target, bool ownMessage);

// "/v3/api/zrapp/openurl?redirect=" followed by the text as given (already encoded). Any thread.
QString MakeAppOpenUrlPath(const QString& encodedUrl);

} // namespace ClientUtils
