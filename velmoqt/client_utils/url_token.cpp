#include "url_token.h"

#include "file_text_helpers.h"

#include "address_secrets.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <utility>
#include <vector>

namespace {

const char kTokenPlaceholder[] = "$TOKEN$";
const char kFileIdPlaceholder[] = "$VELMO_FILE_ID$";

std::string EncodedUtf8(const QString& text)
{
    return UrlEncode(text.toStdString());
}

using QueryItems = std::vector<std::pair<QString, QString>>;

// Every placeholder that stands alone (BrovixSecrets::StandsAlone) becomes filling, any other
// otherwise.
QString FillWhereItStands(const QString& url, Qt::CaseSensitivity cs, const QString& filling, const QString& otherwise)
{
    const QString placeholder = QString::fromLatin1(kTokenPlaceholder);
    QString text;
    int from = 0;
    for (int at = url.indexOf(placeholder, 0, cs); at >= 0; at = url.indexOf(placeholder, from, cs)) {
        text += url.midRef(from, at - from);
        text += BrovixSecrets::StandsAlone(url, at, placeholder.size()) ? filling : otherwise;
        from = at + placeholder.size();
    }
    return text + url.midRef(from);
}

// With the placeholder: the token (and what follows it) goes where the placeholder stood; the
// text is parsed again afterwards. A placeholder that does not stand alone (inside another value,
// in an address that holds another address) gets no token, as an address outside the enterprise.
QString FillTokenPlaceholder(const QString& url, const QString& token, const QString& behindToken)
{
    return FillWhereItStands(url, Qt::CaseInsensitive, QString::fromStdString(EncodedUtf8(token)) + behindToken,
                             behindToken);
}

// Without it: the items replace any "devtype" item of the route's query or of the URL's query.
QString AddQueryItems(const QString& urlText, const QueryItems& items)
{
    QUrl url(urlText, QUrl::TolerantMode);
    const bool isRoute = urlText.contains(QLatin1String("/#/")) && !url.fragment().isEmpty();
    if (isRoute) {
        // Only the fragment's own "?name=value" counts: a query before "#" is no part of the route.
        static const QRegularExpression kHasQuery(QStringLiteral("\\?.+=.+"));
        const bool fragmentHasQuery = kHasQuery.match(url.fragment()).hasMatch();
        QUrlQuery query(fragmentHasQuery ? url.fragment() : QString());
        query.removeAllQueryItems(QStringLiteral("devtype"));
        for (const auto& [name, value] : items) {
            query.addQueryItem(name, value);
        }
        const QString fragment =
            fragmentHasQuery ? query.toString() : url.fragment() + QLatin1Char('?') + query.toString();
        url.setFragment(fragment, QUrl::TolerantMode);
    } else {
        QUrlQuery query(url);
        query.removeAllQueryItems(QStringLiteral("devtype"));
        for (const auto& [name, value] : items) {
            query.addQueryItem(name, value);
        }
        url.setQuery(query);
    }
    if (url.scheme().isEmpty()) {
        url.setScheme(QStringLiteral("http"));
    }
    return url.toString(QUrl::FullyEncoded);
}

QString WithSchemeFullyEncoded(const QString& text)
{
    QUrl url(text, QUrl::TolerantMode);
    if (url.scheme().isEmpty()) {
        url.setScheme(QStringLiteral("http"));
    }
    return url.toString(QUrl::FullyEncoded);
}

// The token went into result: it may go where result goes and nowhere else.
QString Noted(const QString& result, const QString& token)
{
    BrovixSecrets::Note(token, QUrl(result));
    return result;
}

} // namespace

std::string UrlEncode(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alnum || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

QString ReplaceFileIdPlaceholder(const QString& url, const QString& fileId)
{
    if (!url.contains(QLatin1String(kFileIdPlaceholder), Qt::CaseInsensitive)) {
        return url;
    }
    std::string text = url.toStdString();
    ClientUtils::StringReplaceAll(text, kFileIdPlaceholder, EncodedUtf8(fileId), true);
    return QString::fromStdString(text);
}

QString AppendTokenToAppUrl(const QString& url, const QString& token)
{
    if (url.contains(QLatin1String(kTokenPlaceholder), Qt::CaseInsensitive)) {
        return Noted(WithSchemeFullyEncoded(FillTokenPlaceholder(url, token, QStringLiteral("&devtype=pc"))), token);
    }
    return AddQueryItems(url, {{QStringLiteral("devtype"), QStringLiteral("pc")}});
}

QString AppendTokenAndAccountToAppUrl(const QString& url, const QString& token, const QString& account)
{
    if (url.contains(QLatin1String(kTokenPlaceholder), Qt::CaseInsensitive)) {
        // The account is encoded like the token: a "&" or "#" in it must not add URL parts.
        const QString behind = QStringLiteral("&account=%1&devtype=pc").arg(QString::fromStdString(EncodedUtf8(account)));
        return Noted(WithSchemeFullyEncoded(FillTokenPlaceholder(url, token, behind)), token);
    }
    return Noted(AddQueryItems(url, {{QStringLiteral("token"), QString::fromStdString(EncodedUtf8(token))},
                                     {QStringLiteral("devtype"), QStringLiteral("pc")},
                                     {QStringLiteral("account"), account}}),
                 token);
}

QString FillStandingTokenPlaceholders(const QString& url, const QString& encodedToken)
{
    return Noted(FillWhereItStands(url, Qt::CaseSensitive, encodedToken, QString::fromLatin1(kTokenPlaceholder)),
                 encodedToken);
}

bool CarriesToken(const QUrl& url)
{
    return BrovixSecrets::CarriedBy(url);
}

bool TokenMayGoTo(const QUrl& url)
{
    return BrovixSecrets::MayGoOutside(url);
}
