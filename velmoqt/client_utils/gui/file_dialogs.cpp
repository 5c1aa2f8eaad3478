#include "client_utils/gui/file_dialogs.h"

#include "client_utils/gui/file_dialog.h"
#include "client_utils/gui/last_folder_settings.h"

#include "client_utils/outside_text.h"
#include "platform/app_paths.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

namespace ClientUtils {

namespace {

constexpr int kModeDirectory = 2;
constexpr int kModeDirectoryOnly = 4; // QFileDialog::DirectoryOnly, deprecated in Qt 5 but still honoured

QString Tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// The callers translate the caption in their own contexts; the shipped translations give these
// texts the same wording under "QObject", which is what the caption is compared with.
bool CaptionIs(const QString& caption, const char* text)
{
    return caption.startsWith(Tr(text), Qt::CaseSensitive);
}

QString StartFolder(const QString& remembered)
{
    return remembered.isEmpty() ? GetDocumentsDir() : remembered;
}

// Qt's own dialog sizes its size, type and date columns for English sample texts in its own font:
// translated headings, other date formats and the program's font cut them, and the last column
// runs past the view's edge. Each fits its heading at once and the folder's entries once they are
// read; the name column takes the room left, and the dialog widens (within the screen) when even
// a short name would not fit beside them.
void FitDetailColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (view == nullptr || model == nullptr) {
        return; // a platform's own dialog
    }
    view->ensurePolished();
    QHeaderView* header = view->header();
    header->ensurePolished();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    const int columns = model->columnCount();
    for (int column = 1; column < columns; ++column) {
        header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
    }
    const QPointer<QFileDialog> guardedDialog(&dialog);
    const QPointer<QTreeView> guarded(view);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [guardedDialog, guarded, columns] {
        if (!guarded || !guardedDialog) {
            return;
        }
        QHeaderView* header = guarded->header();
        int others = 0;
        for (int column = 1; column < columns; ++column) {
            const int before = header->sectionSize(column);
            guarded->resizeColumnToContents(column);
            // Only ever wider: a folder of short entries keeps what the heading needs.
            header->resizeSection(column, std::max(before, header->sectionSize(column)));
            others += header->sectionSize(column);
        }
        const int nameRoom = guarded->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24;
        const int missing = nameRoom + others - guarded->viewport()->width();
        if (missing > 0) {
            const QScreen* screen = guardedDialog->screen();
            const int most = screen ? screen->availableGeometry().width() : guardedDialog->width() + missing;
            guardedDialog->resize(std::min(most, guardedDialog->width() + missing), guardedDialog->height());
        }
    });
}

// Names read from disk are outside text: the lists show them cleaned, while the dialog still
// chooses by the real name its model holds.
class CleanNameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return CleanOutsideText(QStyledItemDelegate::displayText(value, locale), OutsideField::FileName);
    }
};

void PrepareDialog(QFileDialog& dialog, int fileMode)
{
    // The folder's list and detail views; the side bar keeps its own drawing.
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView")) {
            view->setItemDelegate(new CleanNameDelegate(view));
        }
    }
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        if (edit->completer() && edit->completer()->popup()) {
            edit->completer()->popup()->setItemDelegate(new CleanNameDelegate(edit->completer()->popup()));
        }
    }
    dialog.setFileMode(static_cast<QFileDialog::FileMode>(fileMode));
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    FitDetailColumns(dialog);
}

void ApplyDirectoryAndSelection(QFileDialog& dialog, int fileMode, const QString& selectFile)
{
    if (fileMode == kModeDirectory) {
        dialog.setOption(QFileDialog::ReadOnly, true);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    }
    if (!selectFile.isEmpty()) {
        dialog.selectFile(selectFile);
    }
}

// Runs the dialog and remembers the folder of the first chosen entry with remember.
QList<QUrl> RunDialog(QFileDialog& dialog, void (*remember)(const QString&))
{
    dialog.setLabelText(QFileDialog::Reject, Tr("cancel"));
    const QList<QUrl> urls = dialog.exec() == QDialog::Accepted ? dialog.selectedUrls() : QList<QUrl>();
    if (!urls.isEmpty()) {
        remember(QFileInfo(urls.first().toLocalFile()).absolutePath());
    }
    return urls;
}

QList<QUrl> ShowOpenFamilyDialog(const QString& startFolder, const QString& caption, const QString& nameFilter,
    const QString& selectFile, int fileMode)
{
    QFileDialog dialog(nullptr, caption, startFolder, nameFilter);
    PrepareDialog(dialog, fileMode);
    dialog.setLabelText(QFileDialog::Accept, Tr("save"));
    if (CaptionIs(caption, QT_TRANSLATE_NOOP("QObject", "Save as"))) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else if (CaptionIs(caption, QT_TRANSLATE_NOOP("QObject", "Select folder"))) {
        dialog.setFileMode(static_cast<QFileDialog::FileMode>(kModeDirectoryOnly));
        dialog.setLabelText(QFileDialog::Accept, Tr("send"));
    } else if (CaptionIs(caption, QT_TRANSLATE_NOOP("QObject", "Network disk upload"))) {
        // keeps the settings above
    } else if (CaptionIs(caption, QT_TRANSLATE_NOOP("QObject", "Network disk download"))) {
        dialog.setAcceptMode(fileMode == kModeDirectory ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    } else {
        dialog.setLabelText(QFileDialog::Accept, Tr("open"));
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    ApplyDirectoryAndSelection(dialog, fileMode, selectFile);
    if (CaptionIs(caption, QT_TRANSLATE_NOOP("QObject", "send file"))) {
        dialog.setLabelText(QFileDialog::Accept, Tr("send"));
    }
    return RunDialog(dialog, &setLastOpenPath);
}

} // namespace

QList<QUrl> ShowFileDialog(const QString& caption, const QString& nameFilter, const QString& selectFile, int fileMode)
{
    return ShowOpenFamilyDialog(StartFolder(getLastOpenPath()), caption, nameFilter, selectFile, fileMode);
}

QList<QUrl> ShowFileDialogInDir(const QString& dir, const QString& caption, const QString& nameFilter,
    const QString& selectFile, int fileMode)
{
    return ShowOpenFamilyDialog(StartFolder(dir), caption, nameFilter, selectFile, fileMode);
}

QList<QUrl> ShowDownloadFileDialog(const QString& caption, const QString& nameFilter, const QString& selectFile,
    int fileMode)
{
    CFileDialog dialog(nullptr, caption, StartFolder(getDefaultSavePath()), nameFilter);
    PrepareDialog(dialog, fileMode);
    if (CaptionIs(caption, QT_TRANSLATE_NOOP("QObject", "Save as")) ||
        CaptionIs(caption, QT_TRANSLATE_NOOP("QObject", "Network disk download"))) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setLabelText(QFileDialog::Accept, Tr("save"));
    } else if (CaptionIs(caption, QT_TRANSLATE_NOOP("QObject", "Select folder"))) {
        dialog.setFileMode(static_cast<QFileDialog::FileMode>(kModeDirectoryOnly));
        dialog.setLabelText(QFileDialog::Accept, Tr("save"));
    } else if (CaptionIs(caption, QT_TRANSLATE_NOOP("QObject", "Network disk upload"))) {
        // the dialog keeps its own accept label
    } else {
        dialog.setLabelText(QFileDialog::Accept, Tr("open"));
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    ApplyDirectoryAndSelection(dialog, fileMode, selectFile);
    if (fileMode == QFileDialog::ExistingFile ||
        (nameFilter.contains(QLatin1String("(*)")) && dialog.acceptMode() == QFileDialog::AcceptOpen)) {
        dialog.setLabelText(QFileDialog::Accept, Tr("send"));
    }
    return RunDialog(dialog, &setDefaultSavePath);
}

} // namespace ClientUtils
