#include "address_secrets.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

namespace BrovixSecrets {
namespace {

struct Store {
    QMutex mutex;
    QHash<QString, QSet<QString>> originsOf;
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

} // namespace

void Note(const QString& secret, const QString& origin)
{
    if (secret.isEmpty()) {
        return;
    }
    Store& s = store();
    const QMutexLocker lock(&s.mutex);
    QSet<QString>& origins = s.originsOf[secret];
    if (!origin.isEmpty()) {
        origins.insert(origin);
    }
}

bool CarriedBy(const QUrl& url)
{
    Store& s = store();
    const QMutexLocker lock(&s.mutex);
    return !carried(s, url).isEmpty();
}

bool MayGoTo(const QUrl& url, const QString& origin)
{
    Store& s = store();
    const QMutexLocker lock(&s.mutex);
    for (const QString& secret : carried(s, url)) {
        if (origin.isEmpty() || !s.originsOf.value(secret).contains(origin)) {
            return false;
        }
    }
    return true;
}

void Forget()
{
    Store& s = store();
    const QMutexLocker lock(&s.mutex);
    s.originsOf.clear();
}

} // namespace BrovixSecrets
