// Every thread of the program starts through the thread starter (crashdump/thread_start.h and
// qt_thread_start.h), which gives it the alternate stack a stack overflow needs to leave a dump:
// the program's sources start no thread another way.

#include "test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The folders of the program and its libraries (the tests and tools start threads as they like).
const char* const kProgramFolders[] = {"velmoqt", "platform", "zrapi", "framix", "inputagent"};

// The starter itself.
const char* const kStarterFiles[] = {"platform/crashdump/thread_start.h", "platform/crashdump/thread_start.cpp",
                                     "platform/crashdump/qt_thread_start.h", "platform/crashdump/qt_thread_start.cpp"};

// A way to start a thread that the check looks for. The name only labels the report; the pattern
// decides, and it is searched for anywhere in a line that CodeOf has already cut, so it has to
// bring its own word bounds.
struct Way {
    const char* name;
    const char* pattern;
};

// Each way to start a thread that does not go through the starter.
const Way kOtherWays[] = {
    {"std::thread", R"(\bstd::j?thread\b(?!::id))"},
    {"std::async", R"(\bstd::async\b)"},
    {"pthread_create", R"(\bpthread_create\b)"},
    {"a QThread made here",
     R"(\bnew\s+QThread\b|\bQThread::create\b|(?<!public )(?<!protected )(?<!private )\bQThread\s*[({])"
     R"(|\bQThread\s+\w+\s*[;({=])"},
    {"a class deriving from QThread", R"(\b(public|protected|private)\s+QThread\b)"},
    {"QThreadPool", R"(\bQThreadPool\b(?!::globalInstance\(\)->maxThreadCount\(\)))"},
    {"QRunnable", R"(\bQRunnable\b)"},
    {"QtConcurrent", R"(\bQtConcurrent::(?!(Unordered|Ordered|Sequential)Reduce\b)\w+)"},
};

// The line without its comment and string literals (a rough cut, enough for these patterns).
QString CodeOf(const QString& line, bool& inBlockComment)
{
    // The caller keeps inBlockComment between calls, so the lines of a text have to come in order,
    // and the flag has to be false at the start of a new text.
    QString code;
    for (int i = 0; i < line.size(); ++i) {
        if (inBlockComment) {
            // On the last character midRef gives a piece of one character, which equals no
            // two-character marker, so looking ahead does not run past the end.
            if (line.midRef(i, 2) == QLatin1String("*/")) {
                inBlockComment = false;
                ++i;
            }
            continue;
        }
        if (line.midRef(i, 2) == QLatin1String("//")) {
            break;
        }
        if (line.midRef(i, 2) == QLatin1String("/*")) {
            inBlockComment = true;
            // This step and the loop's own pass both characters of the marker, so the star that
            // opens a comment cannot also close it when a slash follows.
            ++i;
            continue;
        }
        if (line.at(i) == QLatin1Char('"')) {
            // Stops on the closing quote, which the outer loop then steps over; a backslash takes
            // the next character with it. So "a\"b" + x becomes "" + x, and a string left open
            // swallows the rest of its line.
            for (++i; i < line.size() && line.at(i) != QLatin1Char('"'); ++i) {
                if (line.at(i) == QLatin1Char('\\')) {
                    ++i;
                }
            }
            code += QLatin1String("\"\"");
            continue;
        }
        code += line.at(i);
    }
    // A preprocessor line counts as no code, which lets #include <QThreadPool> pass. The test
    // comes after the loop so that a block comment opened on such a line still carries over to the
    // next.
    return code.trimmed().startsWith(QLatin1Char('#')) ? QString() : code;
}

// "<way>: <line>" for each line of text that starts a thread another way.
QStringList OtherWays(const QString& text)
{
    // Compiled on the first call and reused, since the scan comes here for each source file. The
    // pairs keep bare pointers to the names, which live in the constant table.
    static const auto patterns = [] {
        std::vector<std::pair<const char*, QRegularExpression>> compiled;
        for (const Way& way : kOtherWays) {
            compiled.emplace_back(way.name, QRegularExpression(QString::fromLatin1(way.pattern)));
        }
        return compiled;
    }();
    QStringList found;
    bool inBlockComment = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString code = CodeOf(line, inBlockComment);
        // A line is reported once for each pattern it matches. The lookbehinds before QThread keep
        // "class CWorker : public QThread {" out of the fourth pattern, although a brace follows
        // the name, so only the deriving pattern reports it.
        for (const auto& [name, pattern] : patterns) {
            if (pattern.match(code).hasMatch()) {
                // Both values go in with one call, so a %1 or %2 in the source line itself is not
                // filled in.
                found << QStringLiteral("%1: %2").arg(QLatin1String(name), line.trimmed());
            }
        }
    }
    return found;
}

// Tries the patterns on single lines: a pattern that matched nothing would let the scan of the
// sources below pass without having checked anything.
TEST(ThreadStart, TheCheckFindsEachOtherWayAndPassesTheStartersOwn)
{
    const char* const otherWays[] = {
        "std::thread([] { Work(); }).detach();",
        "m_workers.emplace_back(std::thread(loop));",
        "std::vector<std::thread> m_workers;",
        "auto done = std::async(std::launch::async, Work);",
        "pthread_create(&id, nullptr, &Run, nullptr);",
        "auto* audio = new QThread();",
        "QThread worker;",
        "QThread::create([] { Work(); })->start();",
        "class CWorker : public QThread {",
        "QThreadPool m_pool;",
        "QThreadPool::globalInstance()->start([] { Work(); });",
        "class CJob final : public QRunnable {",
        "QtConcurrent::run([] { Work(); });",
        "const auto kept = QtConcurrent::blockingFiltered(items, Keep);",
    };
    for (const char* line : otherWays) {
        // Exactly one, not at least one: a sample that two patterns match fails here too.
        EXPECT_EQ(OtherWays(QString::fromLatin1(line)).size(), 1) << line;
    }
    // Near misses that have to pass: std::thread::id is let through by a lookahead, QThread* by
    // the star that stands where the pattern wants a space and a name, and the pool's
    // maxThreadCount() because it only reads a number.
    const char* const starterWays[] = {
        "crashdump::StartThread([self] { self->_load(); });",
        "crashdump::Thread m_writer;",
        "m_writer = crashdump::Thread([this] { _writerLoop(); });",
        "class CTaskWorkThread : public crashdump::QtThread {",
        "crashdump::QtPool m_pool{1, -1};",
        "crashdump::RunConcurrently([path] { return Key(path); }).result();",
        "crashdump::BlockingMappedReduced<QJsonArray>(msgs, convert, Append, QtConcurrent::UnorderedReduce);",
        "const std::thread::id self = std::this_thread::get_id();",
        "QThread* thread = QThread::currentThread();",
        "QThread::msleep(10);",
        "std::max(1, QThreadPool::globalInstance()->maxThreadCount())",
        "#include <QThreadPool>",
        "// a std::thread would lose the dump",
        "ZLOG_INFO << \"std::thread\";",
    };
    for (const char* line : starterWays) {
        EXPECT_TRUE(OtherWays(QString::fromLatin1(line)).isEmpty()) << line;
    }
}

TEST(ThreadStart, TheProgramStartsEveryThreadThroughTheStarter)
{
    const QString root = velmo::test::SourceDir();
    QStringList starter;
    for (const char* file : kStarterFiles) {
        // Built from the same root and slash as the folders below, because the paths are compared
        // as plain text.
        starter << root + QLatin1Char('/') + QLatin1String(file);
    }
    QStringList offences;
    int files = 0;
    for (const char* folder : kProgramFolders) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.cc"), QStringLiteral("*.hpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (starter.contains(path)) {
                continue;
            }
            QFile file(path);
            // A file that cannot be opened ends the test, since its lines would otherwise go
            // unchecked.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            ++files;
            for (const QString& way : OtherWays(QString::fromUtf8(file.readAll()))) {
                offences << path.mid(root.size() + 1) + QStringLiteral(": ") + way;
            }
        }
    }
    // QDirIterator gives no files and no error for a folder that is not there, and the empty list
    // of offences would then pass.
    EXPECT_GT(files, 100); // the folders were found
    EXPECT_TRUE(offences.isEmpty()) << "threads started without the thread starter (crashdump/thread_start.h, "
                                       "qt_thread_start.h):\n"
                                    << offences.join(QLatin1Char('\n')).toStdString();
}

} // namespace
