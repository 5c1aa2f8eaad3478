#include "client_utils/gui/file_dialog.h"
#include "client_utils/gui/file_dialogs.h"
#include "client_utils/gui/last_folder_settings.h"

#include "../../platform/temp_documents.h"
#include "gui_test_support.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStyledItemDelegate>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

using namespace ClientUtils;

namespace {

const auto kDirectoryOnly = static_cast<QFileDialog::FileMode>(4);

// Every dialog on show, the innermost modal one first.
QList<QDialog*> ShownDialogs()
{
    QList<QDialog*> shown;
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()); modal && modal->isVisible()) {
        shown.append(modal);
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog && dialog->isVisible() && !shown.contains(dialog)) {
            shown.append(dialog);
        }
    }
    return shown;
}

// The modal file dialog on show: Qt's active modal widget, or else any modal file dialog among the
// top-level widgets (one whose window Qt does not count as modal, such as a platform's own).
QFileDialog* ShownFileDialog()
{
    for (QDialog* dialog : ShownDialogs()) {
        if (auto* files = qobject_cast<QFileDialog*>(dialog); files && files->isModal()) {
            return files;
        }
    }
    return nullptr;
}

// Answers the next file dialog with act once the dialog runs its own event loop; act closes it.
// Closed any earlier (while exec is still showing it, which may handle events), the dialog would
// hide before its loop starts and that loop would then never end. A watchdog of its own (a timer
// does not fire again while its slot runs, and act may open a message box) rejects every dialog
// still on show after a bounded wait and fails the test, so that a dialog never found, or found
// and left open, or a message box over it, ends the test instead of hanging it. Lives while the
// code under test shows the dialog.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::function<void(QFileDialog*)> act, int watchdogMs = 20000)
        : m_act(std::move(act)), m_outerLoops(QThread::currentThread()->loopLevel()), m_watchdogMs(watchdogMs)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { _answer(); });
        m_poll.start(5);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] { _rejectShownDialogs(); });
        m_watchdog.start(watchdogMs);
    }
    ~DialogAnswerer()
    {
        if (!m_answered && !m_reported) {
            ADD_FAILURE() << "no file dialog was shown";
        }
    }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

private:
    void _answer()
    {
        QFileDialog* dialog = ShownFileDialog();
        if (!dialog || QThread::currentThread()->loopLevel() <= m_outerLoops) {
            return;
        }
        m_poll.stop();
        m_answered = true;
        m_act(dialog);
    }

    void _rejectShownDialogs()
    {
        // Keeps at it until the code under test returns.
        m_watchdog.setInterval(100);
        QStringList rejected;
        for (const QPointer<QDialog> dialog : ShownDialogs()) {
            if (!dialog) {
                continue;
            }
            rejected.append(QStringLiteral("%1 \"%2\"").arg(QLatin1String(dialog->metaObject()->className()),
                                                             dialog->windowTitle()));
            dialog->reject();
            if (dialog && dialog->isVisible()) {
                dialog->hide();
            }
        }
        if (!m_reported) {
            m_reported = true;
            ADD_FAILURE() << (m_answered ? "the file dialog stayed open after it was answered"
                                         : "no file dialog was found to answer")
                          << "; after " << m_watchdogMs
                          << " ms rejected: " << rejected.join(QStringLiteral(", ")).toStdString();
        }
    }

    std::function<void(QFileDialog*)> m_act;
    const int m_outerLoops;
    const int m_watchdogMs;
    QTimer m_poll;
    QTimer m_watchdog;
    bool m_answered = false;
    bool m_reported = false;
};

struct Seen {
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QString acceptLabel;
    QString rejectLabel;
    QString directory;
    bool readOnly = false;
    bool dirsOnly = false;
};

// Opens a dialog through show, records what it looked like and cancels it.
Seen Inspect(const std::function<QList<QUrl>()>& show)
{
    Seen seen;
    DialogAnswerer answer([&seen](QFileDialog* dialog) {
        seen.acceptMode = dialog->acceptMode();
        seen.fileMode = dialog->fileMode();
        seen.acceptLabel = dialog->labelText(QFileDialog::Accept);
        seen.rejectLabel = dialog->labelText(QFileDialog::Reject);
        seen.directory = QDir(dialog->directory()).absolutePath();
        seen.readOnly = dialog->testOption(QFileDialog::ReadOnly);
        seen.dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
        dialog->reject();
    });
    EXPECT_TRUE(show().isEmpty());
    return seen;
}

// Opens a dialog through show and chooses path in it.
QList<QUrl> Choose(const std::function<QList<QUrl>()>& show, const QString& path)
{
    DialogAnswerer answer([path](QFileDialog* dialog) {
        // The dialog leaves its name box alone while the box has the focus (the user may be typing
        // in it), and whether the box got the focus yet depends on timing.
        if (QWidget* focus = dialog->focusWidget()) {
            focus->clearFocus();
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept is protected
    });
    return show();
}

// Shows a dialog through show while an answerer with a short watchdog acts on it.
void ShowWithShortWatchdog(const std::function<void()>& show, std::function<void(QFileDialog*)> act)
{
    DialogAnswerer answer(std::move(act), 300);
    show();
}

class FileDialogsTest : public ::testing::Test {
protected:
    // A platform's own dialog is no widget the answer can reach.
    void SetUp() override { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    velmo::test::TempDocuments m_documents;
};

TEST_F(FileDialogsTest, TheCaptionDecidesTheOpenFamilysDialog)
{
    const QString filter = QStringLiteral("All (*)");
    Seen seen = Inspect([&] { return ShowFileDialog(QStringLiteral("Save as report"), filter, QString(), 0); });
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("save"));
    EXPECT_EQ(seen.rejectLabel, QStringLiteral("cancel"));

    seen = Inspect([&] { return ShowFileDialog(QStringLiteral("Please Save as"), filter, QString(), 0); });
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("open"));

    seen = Inspect([&] { return ShowFileDialog(QStringLiteral("send file"), filter, QString(), 3); });
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("send"));

    seen = Inspect([&] { return ShowFileDialog(QStringLiteral("Select folder"), filter, QString(), 0); });
    EXPECT_EQ(seen.fileMode, kDirectoryOnly);
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("send"));

    seen = Inspect([&] { return ShowFileDialog(QStringLiteral("Network disk upload"), filter, QString(), 2); });
    EXPECT_EQ(seen.fileMode, QFileDialog::Directory);
    EXPECT_TRUE(seen.readOnly);
    EXPECT_TRUE(seen.dirsOnly);
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("save"));

    seen = Inspect([&] { return ShowFileDialog(QStringLiteral("Network disk download"), filter, QString(), 0); });
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    seen = Inspect([&] { return ShowFileDialog(QStringLiteral("Network disk download"), filter, QString(), 2); });
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
}

TEST_F(FileDialogsTest, TheCaptionDecidesTheDownloadDialog)
{
    Seen seen = Inspect([] { return ShowDownloadFileDialog(QStringLiteral("Network disk download"), QString(), QString(), 0); });
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("save"));
    EXPECT_EQ(seen.rejectLabel, QStringLiteral("cancel"));

    seen = Inspect([] { return ShowDownloadFileDialog(QStringLiteral("Select folder"), QString(), QString(), 0); });
    EXPECT_EQ(seen.fileMode, kDirectoryOnly);
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("save"));

    // Mode 1 and an open dialog for "(*)" both send.
    seen = Inspect([] { return ShowDownloadFileDialog(QStringLiteral("Attach"), QString(), QString(), 1); });
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("send"));
    seen = Inspect([] { return ShowDownloadFileDialog(QStringLiteral("Attach"), QStringLiteral("All (*)"), QString(), 0); });
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("send"));
    seen = Inspect([] { return ShowDownloadFileDialog(QStringLiteral("Attach"), QStringLiteral("Text (*.txt)"), QString(), 0); });
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("open"));
    EXPECT_EQ(seen.fileMode, QFileDialog::ExistingFile);
}

TEST_F(FileDialogsTest, EachFamilyRemembersItsOwnFolder)
{
    const QString documents = QDir(m_documents.Documents()).absolutePath();
    const QString openFolder = m_documents.Root() + QStringLiteral("/in");
    const QString saveFolder = m_documents.Root() + QStringLiteral("/out");
    QDir().mkpath(openFolder);
    QDir().mkpath(saveFolder);
    QDir().mkpath(documents);
    const QString picked = openFolder + QStringLiteral("/a.txt");
    guitest::SavePicture(openFolder + QStringLiteral("/a.png"), QSize(1, 1));
    QFile::copy(openFolder + QStringLiteral("/a.png"), picked);

    EXPECT_EQ(Inspect([] { return ShowFileDialog(QStringLiteral("Open"), QString(), QString(), 1); }).directory, documents);
    const QList<QUrl> chosen = Choose([] { return ShowFileDialog(QStringLiteral("Open"), QString(), QString(), 1); }, picked);
    EXPECT_EQ(chosen, QList<QUrl>{QUrl::fromLocalFile(picked)});
    EXPECT_EQ(getLastOpenPath(), openFolder);
    EXPECT_EQ(Inspect([] { return ShowFileDialog(QStringLiteral("Open"), QString(), QString(), 1); }).directory, openFolder);

    // The save family starts apart and keeps its own choice.
    EXPECT_EQ(Inspect([] { return ShowDownloadFileDialog(QStringLiteral("Save as"), QString(), QString(), 0); }).directory,
        documents);
    const QString target = saveFolder + QStringLiteral("/new.txt");
    Choose([] { return ShowDownloadFileDialog(QStringLiteral("Save as"), QString(), QString(), 0); }, target);
    EXPECT_EQ(getDefaultSavePath(), saveFolder);
    EXPECT_EQ(getLastOpenPath(), openFolder);

    // A cancelled dialog stores nothing.
    Inspect([] { return ShowDownloadFileDialog(QStringLiteral("Save as"), QString(), QString(), 0); });
    EXPECT_EQ(getDefaultSavePath(), saveFolder);
}

TEST_F(FileDialogsTest, ClientDialogStaysOpenOnEmptySelectionAndAnnouncesSeveralFiles)
{
    const QString folder = m_documents.Root();
    guitest::SavePicture(folder + QStringLiteral("/one.png"), QSize(1, 1));
    guitest::SavePicture(folder + QStringLiteral("/two.png"), QSize(1, 1));

    CFileDialog dialog(nullptr, QStringLiteral("pick"), folder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    QSignalSpy selected(&dialog, &QFileDialog::filesSelected);
    dialog.show();
    ASSERT_TRUE(dialog.selectedFiles().isEmpty());
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(selected.count(), 0);

    dialog.selectFile(QStringLiteral("\"one.png\" \"two.png\""));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_GE(selected.count(), 1);
    EXPECT_EQ(selected.first().first().toStringList().size(), 2);
}

TEST_F(FileDialogsTest, ItsListsShowANameReadFromDiskCleanedAndItChoosesTheRealFile)
{
    const QString folder = m_documents.Root() + QStringLiteral("/sig");
    QDir().mkpath(folder);
    // An override would show this executable as "Sigexe.jpg".
    const QString real = folder + QStringLiteral("/Sig\u202Egpj.exe");
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    QStringList shown;
    DialogAnswerer answer([&](QFileDialog* dialog) {
        for (const char* name : {"listView", "treeView"}) {
            auto* view = dialog->findChild<QAbstractItemView*>(QLatin1String(name));
            auto* delegate = view ? qobject_cast<QStyledItemDelegate*>(view->itemDelegate()) : nullptr;
            if (!delegate) {
                continue;
            }
            // The folder's model fills on a thread of its own.
            QElapsedTimer waited;
            waited.start();
            while (view->model()->rowCount(view->rootIndex()) == 0 && waited.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            const QModelIndex entry = view->model()->index(0, 0, view->rootIndex());
            shown << delegate->displayText(entry.data(), QLocale());
        }
        if (QWidget* focus = dialog->focusWidget()) {
            focus->clearFocus();
        }
        dialog->selectFile(real);
        static_cast<QDialog*>(dialog)->accept();
    });
    const QList<QUrl> chosen =
        ShowFileDialogInDir(folder, QStringLiteral("send file"), QStringLiteral("All (*)"), QString(), 1);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Siggpj.exe"), QStringLiteral("Siggpj.exe")}));
    EXPECT_EQ(chosen, QList<QUrl>{QUrl::fromLocalFile(real)}) << "the file keeps its real name";
}

// A dialog nobody closes ends the test with a failure that says what was left open, rather than
// holding it until the time-out.
TEST_F(FileDialogsTest, TheWatchdogRejectsADialogLeftOpenAndSaysSo)
{
    const auto openDialog = [] { ShowFileDialog(QStringLiteral("Open"), QString(), QString(), 1); };
    EXPECT_NONFATAL_FAILURE(ShowWithShortWatchdog(openDialog, [](QFileDialog*) {}),
                            "the file dialog stayed open after it was answered; after 300 ms rejected: QFileDialog");

    const auto boxOnTop = [](QFileDialog* dialog) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Stray"), QStringLiteral("left open"), QMessageBox::Ok,
                        dialog);
        box.exec();
    };
    EXPECT_NONFATAL_FAILURE(ShowWithShortWatchdog(openDialog, boxOnTop), "rejected: QMessageBox \"Stray\", QFileDialog");

    const auto otherDialog = [] {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Not a file dialog"));
        dialog.exec();
    };
    EXPECT_NONFATAL_FAILURE(ShowWithShortWatchdog(otherDialog, [](QFileDialog*) {}),
                            "no file dialog was found to answer; after 300 ms rejected: QDialog \"Not a file dialog\"");
    EXPECT_TRUE(ShownDialogs().isEmpty());
}

} // namespace
