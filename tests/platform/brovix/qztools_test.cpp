/*
 * Writes a stylesheet of just over 70000 bytes to a temporary folder and checks that it reads back
 * as its full UTF-8 text, while a missing file, a folder and an empty path give an empty string.
 */
#include "qztools.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(QzTools, ReadsAWholeFileAsUtf8AndNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/style.qss");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray content = QByteArray("QLabel { color: #333; }\n/* \xe4\xb8\xad\xe6\x96\x87 */\n") + QByteArray(70000, 'x');
    file.write(content);
    // Closing flushes the last buffered bytes before the path is read.
    file.close();

    EXPECT_EQ(QzTools::readAllFileContents(path), QString::fromUtf8(content));
    EXPECT_TRUE(QzTools::readAllFileContents(dir.path() + QStringLiteral("/missing.qss")).isEmpty());
    EXPECT_TRUE(QzTools::readAllFileContents(dir.path()).isEmpty()); // a folder
    EXPECT_TRUE(QzTools::readAllFileContents(QString()).isEmpty());
}

} // namespace
