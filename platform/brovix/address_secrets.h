#pragma once

// The texts the client itself puts into web addresses that must never leave the origins they
// were given to: the identity and session tokens. The browser sends no referrer from a page whose
// address holds one to another origin, no request of its pages takes one to another origin, and
// the desktop gets an address holding one only where it stands alone in an address of its origin.
// Kept in memory only, for the life of the process. Any thread.

#include <QString>
#include <QUrl>

namespace BrovixSecrets {

// secret went into an address of the origin of where (scheme, host and port). Empty texts and
// addresses without a host are ignored.
void Note(const QString& secret, const QUrl& where);
// Every noted secret from holds may go to the origin of to as well: the client wrapped the one
// address into the other (a server's redirect to it).
void GiveAlongTo(const QUrl& from, const QUrl& to);
// Whether the address holds a noted secret: as given, or percent-encoded once or twice.
[[nodiscard]] bool CarriedBy(const QUrl& url);
// False when the address holds a noted secret that was never given to the address's origin.
[[nodiscard]] bool MayGoTo(const QUrl& url);
// For a program that follows redirects out of sight (the desktop's browser): MayGoTo, and every
// noted secret the address holds stands alone in it (StandsAlone), where the origin's server gets it
// as a value of its own and no address nested in this one can carry it further.
[[nodiscard]] bool MayGoOutside(const QUrl& url);
// Whether the text at [at, at + length) of an address as written stands alone: the whole value of
// an item of its query ("name=<text>") or of its route's query in the fragment ("#/home?name=<text>"),
// or a whole segment of its path or route; never in the host or the user info, and nowhere in an
// address that holds another one ("…?redirect=https://elsewhere/…", also encoded): the server's
// redirect would lead there, and the fragment follows a redirect to whatever origin it leads.
[[nodiscard]] bool StandsAlone(const QString& address, int at, int length);
// Whether two addresses have the same scheme, host and port (the scheme's port where none is given).
[[nodiscard]] bool SameOrigin(const QUrl& a, const QUrl& b);
// The address as a log may show it: no user info, query or fragment, and no path either when it
// holds a noted secret (a token may stand as a segment of it).
[[nodiscard]] QString LogForm(const QUrl& url);
// Forgets every secret (tests).
void Forget();

} // namespace BrovixSecrets
