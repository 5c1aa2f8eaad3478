/*
 * Ends the dialog through QDialog::accept directly, so QFileDialog's own accept steps are
 * bypassed.
 */
#include "client_utils/gui/file_dialog.h"

void CFileDialog::accept()
{
    const QStringList selection = selectedFiles();
    if (selection.isEmpty()) {
        return;
    }
    if (fileMode() == QFileDialog::ExistingFiles) {
        emit filesSelected(selection);
    }
    QDialog::accept();
}
