/*
 * Answers two questions from the operating system: what rights the process has, and whether a
 * certain child process is alive. For the rights, the effective user id is read first and the
 * group names only for a non-root user; a pure function then turns both into one of three words.
 * For the child, /proc is scanned and a numeric entry must pass a parent, an executable and a
 * signal test.
 */
#include "client_utils/gui/elevation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

namespace ClientUtils {

const char kRemoteAssistanceProgramName[] = "velmo-remote-assistance";

namespace {

const char kFull[] = "full";
const char kLimited[] = "limited";
const char kUser[] = "user";

bool ReadGroupNames(QStringList& names)
{
    // A size of 0 asks only for the number of groups and writes nothing.
    const int count = getgroups(0, nullptr);
    if (count < 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<size_t>(count) + 1);
    const int read = getgroups(count, groups.data());
    if (read < 0) {
        return false;
    }
    groups.resize(static_cast<size_t>(read));
    // getgroups need not report the effective group, so it is added; a duplicate does no harm in a
    // membership test.
    groups.push_back(getegid());
    for (const gid_t gid : groups) {
        if (const group* entry = getgrgid(gid)) {
            names.append(QString::fromLocal8Bit(entry->gr_name));
        }
    }
    return true;
}

// The parent process id from /proc/<pid>/stat; the command name in parentheses may hold blanks.
qint64 ParentPid(const QString& pidText)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pidText));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    if (close < 0) {
        return -1;
    }
    // Past the parenthesis and blank come the state and then the parent: "12 (a) b) S 7 1" leaves
    // "S 7 1", giving 7. The last parenthesis counts because the name may contain one.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    bool ok = false;
    const qint64 parent = fields.size() > 1 ? fields.at(1).toLongLong(&ok) : -1;
    return ok ? parent : -1;
}

} // namespace

QString UacTypeFor(uint effectiveUid, const QStringList& groupNames)
{
    if (effectiveUid == 0) {
        return QString::fromLatin1(kFull);
    }
    for (const char* admin : {"sudo", "wheel", "admin"}) {
        if (groupNames.contains(QLatin1String(admin))) {
            return QString::fromLatin1(kLimited);
        }
    }
    return QString::fromLatin1(kUser);
}

QString GetUacType()
{
    const uid_t uid = geteuid();
    QStringList groups;
    if (uid != 0 && !ReadGroupNames(groups)) {
        return QString::fromLatin1(kUser); // unknown rights are never claimed as more
    }
    return UacTypeFor(uid, groups);
}

bool IsRemoteAssistanceRunning()
{
    const qint64 self = getpid();
    const QString name = QString::fromLatin1(kRemoteAssistanceProgramName);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool found = false;
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // A failed lookup gives -1, which no process id equals.
        if (!numeric || ParentPid(entry) != self) {
            continue;
        }
        // The executable, not the command name: that is cut to 15 characters.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        if (QFileInfo(exe).fileName() != name) {
            continue;
        }
        // Signal 0 delivers nothing; it only checks that the process exists and may be signalled.
        if (kill(static_cast<pid_t>(pid), 0) == 0) {
            found = true;
        }
    }
    return found;
}

} // namespace ClientUtils
