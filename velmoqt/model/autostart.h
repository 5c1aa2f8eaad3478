#pragma once

// Starting the client when the user signs in to the desktop: an XDG autostart entry
// ("Velmo.desktop" in $XDG_CONFIG_HOME/autostart, ~/.config/autostart when unset) that runs the
// program file with the given arguments. Main thread (the settings window's switch).

#include <QByteArray>
#include <QString>

// The shell folder of the desktop's start-up programs; the only folder SetAutoRunLink knows.
constexpr int kCsidlStartup = 7;
// The text the entry carries as its comment.
extern const char* const kAutoRunLinkDescription;
// The application id the entry carries.
extern const char* const kAutoRunAppId;

// The program file that is running; empty when it cannot be found.
[[nodiscard]] QString GetModulePath();
// Where the entry of the shell folder csidl lies; empty for a folder other than the start-up one.
[[nodiscard]] QString GetAutoRunLinkPath(int csidl);
// The entry's text (UTF-8): program and the arguments (split like a command line) in its Exec line,
// quoted and escaped as desktop entries ask, the program's folder as its working folder.
[[nodiscard]] QByteArray AutoRunDesktopEntry(const QString& program, const QString& arguments,
                                             const QString& description);
// Writes (create) or removes the entry in the shell folder csidl; an existing entry is replaced.
// reserved is not used. True when the entry is now as asked (a missing entry removed counts);
// false, and nothing changed, when the program file or the folder is unknown or the write failed.
bool SetAutoRunLink(bool create, int reserved, int csidl, const QString& arguments, const QString& description);
