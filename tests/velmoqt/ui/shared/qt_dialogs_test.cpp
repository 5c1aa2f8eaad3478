// Qt's own file dialog as the program opens it, in each interface language: its own texts in that
// language (not Simplified Chinese whatever the choice), and its size, type and date columns wide
// enough for their headings and for what the folder holds.

#include "ui/shared/app_translations.h"

#include "client_utils/gui/file_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The texts Qt's own translation of each language gives three of the dialog's words, written out
// here: a check against the installed file itself would agree with any file.
struct Language {
    const char* code;
    const char* lookIn;
    const char* filesOfType;
    const char* size;
};
const Language kLanguages[] = {
    {"en-us", "Look in:", "Files of type:", "Size"},
    {"zh-cn", "查找范围：", "文件类型：", "体积"},
    {"zh-hk", "尋找於：", "檔案型態：", "大小"},
};

// Runs look on the file dialog the program opens, once it is shown, then closes it.
void WithFileDialog(const QString& folder, const std::function<void(QFileDialog&)>& look)
{
    bool looked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || looked) {
            return;
        }
        looked = true;
        look(*dialog);
        if (dialog) {
            dialog->reject();
        }
    });
    poll.start(20);
    // Bounded: a dialog never found is closed by the watchdog and the test reports it.
    QTimer::singleShot(20000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    ClientUtils::ShowFileDialogInDir(folder, QStringLiteral("Choose a file"), QStringLiteral("All (*)"), QString(),
                                     QFileDialog::ExistingFile);
    EXPECT_TRUE(looked) << "no file dialog was shown";
}

// Whether every row's text of a column fits the column's width in the view's font.
QString CutCell(QTreeView& view, int column)
{
    const QAbstractItemModel* model = view.model();
    const QModelIndex root = view.rootIndex();
    const int width = view.header()->sectionSize(column);
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, column, root);
        const QString text = index.data().toString();
        // The delegate's own margins beside the text.
        const int needed = view.fontMetrics().horizontalAdvance(text) + 2 * view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 2;
        if (needed > width) {
            return QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(width);
        }
    }
    return QString();
}

TEST(QtDialogs, TheFileDialogSpeaksTheChosenLanguageAndItsColumnsAreWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Entries of each kind: a file with a long type, a sizeable file, a folder.
    for (const auto& [name, size] : {std::make_pair("quarterly report.xlsx", 123456789), std::make_pair("a.txt", 27)}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("minutes")));

    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.code);
        // Qt keeps a dialog's column widths in its own settings file: each dialog here starts afresh.
        QTemporaryDir settings;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        AppTranslations::Install(QLatin1String(language.code));
        const QString installed = AppTranslations::InstallQt(QLatin1String(language.code));
        EXPECT_EQ(installed.isEmpty(), QLatin1String(language.code) == QLatin1String("en-us"));
        WithFileDialog(dir.path(), [&](QFileDialog& dialog) {
            const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
            const auto* fileType = dialog.findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
            ASSERT_TRUE(lookIn && fileType) << "Qt's own dialog, not a platform's";
            EXPECT_EQ(lookIn->text(), QString::fromUtf8(language.lookIn));
            EXPECT_EQ(fileType->text(), QString::fromUtf8(language.filesOfType));
            auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            auto* model = dialog.findChild<QFileSystemModel*>();
            ASSERT_TRUE(view && model);
            EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8(language.size));
            // The folder read, every entry shown: each column holds its heading and its texts.
            ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == 3; }, 10000));
            QTest::qWait(100);
            for (int column = 1; column < model->columnCount(); ++column) {
                const QString heading = model->headerData(column, Qt::Horizontal).toString();
                EXPECT_GE(view->header()->sectionSize(column), view->header()->sectionSizeHint(column))
                    << "the heading \"" << heading.toStdString() << "\" is cut";
                const QString cut = CutCell(*view, column);
                EXPECT_TRUE(cut.isEmpty()) << heading.toStdString() << ": " << cut.toStdString();
                // And in view, not past the view's right edge.
                EXPECT_LE(view->header()->sectionViewportPosition(column) + view->header()->sectionSize(column),
                          view->viewport()->width())
                    << heading.toStdString();
            }
        });
    }
    AppTranslations::Install(QStringLiteral("en-us"));
    AppTranslations::InstallQt(QStringLiteral("en-us"));
}

} // namespace
