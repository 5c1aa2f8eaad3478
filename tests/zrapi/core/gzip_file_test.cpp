/*
 * Checks gzip compression and decompression of whole files by round trips, in both directions
 * against the gzip command line tool, and against a stream made directly with zlib. The fixture
 * gives each test its own temporary folder and small helpers that write and read raw bytes. The
 * failure cases also pin the error texts and whether an output file is left behind, so callers can
 * rely on both. A gzip program must be on the search path.
 */
#include "core/gzip_file.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

class GzipFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }

    // The stream closes when the helper returns, so the bytes are in the file before the next step
    // opens it.
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // A missing file reads as an empty string; use Exists where the difference matters.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static bool Exists(const std::string& path) { return std::ifstream(path).good(); }

    // Bytes that compress but are not trivially repetitive, larger than the helpers' chunks.
    static std::string Content()
    {
        std::string text;
        for (int i = 0; i < 40000; ++i) {
            // Every third line holds a zero byte, kept by the explicit length 7 (space, four
            // letters, zero, line feed), so code that treats the data as C strings would cut it.
            // The numbers jump about: i = 1 gives 7919 and i = 2 gives 15838 % 10007 = 5831.
            text += "line " + std::to_string(i * 7919 % 10007) + (i % 3 ? std::string(" alpha\n") : std::string(" beta\0\n", 7));
        }
        return text;
    }

    // Runs gzip with args (stdout to outPath); true when it succeeded.
    static bool RunGzip(const QStringList& args, const std::string& outPath)
    {
        QProcess process;
        // Has to be set before start, since the redirection is applied when the process is
        // launched.
        process.setStandardOutputFile(QString::fromStdString(outPath));
        process.start(QStringLiteral("gzip"), args);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QTemporaryDir m_dir;
};

TEST_F(GzipFileTest, RoundTripsAndAgreesWithTheGzipTool)
{
    const std::string content = Content();
    Write(Path("plain"), content);
    ASSERT_TRUE(zr::GzipCompressFile(Path("plain"), Path("ours.gz")));
    EXPECT_LT(Read(Path("ours.gz")).size(), content.size());
    // One direction at a time: the tool reads our file here, and we read the tool's file below. A
    // round trip through our code alone could hide a shared error.
    ASSERT_TRUE(RunGzip({"-dc", m_dir.filePath("ours.gz")}, Path("by-tool")));
    EXPECT_EQ(Read(Path("by-tool")), content);

    ASSERT_TRUE(RunGzip({"-c", m_dir.filePath("plain")}, Path("tool.gz")));
    std::string error;
    ASSERT_TRUE(zr::GzipDecompressFile(Path("tool.gz"), Path("ours"), error)) << error;
    EXPECT_EQ(Read(Path("ours")), content);
}

TEST_F(GzipFileTest, ReadsZlibFormatAndConcatenatedMembers)
{
    const std::string content = Content();
    // compress needs room for the worst case and then stores the real length in size. The resize
    // below cuts the rest off, so no stray zeros follow the stream.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string zlibBytes(size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(zlibBytes.data()), &size,
                       reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size())),
              Z_OK);
    zlibBytes.resize(size);
    Write(Path("zlib"), zlibBytes);
    std::string error;
    ASSERT_TRUE(zr::GzipDecompressFile(Path("zlib"), Path("out"), error)) << error;
    EXPECT_EQ(Read(Path("out")), content);

    Write(Path("a"), "first part\n");
    Write(Path("b"), "second part\n");
    ASSERT_TRUE(zr::GzipCompressFile(Path("a"), Path("a.gz")));
    ASSERT_TRUE(zr::GzipCompressFile(Path("b"), Path("b.gz")));
    // Gzip allows members back to back. A reader that stopped at the end of the first stream would
    // return just the first line and still report success.
    Write(Path("ab.gz"), Read(Path("a.gz")) + Read(Path("b.gz")));
    ASSERT_TRUE(zr::GzipDecompressFile(Path("ab.gz"), Path("ab"), error)) << error;
    EXPECT_EQ(Read(Path("ab")), "first part\nsecond part\n");
}

TEST_F(GzipFileTest, EmptyFileCompresses)
{
    // The compressed form of an empty file still has a header and trailer and must decompress,
    // unlike the zero-byte input in FailuresAreReported, which is refused.
    Write(Path("empty"), "");
    ASSERT_TRUE(zr::GzipCompressFile(Path("empty"), Path("empty.gz")));
    std::string error;
    ASSERT_TRUE(zr::GzipDecompressFile(Path("empty.gz"), Path("back"), error)) << error;
    EXPECT_EQ(Read(Path("back")), "");
}

TEST_F(GzipFileTest, FailuresAreReported)
{
    std::string error;
    EXPECT_FALSE(zr::GzipDecompressFile(Path("missing"), Path("never"), error));
    EXPECT_EQ(error, "failed to open in file");
    // The input is opened first when decompressing, so a missing one leaves no output file;
    // compressing goes the other way round, as the end of this test shows.
    EXPECT_FALSE(Exists(Path("never")));

    Write(Path("text"), "this is not compressed at all");
    EXPECT_FALSE(zr::GzipDecompressFile(Path("text"), Path("out"), error));
    // This is zlib's own message, handed on unchanged.
    EXPECT_EQ(error, "incorrect header check");

    // A download cut short must not pass for the whole file.
    Write(Path("plain"), Content());
    ASSERT_TRUE(zr::GzipCompressFile(Path("plain"), Path("whole.gz")));
    const std::string whole = Read(Path("whole.gz"));
    // Without the last four bytes all the data still decodes and just the length field of the
    // trailer is missing, so only the unfinished stream gives the cut away. Half the size ends
    // inside the data, and ten bytes are as long as gzip's fixed header.
    for (const std::size_t cut : {whole.size() - 4, whole.size() / 2, std::size_t{10}}) {
        Write(Path("cut.gz"), whole.substr(0, cut));
        // Cleared on each pass, or the message from an earlier failure would satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(zr::GzipDecompressFile(Path("cut.gz"), Path("out"), error)) << cut;
        EXPECT_FALSE(error.empty()) << cut;
    }
    Write(Path("zero.gz"), "");
    EXPECT_FALSE(zr::GzipDecompressFile(Path("zero.gz"), Path("out"), error));

    // The input is valid here, so the message must come from the output side.
    EXPECT_FALSE(zr::GzipDecompressFile(Path("whole.gz"), Path("no-such-dir/out"), error));
    EXPECT_EQ(error, "failed to open out file");

    // The output is made (empty) before the input is found missing.
    EXPECT_FALSE(zr::GzipCompressFile(Path("missing"), Path("made.gz")));
    EXPECT_TRUE(Exists(Path("made.gz")));
}

} // namespace
