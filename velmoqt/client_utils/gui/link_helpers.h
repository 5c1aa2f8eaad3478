#pragma once

#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

// Links inside message text and opening them.

namespace ClientUtils {

// (text, is link); joined in order the pieces give back the text.
using LinkPieces = std::vector<std::pair<QString, bool>>;

// Appends the ordinary and link pieces of text to pieces (not cleared first). Links are web
// addresses with or without a scheme, IPv4 addresses and network paths ("\\host\share"); a text
// without any "." is one ordinary piece. Any thread.
void SplitLinks(const QString& text, LinkPieces& pieces);

// Opens a URL or local file with the desktop's handler; false (and an error line) on failure.
// Only for targets the client chose itself; message links go through OpenMessageLink. Main thread.
bool OpenDesktopServicesUrl(const QUrl& url);

// Whether a link target taken from a message may be opened with one click: http, https and
// mailto addresses and the client's own "zurizov:" addresses always; a local file only in the
// signed-in user's own message; network paths and every other scheme never. Any thread.
bool IsOpenableMessageLink(const QString& target, bool ownMessage);
// Opens the target when IsOpenableMessageLink allows it; false (and a warning line) otherwise.
// Main thread.
bool OpenMessageLink(const QString& target, bool ownMessage);

// "/v3/api/zrapp/openurl?redirect=" followed by the text as given (already encoded). Any thread.
QString MakeAppOpenUrlPath(const QString& encodedUrl);

} // namespace ClientUtils
