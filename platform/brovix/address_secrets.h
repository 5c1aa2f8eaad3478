#pragma once

// The texts the client itself puts into web addresses that must never leave the origins they
// were given to: the identity and session tokens. The browser sends no referrer from a page whose
// address holds one to another origin, and no address holding one goes where it was not given.
// Kept in memory only, for the life of the process. Any thread.

#include <QString>
#include <QUrl>

namespace BrovixSecrets {

// secret went into an address of origin (as WebOrigin::ToString writes it). Empty texts are
// ignored.
void Note(const QString& secret, const QString& origin);
// Whether the address holds a noted secret: as given, or percent-encoded once or twice.
[[nodiscard]] bool CarriedBy(const QUrl& url);
// False when the address holds a noted secret that was never given to origin.
[[nodiscard]] bool MayGoTo(const QUrl& url, const QString& origin);
// Forgets every secret (tests).
void Forget();

} // namespace BrovixSecrets
