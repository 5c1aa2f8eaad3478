#include "address_secrets.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace BrovixSecrets {
namespace {

struct Store {
    QMutex mutex;
    QHash<QString, QList<QUrl>> originsOf;
};

Store& store()
{
    static Store instance;
    return instance;
}

// The address as written and decoded once and twice: a page or a caller may have encoded the
// secret again on its way into the address.
QStringList forms(const QUrl& url)
{
    const QString written = url.toString(QUrl::FullyEncoded);
    const QString once = QUrl::fromPercentEncoding(written.toUtf8());
    return {written, once, QUrl::fromPercentEncoding(once.toUtf8())};
}

// The noted secrets the address holds; the store's mutex is held.
QStringList carried(const Store& s, const QUrl& url)
{
    QStringList found;
    if (s.originsOf.isEmpty() || url.isEmpty()) {
        return found;
    }
    const QStringList texts = forms(url);
    for (auto it = s.originsOf.constBegin(); it != s.originsOf.constEnd(); ++it) {
        for (const QString& text : texts) {
            if (text.contains(it.key())) {
                found << it.key();
                break;
            }
        }
    }
    return found;
}

bool givenTo(const Store& s, const QString& secret, const QUrl& url)
{
    for (const QUrl& origin : s.originsOf.value(secret)) {
        if (SameOrigin(origin, url)) {
            return true;
        }
    }
    return false;
}

// Every place the secret is written in the address (as given, or encoded once or twice) stands
// alone, and there is one.
bool writtenAlone(const QString& written, const QString& secret)
{
    const QString once = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    const QString twice = QString::fromLatin1(QUrl::toPercentEncoding(once));
    bool seen = false;
    for (const QString& form : {secret, once, twice}) {
        for (int at = written.indexOf(form); at >= 0; at = written.indexOf(form, at + 1)) {
            if (!StandsAlone(written, at, form.size())) {
                return false;
            }
            seen = true;
        }
    }
    return seen;
}

// The first of the characters in text[from, end), or end.
int firstOf(const QString& text, QLatin1String characters, int from, int end)
{
    for (int i = from; i < end; ++i) {
        if (characters.contains(text.at(i))) {
            return i;
        }
    }
    return end;
}

// Whether the path and query hold another address ("https://…", "//host/…", also encoded), one a
// redirect of the server may lead to, the fragment and whatever else it carries along.
bool holdsAddress(const QString& pathAndQuery)
{
    const QString once = QUrl::fromPercentEncoding(pathAndQuery.toUtf8());
    const QString twice = QUrl::fromPercentEncoding(once.toUtf8());
    return pathAndQuery.contains(QLatin1String("//")) || once.contains(QLatin1String("//"))
        || twice.contains(QLatin1String("//"));
}

// The store's mutex is held.
void note(Store& s, const QString& secret, const QUrl& where)
{
    if (secret.isEmpty() || where.host().isEmpty()) {
        return;
    }
    QUrl origin;
    origin.setScheme(where.scheme().toLower());
    origin.setHost(where.host());
    origin.setPort(where.port());
    if (!givenTo(s, secret, origin)) {
        s.originsOf[secret] << origin;
    }
}

} // namespace

void Note(const QString& secret, const QUrl& where)
{
    Store& s = store();
    const QMutexLocker lock(&s.mutex);
    note(s, secret, where);
}

void GiveAlongTo(const QUrl& from, const QUrl& to)
{
    Store& s = store();
    const QMutexLocker lock(&s.mutex);
    for (const QString& secret : carried(s, from)) {
        note(s, secret, to);
    }
}

bool CarriedBy(const QUrl& url)
{
    Store& s = store();
    const QMutexLocker lock(&s.mutex);
    return !carried(s, url).isEmpty();
}

bool MayGoTo(const QUrl& url)
{
    Store& s = store();
    const QMutexLocker lock(&s.mutex);
    for (const QString& secret : carried(s, url)) {
        if (!givenTo(s, secret, url)) {
            return false;
        }
    }
    return true;
}

bool MayGoOutside(const QUrl& url)
{
    Store& s = store();
    const QMutexLocker lock(&s.mutex);
    const QString written = url.toString(QUrl::FullyEncoded);
    for (const QString& secret : carried(s, url)) {
        if (!givenTo(s, secret, url) || !writtenAlone(written, secret)) {
            return false;
        }
    }
    return true;
}

bool StandsAlone(const QString& address, int at, int length)
{
    const int end = at + length;
    if (at <= 0 || length <= 0 || end > address.size()) {
        return false;
    }
    // The authority follows "scheme://" up to the first "/", "?" or "#".
    int pathStart = 0;
    const int schemeEnd = address.indexOf(QLatin1String("://"));
    if (schemeEnd > 0 && firstOf(address, QLatin1String("/?#"), 0, schemeEnd) == schemeEnd) {
        pathStart = firstOf(address, QLatin1String("/?#"), schemeEnd + 3, address.size());
    }
    const int fragment = firstOf(address, QLatin1String("#"), pathStart, address.size());
    if (at < pathStart || holdsAddress(address.mid(pathStart, fragment - pathStart))) {
        return false;
    }
    // A route in the fragment ("#/home?token=") has a path and a query of its own.
    const int partStart = at > fragment ? fragment + 1 : pathStart;
    const int partEnd = at > fragment ? address.size() : fragment;
    if (end > partEnd) {
        return false;
    }
    const int query = firstOf(address, QLatin1String("?"), partStart, partEnd);
    if (at > query) {
        // The item runs from the "&" (or "?") before it to the next "&"; its first "=" ends its name.
        int itemStart = at;
        while (itemStart > query + 1 && address.at(itemStart - 1) != QLatin1Char('&')) {
            --itemStart;
        }
        const int itemEnd = firstOf(address, QLatin1String("&"), end, partEnd);
        return firstOf(address, QLatin1String("="), itemStart, itemEnd) == at - 1 && itemEnd == end;
    }
    // A segment runs from a "/" to the next "/", or to the "&" the client writes behind a token.
    return end <= query && address.at(at - 1) == QLatin1Char('/')
        && (end == query || address.at(end) == QLatin1Char('/') || address.at(end) == QLatin1Char('&'));
}

bool SameOrigin(const QUrl& a, const QUrl& b)
{
    const auto defaultPort = [](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) {
            return 443;
        }
        return scheme == QLatin1String("http") || scheme == QLatin1String("ws") ? 80 : -1;
    };
    const auto host = [](const QUrl& url) {
        QString name = url.host(QUrl::EncodeUnicode).toLower();
        if (name.endsWith(QLatin1Char('.'))) {
            name.chop(1);
        }
        return name;
    };
    return !host(a).isEmpty() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && host(a) == host(b)
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QString LogForm(const QUrl& url)
{
    QUrl::FormattingOptions cut = QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment;
    if (CarriedBy(url)) {
        cut |= QUrl::RemovePath;
    }
    return url.adjusted(cut).toString();
}

void Forget()
{
    Store& s = store();
    const QMutexLocker lock(&s.mutex);
    s.originsOf.clear();
}

} // namespace BrovixSecrets
