/*
 * Exercises helpers that pick free file names, read and write text and JSON, replace or tidy text,
 * and turn emoticon resources in HTML into image files. Most tests work on real files in a
 * temporary folder of their own. Translators and the application context are shared by the whole
 * process, so the tests that install one take it away again. Failures are part of the contract:
 * the tests pin down what a caller gets back when a file, a translation or a user is absent.
 */
#include "app_context.h"
#include "file_text_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>

#include "log_capture.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

// Pads the name with "n" until the whole path has the given length. With an 11-character folder,
// length 200 and ".txt", that is 200 - 11 - 1 - 4 = 184 letters, the 1 being the slash. The folder
// must be short enough to leave room.
QString PathOfLength(const QString& dir, int length, const QString& suffix)
{
    const int nameLength = length - dir.size() - 1 - suffix.size();
    return dir + QLatin1Char('/') + QString(nameLength, QLatin1Char('n')) + suffix;
}

TEST(MakeUniqueFilePath, FreeAndTakenNames)
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).absolutePath();
    QString out;
    // 200 is the longest path kept as it is; both sides of that limit's last step are tried with
    // free names.
    for (int length : {199, 200}) {
        const QString free = PathOfLength(root, length, QStringLiteral(".txt"));
        MakeUniqueFilePath(free, out);
        EXPECT_EQ(out, free) << length;
    }
    WriteBytes(root + "/a.txt", "");
    WriteBytes(root + "/a(1).txt", "");
    MakeUniqueFilePath(root + "/a.txt", out);
    EXPECT_EQ(out, root + "/a(2).txt");
    WriteBytes(root + "/readme", "");
    // Without a suffix the number goes at the very end.
    MakeUniqueFilePath(root + "/readme", out);
    EXPECT_EQ(out, root + "/readme(1)");
    // A number already in the name is not counted up but treated as part of it, so "a(1).txt"
    // becomes "a(1)(1).txt".
    MakeUniqueFilePath(root + "/a(1).txt", out);
    EXPECT_EQ(out, root + "/a(1)(1).txt");
}

TEST(MakeUniqueFilePath, LongNamesAreShortenedToAFreePath)
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).absolutePath();
    const QString longPath = PathOfLength(root, 240, QStringLiteral(".pdf"));
    QString out;
    MakeUniqueFilePath(longPath, out);
    // 40 characters have to go, and they come out of the name: the folder and the suffix stay
    // whole.
    EXPECT_EQ(out.size(), 200);
    EXPECT_TRUE(out.startsWith(root + "/nnn"));
    EXPECT_TRUE(out.endsWith(".pdf"));
    // Taking the shortened path makes the second call collide with it. The number must then
    // survive the shortening, or the same taken path would come back.
    WriteBytes(out, "");
    QString next;
    MakeUniqueFilePath(longPath, next);
    EXPECT_NE(next, out);
    EXPECT_TRUE(next.endsWith("(1).pdf"));
    EXPECT_FALSE(QFileInfo::exists(next));
}

TEST(ReadAndWriteFiles, TextAndJson)
{
    QTemporaryDir dir;
    QString text;
    EXPECT_FALSE(ReadFile(dir.filePath("missing"), text));
    EXPECT_FALSE(ReadFile(dir.path(), text)); // a folder cannot be opened as a file
    WriteBytes(dir.filePath("t.txt"), QStringLiteral("张三\n").toUtf8());
    ASSERT_TRUE(ReadFile(dir.filePath("t.txt"), text));
    EXPECT_EQ(text, QStringLiteral("张三\n"));

    const QJsonObject object{{"name", "张三"}, {"ids", QJsonArray{1, 2}}};
    const QString jsonPath = dir.filePath("side.json");
    // The new JSON is only 29 bytes, so without truncation 471 old bytes would follow it and break
    // the parse.
    WriteBytes(jsonPath, QByteArray(500, 'x')); // a longer old content is replaced whole
    ASSERT_TRUE(WriteJsonFile(jsonPath, object));
    QString raw;
    ASSERT_TRUE(ReadFile(jsonPath, raw));
    // The output is compact, and QJsonObject keeps its keys sorted, which puts "ids" before "name"
    // although it was added second. Chinese text is written as it is, not as escapes.
    EXPECT_EQ(raw, QStringLiteral("{\"ids\":[1,2],\"name\":\"张三\"}"));
    EXPECT_EQ(ReadJsonFile(jsonPath), object);
    EXPECT_FALSE(WriteJsonFile(dir.filePath("no/such/folder.json"), object));
}

// Each failure returns the same empty object, so only the log tells them apart. A valid array
// counts as a wrong format, while broken JSON is logged like an empty file.
TEST(ReadAndWriteFiles, ReadJsonFileFailures)
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath("array.json"), "[1,2]");
    WriteBytes(dir.filePath("empty.json"), "");
    WriteBytes(dir.filePath("broken.json"), "{\"a\":");
    struct Case {
        const char* file;
        const char* line;
    };
    for (const Case& c : {Case{"array.json", "- Invalid format"}, Case{"empty.json", "- No content"},
                          Case{"broken.json", "- No content"}, Case{"missing.json", "Failed to open file:"}}) {
        // Said in the client's log, not on the terminal.
        const guitest::LogCapture log;
        EXPECT_TRUE(ReadJsonFile(dir.filePath(c.file)).isEmpty()) << c.file;
        EXPECT_TRUE(log.Has(-1, c.line)) << c.file;
    }
}

TEST(StringReplaceAll, Cases)
{
    struct Case {
        std::string text;
        std::string from;
        std::string to;
        bool ignoreCase;
        std::string expected;
    };
    // After a match the search resumes behind the inserted text: turning "a" into "aa" in "aa"
    // goes on at index 2 and ends with "aaaa". With an empty replacement it resumes at the same
    // index, so the second "$T$" in "$T$$T$x" is not skipped.
    const std::vector<Case> cases = {
        {"abab", "ab", "x", false, "xx"},
        {"xAbx", "AB", "y", true, "xyx"},
        {"xAbx", "AB", "y", false, "xAbx"},
        {"aa", "a", "aa", false, "aaaa"}, // the search goes on after the inserted text
        {"aaa", "a", "", false, ""}, // removing leaves no occurrence behind
        {"$T$$T$x", "$t$", "", true, "x"},
        {"abc", "", "-", false, "abc"}, // an empty search text would be found everywhere
        {"$Token$/$TOKEN$", "$token$", "t", true, "t/t"},
        {"张三ABC", "abc", "!", true, "张三!"},
        {"", "a", "b", false, ""},
    };
    // Copied on purpose: the replacement is done in place and the table is const.
    for (auto c : cases) {
        StringReplaceAll(c.text, c.from, c.to, c.ignoreCase);
        EXPECT_EQ(c.text, c.expected) << c.from;
    }
}

TEST(CleanTextDocumentChars, SpecialCharacters)
{
    // Line and paragraph separators and Qt's two frame markers become line breaks; the no-break
    // space and the object placeholder become blanks. Each is swapped one for one, so the text
    // keeps its 13 characters.
    QString text = QString::fromUtf16(u"a\u2028b\u2029c\uFDD0d\uFDD1e\u00A0f\uFFFCg");
    CleanTextDocumentChars(text);
    EXPECT_EQ(text, QStringLiteral("a\nb\nc\nd\ne f g"));
    QString plain = QStringLiteral("plain 张三\n");
    CleanTextDocumentChars(plain);
    EXPECT_EQ(plain, QStringLiteral("plain 张三\n"));
}

class BrandTranslator final : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "Brand" && QByteArray(source) == "Velmo") {
            return QStringLiteral("Velmo Chat");
        }
        // A null string tells Qt that this translator has no entry for the text.
        return QString();
    }
    // No translation file is loaded, so the base class would call itself empty, and
    // installTranslator() checks for that.
    bool isEmpty() const override { return false; }
};

// Unlike tr(), which falls back to the source text, this returns an empty string when nothing is
// found, so a caller can choose its own fallback.
TEST(TranslateBrand, EmptyWithoutATranslation)
{
    EXPECT_EQ(TranslateBrand("Velmo"), QString());
    BrandTranslator translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(TranslateBrand("Velmo"), QStringLiteral("Velmo Chat"));
    EXPECT_EQ(TranslateBrand("VelmoIM"), QString());
    QCoreApplication::removeTranslator(&translator);
}

TEST(PathText, LastSegment)
{
    EXPECT_EQ(GetLastPathSegment(QStringLiteral("a/b/c.png")), QStringLiteral("c.png"));
    // Nothing follows the final slash, so callers must be ready for an empty name.
    EXPECT_EQ(GetLastPathSegment(QStringLiteral("https://h/x/")), QString());
    EXPECT_EQ(GetLastPathSegment(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(PathText, RemoveLineBreaksFromFileName)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("my  \nfile.txt"));
    WriteBytes(broken, "x");
    // The file is renamed on disk and the new path returned. The two blanks and the line break
    // together shrink to one blank.
    const QString renamed = RemoveLineBreaksFromFileName(broken);
    EXPECT_EQ(renamed, dir.filePath(QStringLiteral("my file.txt")));
    EXPECT_TRUE(QFileInfo::exists(renamed));
    EXPECT_FALSE(QFileInfo::exists(broken));

    const QString plain = dir.filePath(QStringLiteral("plain name.txt"));
    EXPECT_EQ(RemoveLineBreaksFromFileName(plain), plain);

    // A failed rename keeps the old path: the caller must not be sent to a file that is not there.
    const QString missing = dir.filePath(QStringLiteral("gone\r\n.txt"));
    EXPECT_EQ(RemoveLineBreaksFromFileName(missing), missing);
}

class ImageFolder final : public IAppContext {
public:
    explicit ImageFolder(QString dir) : m_dir(std::move(dir)) {}
    QString GetDbDir() const override { return QString(); }
    QString GetImageDir() const override { return m_dir; }

private:
    QString m_dir;
};

TEST(ConvertQrcSysFaceToFileSrc, EmoticonsBecomeFiles)
{
    QTemporaryDir dir;
    const QString html = QStringLiteral("<p><img src=\":/sysface/66_Lips.png\"/>hi<img src=\":/sysface/66_Lips.png\"/></p>");

    QString unchanged = html;
    // Has to run before a context is set; with no folder to write the image to, the HTML must stay
    // untouched.
    ConvertQrcSysFaceToFileSrc(unchanged); // no signed-in user: no image folder
    EXPECT_EQ(unchanged, html);

    SetAppContext(std::make_shared<ImageFolder>(dir.path()));
    QString converted = html;
    ConvertQrcSysFaceToFileSrc(converted);
    // Cleared before the checks, so nothing that happens in them can leave the context behind for
    // another test.
    SetAppContext(nullptr);
    const QString file = dir.path() + QStringLiteral("/vmSysFace_66_Lips##.png");
    // Loading the picture proves more than that a file exists: its content must be a readable
    // image.
    EXPECT_FALSE(QImage(file).isNull());
    // The two # characters in the name appear as %23 in the URL; left bare, the first would start
    // a fragment and cut the path short.
    const QString url = QUrl::fromLocalFile(file).toString();
    EXPECT_EQ(converted, QStringLiteral("<p><img src=\"%1\"/>hi<img src=\"%1\"/></p>").arg(url));
}

TEST(ConvertQrcSysFaceToFileSrc, TextThatNamesAnEmoticonStaysText)
{
    QTemporaryDir dir;
    // The resource path typed into a message, next to a real emoticon image of the same name.
    const QString html = QStringLiteral("<p>see :/sysface/66_Lips.png and src=&quot;:/sysface/66_Lips.png&quot;"
                                        "<img src=\":/sysface/66_Lips.png\"/><img src=\":/sysface/../x.png\"/></p>");
    SetAppContext(std::make_shared<ImageFolder>(dir.path()));
    QString converted = html;
    ConvertQrcSysFaceToFileSrc(converted);
    SetAppContext(nullptr);
    const QString url = QUrl::fromLocalFile(dir.path() + QStringLiteral("/vmSysFace_66_Lips##.png")).toString();
    // Only the src of a real img tag is converted. The typed path and the typed src with &quot;
    // are message text and stay, as does the image whose path climbs out of the emoticon folder
    // with "..".
    EXPECT_EQ(converted, QStringLiteral("<p>see :/sysface/66_Lips.png and src=&quot;:/sysface/66_Lips.png&quot;"
                                        "<img src=\"%1\"/><img src=\":/sysface/../x.png\"/></p>").arg(url));
}

} // namespace
