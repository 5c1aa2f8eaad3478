#pragma once

// Clipboard access for the scripts of a web page: only the client's own pages (qrc:) and the
// enterprise's own servers may read and write it, never a page elsewhere, so the setting is made
// per page as its address changes and never on the engine's defaults. Main thread.

#include <QUrl>

class QWebEnginePage;

// Whether a page at url may use the clipboard.
bool MayPageUseClipboard(const QUrl& url);
// Keeps the page's clipboard settings in line with the address it shows.
void FollowPageClipboardRule(QWebEnginePage* page);
