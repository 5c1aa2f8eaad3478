#pragma once

#include <QString>

namespace velmo::native {

// The user's documents folder (XDG_DOCUMENTS_DIR, else $HOME/Documents) in Qt's form: "/"
// separators, no trailing "/". Empty when none is known. The folder may not exist yet.
// Tests point it at a temporary folder by setting HOME and XDG_CONFIG_HOME.
// Any thread.
QString DocumentsDir();

} // namespace velmo::native
