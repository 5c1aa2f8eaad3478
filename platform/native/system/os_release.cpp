/*
 * Reads the distribution's id, version and display name from os-release and joins the first two
 * into a short text. ReadOsRelease picks the file, ParseOsRelease splits it into lines and Unquote
 * cleans each value. An unreadable file yields empty fields, which OsVersionText replaces with the
 * family name.
 */
#include "native/system/os_release.h"

#include <QFile>
#include <QList>

namespace velmo::native {

namespace {

QString Unquote(QByteArray value)
{
    value = value.trimmed();
    // The size test keeps a lone quote from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    QByteArray plain;
    plain.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        // A backslash yields to the character after it; one at the very end is kept.
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        plain.append(value[i]);
    }
    return QString::fromUtf8(plain);
}

} // namespace

OsRelease ParseOsRelease(const QByteArray& text)
{
    OsRelease release;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const int equals = line.indexOf('=');
        // No "=" gives -1 and an empty key gives 0; both are skipped. A repeated key keeps its
        // last value.
        if (line.startsWith('#') || equals <= 0) {
            continue;
        }
        const QByteArray key = line.left(equals);
        const QString value = Unquote(line.mid(equals + 1));
        if (key == "ID") {
            release.id = value;
        } else if (key == "VERSION_ID") {
            release.versionId = value;
        } else if (key == "PRETTY_NAME") {
            release.prettyName = value;
        }
    }
    return release;
}

OsRelease ReadOsRelease()
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            return ParseOsRelease(file.read(64 * 1024));
        }
    }
    return {};
}

QString OsName()
{
    return QStringLiteral("linux");
}

QString OsVersionText(const OsRelease& release)
{
    const QString text = release.id + release.versionId;
    return text.isEmpty() ? OsName() : text;
}

QString OsVersionText()
{
    return OsVersionText(ReadOsRelease());
}

} // namespace velmo::native
