#pragma once

// Percent-encoding and the identity token, device type and account that go into the URLs of
// enterprise web applications, and the token rule: a token the client put into an address stays
// with the origins it was put in for. Any thread.

#include <QString>
#include <QUrl>

#include <string>

// Letters, digits and "-_.~" stay, a blank becomes "+", every other byte "%XX" (upper case).
std::string UrlEncode(const std::string& bytes);

// Every "$VELMO_FILE_ID$" (any case) becomes the encoded file id.
QString ReplaceFileIdPlaceholder(const QString& url, const QString& fileId);

// "$TOKEN$" (any case) becomes the encoded token followed by "&devtype=pc"; a URL without the
// placeholder gets the query item devtype=pc instead, inside the route of a "/#/" address.
// The token goes only where the placeholder stands alone (BrovixSecrets::StandsAlone: a whole
// query value or path segment of an address that names no other address); any other placeholder
// gets an empty token, as an address outside the enterprise does. A token put in is noted for the
// address's origin (TokenMayGoTo).
QString AppendTokenToAppUrl(const QString& url, const QString& token);

// As AppendTokenToAppUrl, with the account after the token ("&account=...&devtype=pc"), or the
// items token, devtype and account for a URL without the placeholder.
QString AppendTokenAndAccountToAppUrl(const QString& url, const QString& token, const QString& account);

// Every "$TOKEN$" (exact case) that stands alone as AppendTokenToAppUrl requires becomes
// encodedToken, noted for the address's origin; any other stays as it is. For the links a message
// names (CSessionModel::OpenExternalLink).
QString FillStandingTokenPlaceholders(const QString& url, const QString& encodedToken);

// Whether the address holds a token the client put into an address.
bool CarriesToken(const QUrl& url);
// For the desktop and other programs, which follow redirects out of sight: false when the address
// holds such a token and its origin is not one the token was put in for, or the token does not
// stand alone in it where the origin's server alone gets it (BrovixSecrets::MayGoOutside).
bool TokenMayGoTo(const QUrl& url);
