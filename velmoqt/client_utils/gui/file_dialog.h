#pragma once

#include <QFileDialog>

// The client's file dialog: accepting an empty selection keeps it open, and a dialog for several
// existing files announces its selection before it closes. Main thread.
class CFileDialog final : public QFileDialog {
    Q_OBJECT

public:
    using QFileDialog::QFileDialog;

    void accept() override;
};
