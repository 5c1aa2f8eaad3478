#pragma once

// The update check of the application object: the outside updater is started with the mode and
// the client's process id, and reports a newer version through CUpdateDiplomat's file. Main
// thread.

#include <QString>

class QObject;
class QProcess;

// Starts getProcessPath("update") with the arguments mode ("background" at start-up,
// "foreground" from the About window) and "ppid:<process id>", waiting at most 30 s for it to
// start; its output goes to the debug log. The process belongs to parent and is never waited
// for; a program that is missing only leaves the log lines. Returns the process.
QProcess* CheckUpdate(const QString& mode, QObject* parent);

// CUpdateDiplomat::GetNewVersion() is neither empty nor "null" (case-sensitive).
bool HasNewVersion();
