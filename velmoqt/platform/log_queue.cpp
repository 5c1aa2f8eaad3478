#include "platform/log_queue.h"

#include "platform/app_paths.h"

#include "crashdump/thread_start.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>

#include <unistd.h>

namespace {

constexpr char kLogFileName[] = "Client.log";
constexpr char kUpdateLogFileName[] = "update.log";
constexpr char kLineTimeFormat[] = "yyyy.MM.dd hh.mm.ss";
constexpr char kArchiveTimeFormat[] = "yyyy.MM.dd.hhmmss";
constexpr auto kGatherLines = std::chrono::milliseconds(20);
constexpr auto kGatherPause = std::chrono::milliseconds(2);

const char* LevelTagText(int32_t level)
{
    switch (level) {
    case 0:
        return "INFO   ";
    case 1:
        return "DEBUG  ";
    case -1:
        return "WARNING";
    case -2:
        return "ERROR  ";
    case -3:
        return "FATAL  ";
    default:
        return "";
    }
}

} // namespace

CLogQueue::CLogQueue() : CLogQueue(GetLogDir()) {}

CLogQueue::CLogQueue(const QString& logDir) : m_logDir(logDir)
{
    if (m_logDir.isEmpty()) {
        return;
    }
    MakePrivateDir(m_logDir);
    m_writerAlive = true;
    m_writer = crashdump::Thread([this] { _writerLoop(); });
}

CLogQueue::~CLogQueue()
{
    Stop();
}

void CLogQueue::Log(int32_t level, const std::string& text)
{
    if (level > 1) {
        return;
    }
    const auto threadId = reinterpret_cast<quintptr>(QThread::currentThreadId());
    std::unique_lock<std::mutex> lock(m_mutex);
    // Without a writer nothing would ever take the line: keep no backlog.
    if (!m_writerAlive) {
        return;
    }
    bool wakeWriter = false;
    Block* block = m_pending.empty() ? nullptr : m_pending.back().get();
    // A line longer than a block gets one of its own.
    if (block == nullptr || (!block->lines.empty() && block->bytes.size() + text.size() > kBlockBytes)) {
        if (m_spare.empty()) {
            auto fresh = std::make_unique<Block>();
            fresh->bytes.reserve(kBlockBytes);
            fresh->lines.reserve(kBlockLines);
            m_pending.push_back(std::move(fresh));
        } else {
            m_pending.push_back(std::move(m_spare.back()));
            m_spare.pop_back();
        }
        block = m_pending.back().get();
        // The first line of an empty queue wakes the writer, which then gathers for a moment; a
        // burst is taken before it outgrows the blocks kept for reuse.
        wakeWriter = m_pending.size() == 1 || m_pending.size() == kWakeBlocks;
    }
    block->lines.push_back(QueuedLine{block->bytes.size(), text.size(), threadId, level});
    block->bytes.append(text);
    lock.unlock();
    if (wakeWriter) {
        m_writerWake.notify_one();
    }
}

std::string CLogQueue::GetLogFilePath()
{
    if (m_logDir.isEmpty()) {
        return {};
    }
    MakePrivateDir(m_logDir);
    return (m_logDir + QLatin1String(kLogFileName)).toUtf8().toStdString();
}

void CLogQueue::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_writerWake.notify_all();
    // The last lines before exit must reach the file: wait until the writer has drained the queue.
    std::lock_guard<std::mutex> joining(m_joinMutex);
    if (m_writer.Joinable() && m_writer.Id() != std::this_thread::get_id()) {
        m_writer.Join();
    }
}

size_t CLogQueue::PendingLineCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (const auto& block : m_pending) {
        count += block->lines.size();
    }
    return count;
}

QString CLogQueue::LevelTag(int32_t level)
{
    return QString::fromLatin1(LevelTagText(level));
}

QString CLogQueue::ThreadMark()
{
    return ThreadMark(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

QString CLogQueue::ThreadMark(quintptr threadId)
{
    return QStringLiteral("@0x%1").arg(static_cast<qulonglong>(threadId), 16, 16, QLatin1Char('0'));
}

QString CLogQueue::FormatLine(int32_t level, const QDateTime& writeTime, const QString& queuedLine)
{
    return LevelTag(level) + QLatin1Char(' ') + writeTime.toString(QLatin1String(kLineTimeFormat)) +
           QLatin1Char(' ') + queuedLine;
}

void CLogQueue::PruneLogFiles(const QString& logDir, const QDateTime& now)
{
    QStringList kept;
    const qint64 cutoff = now.addDays(-kMaxLogFileAgeDays).toSecsSinceEpoch();
    const QFileInfoList files =
        QDir(logDir).entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (name.size() < 4 || file.suffix() != QLatin1String("log") || name == QLatin1String(kLogFileName) ||
            name == QLatin1String(kUpdateLogFileName)) {
            continue;
        }
        // Linux keeps no settable creation time: an archive is never written again after it is
        // made, so its modification time tells its age.
        if (file.lastModified().toSecsSinceEpoch() <= cutoff) {
            QFile::remove(file.absoluteFilePath());
        } else {
            kept.append(file.absoluteFilePath());
        }
    }
    if (kept.size() <= kMaxKeptLogFiles) {
        return;
    }
    // Archive names begin with their time stamp, so the oldest go first.
    std::sort(kept.begin(), kept.end());
    for (int i = 0; i < kept.size() - kMaxKeptLogFiles; ++i) {
        QFile::remove(kept.at(i));
    }
}

void CLogQueue::_writerLoop()
{
    Batch batch;
    bool wrote = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (auto& block : batch) {
                if (block && m_spare.size() < kMaxSpareBlocks) {
                    m_spare.push_back(std::move(block));
                }
            }
            batch.clear();
            // Lines logged while a batch was written gather a moment longer: a writer back for
            // every few lines would meet the loggers at the lock all the time. A long backlog
            // is taken at once.
            if (wrote && !_writerHasWork()) {
                m_writerWake.wait_for(lock, kGatherPause, [this] { return _writerHasWork(); });
            }
            wrote = false;
            if (m_pending.empty()) {
                if (!m_running) {
                    m_writerAlive = false;
                    break;
                }
                // Asleep until a line comes: an idle program never wakes its writer. Then the lines
                // that follow it gather for a moment, so that the writer comes once for many.
                m_writerWake.wait(lock, [this] { return !m_pending.empty() || !m_running; });
                m_writerWake.wait_for(lock, kGatherLines, [this] { return _writerHasWork(); });
                continue;
            }
            // The whole backlog at once, so that busy loggers rarely meet the writer at the lock.
            std::swap(batch, m_pending);
        }
        _writeBatch(batch);
        _recycle(batch);
        wrote = true;
    }
    m_out.close();
}

bool CLogQueue::_writerHasWork() const
{
    return !m_running || m_pending.size() >= kWakeBlocks;
}

void CLogQueue::_recycle(Batch& batch)
{
    for (auto& block : batch) {
        // A block grown by one long line goes back to the allocator.
        if (block->bytes.capacity() > kBlockBytes || block->lines.capacity() > kBlockLines) {
            block.reset();
            continue;
        }
        block->bytes.clear();
        block->lines.clear();
    }
}

void CLogQueue::_writeBatch(const Batch& batch)
{
    const QString path = m_logDir + QLatin1String(kLogFileName);
    // The size on disk once per batch; within it the lines written are counted, so that a roll-over
    // falls before the same line as when the file is asked before each line.
    const QFileInfo file(path);
    m_fileSize = file.exists() ? file.size() : 0;
    m_text.clear();
    for (const auto& block : batch) {
        for (const QueuedLine& line : block->lines) {
            if (m_fileSize > kMaxLogFileSize) {
                _writeText();
                m_truncateOnOpen = _archiveLogFile(path);
                PruneLogFiles(m_logDir, QDateTime::currentDateTime());
                m_fileSize = m_truncateOnOpen ? 0 : QFileInfo(path).size();
            }
            const size_t before = m_text.size();
            _appendLine(line, block->bytes);
            m_fileSize += qint64(m_text.size() - before);
            // A long backlog goes out in pieces: the text's buffer stays small and warm instead of
            // growing to the backlog's size (and being given back) batch after batch.
            if (m_text.size() >= kBlockBytes) {
                _writeText();
            }
        }
    }
    _writeText();
    // One very long line should not pin its memory to the writer for good.
    if (m_text.capacity() > 2 * kBlockBytes) {
        std::string().swap(m_text);
    }
}

void CLogQueue::_appendLine(const QueuedLine& line, const std::string& bytes)
{
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != m_timeSecond) {
        m_timeSecond = second;
        m_timeText = QDateTime::fromSecsSinceEpoch(second).toString(QLatin1String(kLineTimeFormat)).toStdString();
    }
    if (m_markText.empty() || line.threadId != m_markThread) {
        m_markThread = line.threadId;
        m_markText = ThreadMark(line.threadId).toStdString();
    }
    m_text += LevelTagText(line.level);
    m_text += ' ';
    m_text += m_timeText;
    m_text += " [";
    m_text += m_markText;
    m_text += "] ";
    const char* text = bytes.data() + line.offset;
    const bool ascii =
        std::all_of(text, text + line.size, [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    if (ascii) {
        m_text.append(text, line.size);
    } else {
        // Through UTF-16 and back, as the line is read as UTF-8: a broken sequence is written as
        // a replacement character.
        m_text += QString::fromUtf8(text, static_cast<int>(line.size)).toUtf8().toStdString();
    }
    m_text += '\n';
}

void CLogQueue::_writeText()
{
    if (m_text.empty()) {
        return;
    }
    if (!m_out.is_open()) {
        const QString path = m_logDir + QLatin1String(kLogFileName);
        MakePrivateDir(m_logDir);
        const auto mode = std::ios::binary | std::ios::out | (m_truncateOnOpen ? std::ios::trunc : std::ios::app);
        m_out.open(QFile::encodeName(path).toStdString(), mode);
        if (!m_out.is_open()) {
            m_text.clear(); // these lines are lost; the next ones try again
            return;
        }
        MakePrivateFile(path);
        m_truncateOnOpen = false;
    }
    m_out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
    m_out.flush();
    m_text.clear();
}

bool CLogQueue::_archiveLogFile(const QString& logFilePath)
{
    m_out.close();
    // A second roll-over within the same second gets a numbered name; were the copy refused, the
    // file would stay above its limit and every further line would try again.
    const QString stamp = m_logDir + QDateTime::currentDateTime().toString(QLatin1String(kArchiveTimeFormat));
    QString archive = stamp + QLatin1Char('_') + QLatin1String(kLogFileName);
    for (int n = 1; QFileInfo::exists(archive); ++n) {
        archive = stamp + QLatin1Char('_') + QString::number(n) + QLatin1Char('_') + QLatin1String(kLogFileName);
    }
    // The file itself becomes the archive (a second name, then the first one dropped): no copy of
    // its bytes and no sync, so a roll-over costs the writer next to nothing. A file system without
    // hard links gets the copy.
    const QByteArray from = QFile::encodeName(logFilePath);
    if (::link(from.constData(), QFile::encodeName(archive).constData()) == 0) {
        ::unlink(from.constData());
    } else if (!QFile::copy(logFilePath, archive)) {
        // The writer cannot log about itself: the one place left to say it.
        qWarning("log roll-over: the log cannot be archived as %s", qPrintable(archive));
        return false;
    }
    MakePrivateFile(archive);
    return true;
}
