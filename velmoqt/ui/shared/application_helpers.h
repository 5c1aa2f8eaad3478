#pragma once

// Small helpers that many windows share: the last-folder settings file
// (app data + "last_openfolder.ini", group "default"), the folder of the helper programs shipped
// beside the client, random names for pasted pictures, and showing a file in the file manager.
// The settings functions open the file anew on every call (no cache) and may be called from any
// thread; a value that cannot be written is lost silently and an unreadable file reads as the
// defaults (empty text, false, empty rectangle).

#include "client_utils/gui/last_folder_settings.h"

#include <QRect>
#include <QString>

// Plays a local sound file or an application resource ("qrc:...") through the one player.
void playAudio(const QString& path);

bool getDefaultAvatar();
void setDefaultAvatar(bool useDefault);
QRect getMainWndRect();
void setMainWndRect(const QRect& rect);
// Whether the main window was maximised when last seen (its rect is then the one it restores to).
bool getMainWndMaximized();
void setMainWndMaximized(bool maximized);

// The file above; its path is formed at the first call and kept for the process.
QString getLastOpenFolderIniPath();

// Where the client finds the programs and the screenshot kit it starts: the application's folder
// unless set otherwise (a setting of the application; tests point it at their fakes). Any thread.
void setHelperProgramDir(const QString& dir);
QString getHelperProgramDir();
// The helper folder + "/" + name ("update", "velmo-remote-assistance", "7z", ...).
QString getProcessPath(const QString& name);

// length characters drawn uniformly from "0123456789abcdefghijklmnopqrstuvwxyz" with the
// system's secure generator, so that names made in the same second differ.
QString makeRandomId(int length);

// Shows the file selected in its folder through the desktop's file manager (the
// org.freedesktop.FileManager1 service of the session bus); without one, opens the folder.
// Returns at once; nothing is reported when the path does not exist. Main thread.
void openFolderAndSelect(const QString& path);
