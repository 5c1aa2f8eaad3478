#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// Modal dialogs for choosing files and folders. The caption (one of the translated "Save as",
// "Select folder", "Network disk upload", "Network disk download", "send file", or any other
// text for a plain open dialog) decides the accept mode, the file mode and the button labels.
// fileMode is QFileDialog::FileMode as a number. Each returns the chosen entries, empty when the
// user cancels, and remembers the folder of the first one for the next dialog of its family.
// Main thread; blocks in the dialog's own event loop.

namespace ClientUtils {

// Starts in the remembered open folder, else the documents folder.
QList<QUrl> ShowFileDialog(const QString& caption, const QString& nameFilter, const QString& selectFile,
    int fileMode);
// Starts in dir; remembers the choice as the open dialogs do.
QList<QUrl> ShowFileDialogInDir(const QString& dir, const QString& caption, const QString& nameFilter,
    const QString& selectFile, int fileMode);
// For saving and downloading: starts in, and remembers, the save folder.
QList<QUrl> ShowDownloadFileDialog(const QString& caption, const QString& nameFilter, const QString& selectFile,
    int fileMode);

} // namespace ClientUtils
