#pragma once

// What the enterprise-app windows share: which addresses are the enterprise's own, script calls
// with their arguments as JSON literals, log-safe forms of scripts and addresses, and the start
// of the outside meeting browser. Main thread.

#include <QString>
#include <QUrl>

struct PageDocument;

#include <functional>

namespace WebAppSupport {

// An address of one of the enterprise's origins (NotifyWebPage::IsEnterpriseOrigin: scheme, host and
// port): only such pages hold the channel, get the identity token, the user's files and answers,
// and only such meeting pages go to the outside browser.
bool IsEnterpriseUrl(const QUrl& url);
// Whether the page still shows the document that asked (the same document, so of the same origin):
// an answer goes only there. False for a document that is gone, logged with what was dropped.
bool StillShows(const PageDocument& asked, const QString& what);
// The browser component's rules: only pages of such addresses call the client, judged at each call
// by the calling page's own address; and its pages reach the desktop only through the client's one
// hand-off (ClientUtils::OpenOutside), which tells the user over the page's view what it refused;
// an address a page refuses to show (not a web page: WebPage::MayShow) is told there too.
// Idempotent; every maker of app pages installs them.
void InstallBrowserRules();

// The signed-in user's avatar folder.
QString AvatarDir();
// own: the application model's folder when empty; tests set theirs
void SetAvatarDirSource(std::function<QString()> source);

// "function(<args>);" with each text argument a JSON string literal, so that no text can change
// what the script does.
QString JsCall(const QString& function, const QString& textArg);
QString JsCall(const QString& function, const QString& textArg, qint64 number);
// A JSON text as a literal of the script (an object or array inserted bare once checked).
QString JsCallWithJson(const QString& function, const QString& jsonText);

// What the log may hold of a script: its function name. Of an address: no query or fragment.
QString LogForm(const QString& script);
QString LogForm(const QUrl& url);

// The one argument of the outside meeting browser: Base64 of the address, ",", Base64 of the
// avatar folder (both UTF-8).
QString PelkinArgument(const QString& url, const QString& avatarDir);
// Starts the outside meeting browser ("pelkin" in the helper folder) with that argument; its exit
// is not watched. False when it could not be started.
bool StartPelkin(const QString& url, const QString& avatarDir);
// A page's request {"url": Base64 of the address, "appId"}: starts the outside browser for an
// enterprise address only. False when nothing was started.
bool StartPelkinForPage(const QString& json, const QString& avatarDir);

} // namespace WebAppSupport
