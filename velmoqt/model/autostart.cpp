#include "autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>

const char* const kAutoRunLinkDescription = "Velmo autorun link.\nYou can disable autorun in Velmo settings.";
const char* const kAutoRunAppId = "im.brenz.desktop";

namespace {

const char kLinkName[] = "Velmo";

// The XDG base folder of per-user configuration; a relative XDG_CONFIG_HOME is ignored, as the
// base-directory rules ask.
QString ConfigHome()
{
    const QString configured = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) {
        return QDir::cleanPath(configured);
    }
    const QString home = QDir::homePath();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

// A string value of a desktop entry: backslashes and line breaks escaped.
QString EscapeValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            out += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else {
            out += c;
        }
    }
    return out;
}

// One argument of the Exec key: quoted when it holds a reserved character, with the characters
// that stay special inside quotes escaped, and "%" doubled (field codes). The value escaping comes
// on top of this, so a path with a space, quote or dollar sign still names that one file.
QString QuoteExecArg(const QString& arg)
{
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = arg.isEmpty();
    QString body;
    for (const QChar c : arg) {
        if (kReserved.contains(c)) {
            quote = true;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            body += QLatin1Char('\\');
        }
        body += c;
    }
    body.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quote ? QLatin1Char('"') + body + QLatin1Char('"') : body;
}

} // namespace

QByteArray AutoRunDesktopEntry(const QString& program, const QString& arguments, const QString& description)
{
    QStringList exec{QuoteExecArg(program)};
    for (const QString& arg : QProcess::splitCommand(arguments)) {
        exec << QuoteExecArg(arg);
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Comment=%2\n"
                                        "Exec=%3\n"
                                        "Path=%4\n"
                                        "Terminal=false\n"
                                        "X-AppId=%5\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(QLatin1String(kLinkName), EscapeValue(description),
                                  EscapeValue(exec.join(QLatin1Char(' '))),
                                  EscapeValue(QDir::toNativeSeparators(QFileInfo(program).absolutePath())),
                                  QLatin1String(kAutoRunAppId));
    return text.toUtf8();
}

QString GetModulePath()
{
    if (QCoreApplication::instance() != nullptr) {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty()) {
            return path;
        }
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetAutoRunLinkPath(int csidl)
{
    const QString config = csidl == kCsidlStartup ? ConfigHome() : QString();
    if (config.isEmpty()) {
        return {};
    }
    return config + QStringLiteral("/autostart/") + QLatin1String(kLinkName) + QStringLiteral(".desktop");
}

bool SetAutoRunLink(bool create, int /*reserved*/, int csidl, const QString& arguments, const QString& description)
{
    const QString program = GetModulePath();
    const QString link = GetAutoRunLinkPath(csidl);
    if (QFileInfo(program).fileName().isEmpty() || link.isEmpty()) {
        return false;
    }
    if (!create) {
        return !QFile::exists(link) || QFile::remove(link);
    }
    if (!QDir().mkpath(QFileInfo(link).absolutePath())) {
        return false;
    }
    // Written beside and renamed over: a reader never sees half an entry.
    QSaveFile file(link);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray entry = AutoRunDesktopEntry(QDir::toNativeSeparators(program), arguments, description);
    return file.write(entry) == entry.size() && file.commit();
}
