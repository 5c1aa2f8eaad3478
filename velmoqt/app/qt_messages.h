#pragma once

#include <QtGlobal>

// Qt's own messages (its warnings, the web engine's notes, the pages' console lines) go to the
// client's log with the rest of what it says, not to the terminal: a start prints nothing that
// reads as an error. Before the log exists and after it has ended, warnings and worse still reach
// the terminal, and a fatal message always does. Installed once, before anything else.
void SendQtMessagesToLog();

// The line a Qt message becomes in the log: its category (when not the default one) and its text.
[[nodiscard]] QString QtMessageLine(const char* category, const QString& message);
