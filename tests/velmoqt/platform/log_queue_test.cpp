/*
 * Exercises CLogQueue from the call to the file on disk. Log formats a line and queues it, and a
 * writer in the background appends it to Client.log, first moving a file that is above the size
 * limit to a dated archive. Stop and the destructor both drain the queue, so a test may read the
 * file directly after either, and otherwise has to poll for the text. Further tests cover the
 * access rights of the files, the pruning of old ones and the default folder.
 */
#include "core/log_message.h"
#include "core/log_queue_holder.h"
#include "platform/log_queue.h"
#include "platform/log_stream_qt.h"
#include "qstring_printer.h"
#include "temp_documents.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kWaitMs = 20000;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be opened reads as empty, so polling may begin before the
    // writer has created it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& content, const QDateTime& modified = {})
{
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.flush(); // a later flush would move the modification time again
    if (modified.isValid()) {
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

QStringList Archives(const QString& dir)
{
    // The pattern needs the underscore, so Client.log itself is not listed. The stamp runs from
    // year down to second, which makes name order also time order for names without a number.
    return QDir(dir).entryList({"*_Client.log"}, QDir::Files, QDir::Name);
}

class LogQueueTest : public ::testing::Test {
protected:
    QString Dir() const { return m_dir.path() + "/"; }
    QString LogFile() const { return Dir() + "Client.log"; }

    QTemporaryDir m_dir;
};

TEST(LogQueueFormat, LinesCarryTagTimeAndThreadMark)
{
    const QDateTime time(QDate(2024, 1, 2), QTime(13, 4, 5));
    const struct {
        int level;
        const char* expected;
    } cases[] = {
        {0, "INFO    2024.01.02 13.04.05 [@0x1] text"},
        {1, "DEBUG   2024.01.02 13.04.05 [@0x1] text"},
        {-1, "WARNING 2024.01.02 13.04.05 [@0x1] text"},
        {-2, "ERROR   2024.01.02 13.04.05 [@0x1] text"},
        {-3, "FATAL   2024.01.02 13.04.05 [@0x1] text"},
        {-7, " 2024.01.02 13.04.05 [@0x1] text"},
    };
    // The tag is padded to seven characters and followed by a space. An unknown level such as -7
    // has an empty tag without padding, so its line starts with that one space.
    for (const auto& c : cases) {
        EXPECT_EQ(CLogQueue::FormatLine(c.level, time, "[@0x1] text"), c.expected);
    }
}

TEST(LogQueueFormat, ThreadMarkHasSixteenHexDigitsPerThread)
{
    const QRegularExpression form("^@0x[0-9a-f]{16}$");
    const QString mainMark = CLogQueue::ThreadMark();
    QString workerMark;
    // The join comes before workerMark is read, so the two threads never use it at the same time.
    std::thread([&] { workerMark = CLogQueue::ThreadMark(); }).join();
    EXPECT_TRUE(form.match(mainMark).hasMatch()) << mainMark.toStdString();
    EXPECT_TRUE(form.match(workerMark).hasMatch()) << workerMark.toStdString();
    EXPECT_NE(mainMark, workerMark);
    EXPECT_EQ(mainMark, CLogQueue::ThreadMark());
}

TEST_F(LogQueueTest, StopDrainsEveryQueuedLineInOrder)
{
    {
        CLogQueue queue(Dir());
        // Levels above 1 are dropped: of these eight calls, 2 and 5 leave no line, so six lines
        // reach the file.
        for (int level : {-4, -3, -2, -1, 0, 1, 2, 5}) {
            queue.Log(level, "level " + std::to_string(level));
        }
        queue.Log(0, "\xe4\xb8\xad\xe6\x96\x87"); // UTF-8 passes through unchanged
        for (int i = 0; i < 500; ++i) {
            queue.Log(0, "n" + std::to_string(i));
        }
        queue.Stop();
    } // the destructor waits for the writer

    const QList<QByteArray> lines = ReadAll(LogFile()).split('\n');
    // Six level lines, one UTF-8 line, 500 numbered lines and the empty piece that split leaves
    // after the last newline make 508.
    ASSERT_EQ(lines.size(), 6 + 1 + 500 + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    // The empty first alternative is for level -4, which is written although it has no tag.
    const QRegularExpression form(R"(^(|FATAL  |ERROR  |WARNING|INFO   |DEBUG  ) \d{4}\.\d\d\.\d\d \d\d\.\d\d\.\d\d \[@0x[0-9a-f]{16}\] level (-4|-3|-2|-1|0|1)$)");
    const char* expectedLevels[] = {"-4", "-3", "-2", "-1", "0", "1"};
    for (int i = 0; i < 6; ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        const auto match = form.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_EQ(match.captured(2), expectedLevels[i]);
    }
    EXPECT_TRUE(lines[0].startsWith(" 20"));
    EXPECT_TRUE(lines[6].endsWith("] \xe4\xb8\xad\xe6\x96\x87"));
    for (int i = 0; i < 500; ++i) {
        EXPECT_TRUE(lines[7 + i].endsWith("] n" + QByteArray::number(i))) << lines[7 + i].toStdString();
    }
}


// Bursts of some megabytes (beyond the blocks the queue keeps, so the writer is woken before its
// poll), a line longer than a block and an empty one, twice (the second round on reused blocks):
// every line arrives whole, once and in order.
TEST_F(LogQueueTest, LongBurstsAndLongLinesArriveWholeInOrder)
{
    // With tag, time and thread mark a padded line comes to about 150 bytes, so the 30000 lines of
    // one round make roughly 4.5 MB.
    const std::string padding(90, 'p');
    const std::string longLine = "long " + std::string(200 * 1024, 'L');
    std::vector<std::string> expected;
    CLogQueue queue(Dir());
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 30000; ++i) {
            expected.push_back("r" + std::to_string(round) + " n" + std::to_string(i) + " " + padding);
            queue.Log(0, expected.back());
            if (i == 1500) {
                expected.push_back(longLine);
                queue.Log(0, longLine);
                expected.emplace_back();
                queue.Log(0, expected.back());
            }
        }
        // The second round starts only once the queue has run empty, otherwise it would just
        // lengthen the first burst.
        ASSERT_TRUE(QTest::qWaitFor([&] { return queue.PendingLineCount() == 0; }, kWaitMs));
    }
    queue.Stop();

    // The burst passes the roll-over limit: the archives and the current file together hold it.
    // Archives in the order made: by time stamp, then the numbered ones of the same second.
    QStringList archives = Archives(Dir());
    // "2024.01.02.130405_Client.log" has two parts and sorts as number 0, ahead of
    // "2024.01.02.130405_2_Client.log" with number 2. Plain name order would put the numbered one
    // first, because digits sort before "C", and would also place 10 before 2.
    const auto order = [](const QString& name) {
        const QStringList parts = name.split('_');
        return std::make_pair(parts[0], parts.size() == 3 ? parts[1].toInt() : 0);
    };
    std::sort(archives.begin(), archives.end(),
              [&](const QString& a, const QString& b) { return order(a) < order(b); });
    QByteArray all;
    for (const QString& archive : archives) {
        all += ReadAll(Dir() + archive);
    }
    // The current file holds the newest lines, so it goes after all archives.
    all += ReadAll(LogFile());
    const QList<QByteArray> lines = all.split('\n');
    ASSERT_EQ(lines.size(), int(expected.size()) + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        const QByteArray tail = "] " + QByteArray::fromStdString(expected[i]);
        // ASSERT ends the test at the first mismatch, since one lost line would shift all that
        // follow. The printed text is cut to 120 bytes because a line can be over 200 KB long.
        ASSERT_TRUE(lines[int(i)].endsWith(tail)) << i << ": " << lines[int(i)].left(120).toStdString();
    }
}
TEST_F(LogQueueTest, AppendsToTheFileOfAnEarlierRun)
{
    WriteFile(LogFile(), "earlier\n");
    {
        // Stop is not called here on purpose: leaving the block must be enough to get the line
        // written.
        CLogQueue queue(Dir());
        queue.Log(0, "later");
    }
    const QByteArray content = ReadAll(LogFile());
    EXPECT_TRUE(content.startsWith("earlier\nINFO    "));
    EXPECT_TRUE(content.endsWith("] later\n"));
}

TEST_F(LogQueueTest, RollsOverOnlyAboveTheLimit)
{
    // One byte less than the limit plus the newline gives a file of exactly the limit. That is not
    // yet above it, so the next line still goes into this file.
    const QByteArray limit(CLogQueue::kMaxLogFileSize - 1, 'x');
    WriteFile(LogFile(), limit + '\n');
    CLogQueue queue(Dir());

    queue.Log(0, "at the limit");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(LogFile()).endsWith("at the limit\n"); }, kWaitMs));
    EXPECT_TRUE(Archives(Dir()).isEmpty());
    // Taken once the line is on disk. The file is now above the limit, so the next line starts a
    // new one and the archive must keep exactly this size.
    const qint64 fullSize = QFileInfo(LogFile()).size();

    queue.Log(-1, "first of the new file");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(LogFile()).endsWith("first of the new file\n"); }, kWaitMs));

    const QStringList archives = Archives(Dir());
    ASSERT_EQ(archives.size(), 1);
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}\.\d\d\.\d\d\.\d{6}_Client\.log$)").match(archives[0]).hasMatch())
        << archives[0].toStdString();
    // The archive must be the old file unchanged: same size, same beginning, with the new line
    // only in the fresh file.
    const QByteArray archived = ReadAll(Dir() + archives[0]);
    EXPECT_EQ(archived.size(), fullSize);
    EXPECT_TRUE(archived.startsWith(limit));
    const QByteArray fresh = ReadAll(LogFile());
    EXPECT_TRUE(fresh.startsWith("WARNING "));
    EXPECT_EQ(fresh.count('\n'), 1);
}

// Lines handed over together are written together: the roll-over still falls before the first
// line that finds the file above its limit, and the lines that follow go to the fresh file.
TEST_F(LogQueueTest, ABurstRollsOverBeforeTheFirstLineAboveTheLimit)
{
    const QByteArray limit(CLogQueue::kMaxLogFileSize - 1, 'x');
    WriteFile(LogFile(), limit + '\n');
    CLogQueue queue(Dir());
    for (int i = 0; i < 300; ++i) {
        queue.Log(0, "burst " + std::to_string(i));
    }
    queue.Stop();

    const QStringList archives = Archives(Dir());
    ASSERT_EQ(archives.size(), 1);
    const QByteArray archived = ReadAll(Dir() + archives[0]);
    EXPECT_TRUE(archived.startsWith(limit));
    EXPECT_TRUE(archived.endsWith("] burst 0\n"));
    const QList<QByteArray> fresh = ReadAll(LogFile()).split('\n');
    ASSERT_EQ(fresh.size(), 299 + 1);
    // The fresh file begins with "burst 1", so its line i - 1 holds burst i.
    for (int i = 1; i < 300; ++i) {
        EXPECT_TRUE(fresh[i - 1].startsWith("INFO    ")) << fresh[i - 1].toStdString();
        EXPECT_TRUE(fresh[i - 1].endsWith("] burst " + QByteArray::number(i))) << fresh[i - 1].toStdString();
    }
}

TEST_F(LogQueueTest, ARollOverWhoseNameIsTakenArchivesUnderANumberedName)
{
    // Already above the limit before anything is logged, so the first line causes the roll-over.
    const QByteArray over(CLogQueue::kMaxLogFileSize + 1, 'x');
    WriteFile(LogFile(), over);
    // Every archive name of the next minute is taken, as after a roll-over within the same second.
    const QDateTime now = QDateTime::currentDateTime();
    // Starting one second back and running to 59 ahead leaves room for the time that passes until
    // the writer picks a name.
    for (int s = -1; s < 60; ++s) {
        WriteFile(Dir() + now.addSecs(s).toString("yyyy.MM.dd.hhmmss") + "_Client.log", "");
    }
    CLogQueue queue(Dir());
    queue.Log(0, "kept");
    queue.Log(0, "next");
    queue.Stop();

    // The file started afresh once instead of staying above its limit and retrying on each line.
    EXPECT_TRUE(ReadAll(LogFile()).startsWith("INFO "));
    EXPECT_EQ(ReadAll(LogFile()).count('\n'), 2);
    const QStringList numbered = QDir(Dir()).entryList({"*_1_Client.log"}, QDir::Files);
    ASSERT_EQ(numbered.size(), 1);
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}\.\d\d\.\d\d\.\d{6}_1_Client\.log$)").match(numbered[0]).hasMatch());
    EXPECT_EQ(ReadAll(Dir() + numbered[0]), over);
}

TEST_F(LogQueueTest, StopReturnsOnlyOnceTheLastLinesAreWritten)
{
    CLogQueue queue(Dir());
    for (int i = 0; i < 200; ++i) {
        queue.Log(0, "before exit " + std::to_string(i));
    }
    queue.Stop();
    // No wait here: whatever Stop left unwritten would be lost at exit.
    EXPECT_TRUE(ReadAll(LogFile()).endsWith("] before exit 199\n"));
    EXPECT_EQ(queue.PendingLineCount(), 0u);
    // A line logged after Stop is dropped, and a second Stop must return as well and not wait for
    // a writer that has ended.
    queue.Log(0, "after stop");
    queue.Stop();
    EXPECT_EQ(ReadAll(LogFile()).indexOf("after stop"), -1);
}

TEST_F(LogQueueTest, LogFilesAreForTheOwnerOnlyWhateverTheUmask)
{
    // A umask of 0 takes no rights away, so any restriction found below was set by the queue
    // itself.
    const mode_t oldMask = ::umask(0);
    const QString dir = Dir() + "log/";
    {
        CLogQueue queue(dir);
        queue.Log(0, "first");
        queue.Stop();
    }
    // An existing file of an earlier run is tightened when it is opened again.
    ASSERT_TRUE(QFile::setPermissions(dir + "Client.log", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ReadOther | QFileDevice::ReadGroup));
    // Truncating an existing file keeps its permissions, so the loosened rights from above remain.
    // The size above the limit forces a roll-over, which brings an archive into the check too.
    WriteFile(dir + "Client.log", QByteArray(CLogQueue::kMaxLogFileSize + 1, 'x'));
    {
        CLogQueue queue(dir);
        queue.Log(0, "rolled over");
        queue.Stop();
    }
    ::umask(oldMask);
    // Qt reports the rights of the file's owner and of the current user separately. The test owns
    // the files, so both sets are expected.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                           QFileDevice::WriteUser;
    // A folder needs the execute right as well, or its owner could not open the files in it.
    const auto ownerFolder = ownerOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    EXPECT_EQ(QFileInfo(dir).permissions(), ownerFolder);
    EXPECT_EQ(QFileInfo(dir + "Client.log").permissions(), ownerOnly);
    const QStringList archives = Archives(dir);
    ASSERT_EQ(archives.size(), 1);
    EXPECT_EQ(QFileInfo(dir + archives[0]).permissions(), ownerOnly);
}

TEST_F(LogQueueTest, PrunesByAgeThenByCount)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Client.log and update.log are this old too and must survive by name. SHOUT.LOG and
    // notes.log.txt survive because the ".log" ending is matched by case and at the end of the
    // name only.
    const QDateTime old = now.addDays(-10);
    WriteFile(Dir() + "Client.log", "c", old);
    WriteFile(Dir() + "update.log", "u", old);
    WriteFile(Dir() + "2020.01.01.000000_Client.log", "a", old);
    // The age limit includes its edge: a file of exactly seven days is removed and one of six days
    // stays.
    WriteFile(Dir() + "exactly-seven-days.log", "a", now.addDays(-7));
    WriteFile(Dir() + "six-days.log", "a", now.addDays(-6));
    WriteFile(Dir() + "SHOUT.LOG", "a", old);
    WriteFile(Dir() + "notes.log.txt", "a", old);
    WriteFile(Dir() + ".log", "a", old);
    // A folder with a matching name must be left alone.
    QDir().mkpath(Dir() + "folder.log");

    // `now` is passed in, so the ages are exact however long the setup took.
    CLogQueue::PruneLogFiles(Dir(), now);

    QStringList left = QDir(Dir()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, (QStringList{"Client.log", "SHOUT.LOG", "folder.log", "notes.log.txt", "six-days.log",
                                 "update.log"}));

    // Removed so that the archives made below are the only files the count can apply to.
    QDir(Dir()).remove("six-days.log");
    for (int i = 0; i < 150; ++i) {
        // One day old, so the age rule spares them all and only the count decides. Of the numbers
        // 000 to 149 the hundred highest names stay, which makes 050 the first one left.
        WriteFile(Dir() + QString("2024.05.%1.120000_Client.log").arg(i, 3, 10, QChar('0')), "a", now.addDays(-1));
    }
    CLogQueue::PruneLogFiles(Dir(), now);
    const QStringList archives = Archives(Dir());
    ASSERT_EQ(archives.size(), 100);
    EXPECT_EQ(archives.first(), "2024.05.050.120000_Client.log");
    EXPECT_TRUE(QFileInfo::exists(Dir() + "Client.log"));
    EXPECT_TRUE(QFileInfo::exists(Dir() + "update.log"));
}

TEST_F(LogQueueTest, QtTextsAreLoggedAsUtf8)
{
    {
        auto queue = std::make_shared<CLogQueue>(Dir());
        zr::LogQueueHolder::GetInstance()->SetLogQueue(queue);
        ZLOG_INFO << "path:" << QString::fromUtf8("文档/a.txt") << " raw:" << QByteArray("bytes");
        // Taking the queue out of the holder leaves the local pointer to release it, so it is
        // drained at the end of the block, before the file is read.
        zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
    }
    EXPECT_NE(ReadAll(LogFile()).indexOf("path:\xe6\x96\x87\xe6\xa1\xa3/a.txt raw:bytes ("), -1);
}

TEST(LogQueueFolder, WithoutFolderNothingIsWritten)
{
    // Braces are needed: with round brackets around QString() this line would declare a function.
    CLogQueue queue{QString()};
    queue.Log(0, "goes nowhere");
    EXPECT_EQ(queue.GetLogFilePath(), "");
    queue.Stop();
}

TEST(LogQueueFolder, DefaultFolderIsTheClientLogFolder)
{
    velmo::test::TempDocuments docs;
    {
        // The default constructor picks the folder by itself, so the temporary documents must be
        // set up before it runs.
        CLogQueue queue;
        EXPECT_EQ(QString::fromStdString(queue.GetLogFilePath()), docs.AppData() + "log/Client.log");
        queue.Log(0, "hello");
    }
    EXPECT_TRUE(ReadAll(docs.AppData() + "log/Client.log").endsWith("] hello\n"));
}

} // namespace
