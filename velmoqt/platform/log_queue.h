#pragma once

#include "zr_gen/log_queue.h"

#include "crashdump/thread_start.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <string>

// The client's log sink. Any thread logs; a writer thread of its own appends the lines to
// "Client.log" in the log folder, archives the file once it grows beyond kMaxLogFileSize and
// prunes old log files. Logging threads never wait for the disk.
class CLogQueue final : public zr_gen::LogQueue {
public:
    static constexpr qint64 kMaxLogFileSize = 1048575;
    static constexpr int kMaxKeptLogFiles = 100;
    static constexpr int kMaxLogFileAgeDays = 7;

    // Writes to the client's log folder (GetLogDir).
    CLogQueue();
    // Writes to logDir (ending in "/"); an empty folder means no writer and no file.
    explicit CLogQueue(const QString& logDir);
    // Stops the writer and waits until it has written what was queued.
    ~CLogQueue() override;

    CLogQueue(const CLogQueue&) = delete;
    CLogQueue& operator=(const CLogQueue&) = delete;

    // Any thread. Levels above 1 are ignored.
    void Log(int32_t level, const std::string& text) override;
    // Any thread. The path of "Client.log" (UTF-8); the folder is created when missing.
    std::string GetLogFilePath() override;
    // Any thread but the writer's. The writer writes what is queued and ends; returns once it has.
    void Stop() override;
    // Any thread. Lines handed over that the writer has not taken yet.
    [[nodiscard]] size_t PendingLineCount();

    // The 7-character tag of a level; empty for unknown levels.
    static QString LevelTag(int32_t level);
    // "@0x" and the calling thread's id as 16 lower-case hexadecimal digits.
    static QString ThreadMark();
    static QString ThreadMark(quintptr threadId);
    // One line of the file, without the line end.
    static QString FormatLine(int32_t level, const QDateTime& writeTime, const QString& queuedLine);
    // Deletes the log files of logDir that are 7 or more days old, then the files with the
    // smallest names until at most 100 remain. "Client.log" and "update.log" always stay.
    static void PruneLogFiles(const QString& logDir, const QDateTime& now);

private:
    // A line as the caller hands it over; formatting waits for the writer thread.
    struct QueuedLine {
        size_t offset; // of its text in the batch's bytes
        size_t size;
        quintptr threadId;
        int32_t level;
    };
    // Lines in the order they were handed over, their texts packed one after another into blocks
    // of a fixed size. The writer takes every filled block at once and hands the written ones back
    // for reuse, so a logger never copies the backlog into a larger buffer under the lock and,
    // once the blocks are there, touches no fresh memory.
    struct Block {
        std::string bytes;
        std::vector<QueuedLine> lines;
    };
    using Batch = std::vector<std::unique_ptr<Block>>;
    static constexpr size_t kBlockBytes = 64 * 1024;
    static constexpr size_t kBlockLines = 512;
    // Written blocks kept for reuse beyond a burst (2 MiB of text).
    static constexpr size_t kMaxSpareBlocks = 32;
    // A backlog of this many blocks wakes the writer before its gathering pause ends.
    static constexpr size_t kWakeBlocks = kMaxSpareBlocks / 2;

    // Runs on the writer thread.
    void _writerLoop();
    // Under m_mutex: stopping, or a backlog to take before the gathering pause ends.
    [[nodiscard]] bool _writerHasWork() const;
    // Formats a batch and writes it in pieces of a bounded size; rolls the file over before the
    // first line that finds it above its limit.
    void _writeBatch(const Batch& batch);
    // Empties the written blocks and keeps up to kMaxSpareBlocks of them for the loggers.
    void _recycle(Batch& batch);
    void _appendLine(const QueuedLine& line, const std::string& bytes);
    // Writes and flushes m_text; the text is lost when the file cannot be opened.
    void _writeText();
    // Returns whether the file may be started afresh.
    bool _archiveLogFile(const QString& logFilePath);

    QString m_logDir;
    std::mutex m_mutex;
    std::mutex m_joinMutex; // one Stop joins the writer, others wait for it
    std::condition_variable m_writerWake; // Stop, a first line, or a backlog of kWakeBlocks
    Batch m_pending;
    Batch m_spare; // empty blocks for the loggers, under m_mutex
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_writerAlive{false};
    std::ofstream m_out;
    bool m_truncateOnOpen = false;
    // Writer thread only: the batch's formatted text, the file's size as the lines go in, and the
    // parts of a line that change rarely (the time changes once a second, the thread mark with
    // the thread).
    std::string m_text;
    qint64 m_fileSize = 0;
    qint64 m_timeSecond = -1;
    std::string m_timeText;
    quintptr m_markThread = 0;
    std::string m_markText;
    crashdump::Thread m_writer;
};
