#include "client_utils/gui/file_dialog.h"
#include "client_utils/gui/file_dialogs.h"
#include "client_utils/gui/last_folder_settings.h"

#include "../../platform/temp_documents.h"
#include "gui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace ClientUtils;

namespace {

const auto kDirectoryOnly = static_cast<QFileDialog::FileMode>(4);

// Hands the next file dialog that opens to act once the dialog runs its own event loop; act
// closes it. Closed any earlier (while exec is still showing it, which may handle events), the
// dialog would hide before its loop starts and that loop would then never end.
void OnNextDialog(std::function<void(QFileDialog*)> act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    const int outerLoops = QThread::currentThread()->loopLevel();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, outerLoops] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || QThread::currentThread()->loopLevel() <= outerLoops) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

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
    OnNextDialog([&seen](QFileDialog* dialog) {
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
    OnNextDialog([path](QFileDialog* dialog) {
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept is protected
    });
    return show();
}

class FileDialogsTest : public ::testing::Test {
protected:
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

} // namespace
