#pragma once

#include <QString>

// The per-machine file "last_openfolder.ini" in the application data folder, group "default":
// the folders last chosen in the file dialogs. Every call opens the file afresh; a missing key
// reads as an empty text and a file that cannot be written loses the value. Any thread; used on
// the main thread.

// "default/path": the last folder of the open and send dialogs.
QString getLastOpenPath();
void setLastOpenPath(const QString& path);
// "default/defaultSavePath": the last folder of the save and download dialogs.
QString getDefaultSavePath();
void setDefaultSavePath(const QString& path);
