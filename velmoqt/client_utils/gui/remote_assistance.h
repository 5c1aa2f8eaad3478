#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// Starting the outside remote-assistance program. Main thread.

namespace ClientUtils {

// What starting remote assistance needs of its surroundings; installed once at start-up.
struct RemoteAssistanceSetup {
    // The program; empty: "<client folder>/velmo-remote-assistance/velmo-remote-assistance".
    QString programPath;
    // A program that runs its arguments as a command line with administrator rights (pkexec);
    // empty: "pkexec" found on PATH. Without one, elevation cannot be had.
    QString elevatorPath;
    // Asks the user (title, text) whether to obtain administrator rights; true for Yes. Empty: a
    // modal CCustomMessageBox with Yes (the default) and Cancel.
    // own: a question box when empty; tests answer it
    std::function<bool(const QString& title, const QString& text)> askElevation;
    // Shows the user a notice (title, text). Empty: a modal CCustomMessageBox warning.
    // own: a warning box when empty; tests read it
    std::function<void(const QString& title, const QString& text)> tellUser;
    // The client's rights as GetUacType names them; empty: GetUacType.
    // own: the process's own rights when empty; tests set theirs
    std::function<QString()> uacType;
};

void SetRemoteAssistanceSetup(RemoteAssistanceSetup setup);
// The program that StartRomoteAssistance starts.
QString GetRemoteAssistanceProgramPath();

enum class RemoteAssistanceStart {
    Started,
    Declined, // the user did not agree to obtain administrator rights
    ElevationUnavailable, // administrator rights are needed but cannot be had here
    Failed, // the program could not be started
};

// Starts the program with arguments, then "--ppid=<this process id>", "--uacType" and the Base64
// of the client's rights. A user whose administrator rights are held back is asked first and,
// on Yes, the program runs through the elevation helper and is told "full". The program runs as
// a child owned by parent: its output is logged and it is ended when the application quits. A
// child started through the elevation helper runs as another user and cannot be signalled: the
// quit does not wait for it, and says so in the log.
RemoteAssistanceStart StartRomoteAssistance(const QStringList& arguments, QObject* parent);

} // namespace ClientUtils
