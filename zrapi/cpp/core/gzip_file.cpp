/*
 * Streams files through zlib in 64 KiB pieces, so memory use does not grow with file size.
 * Compression reads a piece, drains deflate's output for it and finishes the stream at end of
 * file. Decompression refills its input only when zlib has used it up, and goes on across
 * concatenated members. Both directions flush the output before reporting success, and a failure
 * can leave a partial output file behind.
 */
#include "core/gzip_file.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace zr {

namespace {

constexpr std::size_t kChunk = 65536;
// windowBits: 15 plus 16 writes a gzip wrapper; plus 32 reads gzip or zlib, detected.
constexpr int kGzipWrite = 15 + 16;
// Adding 32 makes zlib choose between the gzip and zlib wrappers from the stream's header.
constexpr int kAutoRead = 15 + 32;

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

File Open(const std::string& path, const char* mode)
{
    return File(std::fopen(path.c_str(), mode));
}

bool WriteAll(std::FILE* file, const unsigned char* data, std::size_t length)
{
    return length == 0 || std::fwrite(data, 1, length, file) == length;
}

} // namespace

bool GzipCompressFile(const std::string& inPath, const std::string& outPath, GzipProgress* progress)
{
    // The output is opened first, so it is created or emptied even when the input turns out not to
    // open.
    const File out = Open(outPath, "wb");
    if (!out) {
        return false;
    }
    const File in = Open(inPath, "rb");
    if (!in) {
        return false;
    }
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWrite, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    std::vector<unsigned char> input(kChunk);
    std::vector<unsigned char> output(kChunk);
    bool ok = true;
    int flush = Z_NO_FLUSH;
    while (ok && flush != Z_FINISH) {
        // Checked once per piece, so a stop request takes effect after at most 64 KiB more input.
        if (progress != nullptr && progress->stop.load()) {
            ok = false;
            break;
        }
        const std::size_t got = std::fread(input.data(), 1, input.size(), in.get());
        if (std::ferror(in.get())) {
            ok = false;
            break;
        }
        if (progress != nullptr) {
            progress->consumed.fetch_add(got);
        }
        // An input of exactly 65536 bytes does not show end of file on its first read; the second
        // read returns 0 bytes and finishes the stream. Empty input finishes on the first pass and
        // still yields a valid gzip file.
        flush = std::feof(in.get()) ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = input.data();
        zs.avail_in = static_cast<uInt>(got);
        do {
            zs.next_out = output.data();
            zs.avail_out = static_cast<uInt>(output.size());
            // Z_BUF_ERROR is not a failure here: it occurs when the previous call exactly filled
            // the buffer and nothing was left to write.
            if (deflate(&zs, flush) == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            // A completely filled buffer means deflate may hold more, so the inner loop repeats
            // until some space stays free. By then the piece has been consumed and input can be
            // refilled.
            ok = WriteAll(out.get(), output.data(), output.size() - zs.avail_out);
        } while (ok && zs.avail_out == 0);
    }
    deflateEnd(&zs);
    // fwrite buffers its data, so a full disk may show only at this flush; the closer in FileClose
    // discards the result of fclose.
    return ok && std::fflush(out.get()) == 0;
}

bool GzipDecompressFile(const std::string& inPath, const std::string& outPath, std::string& errorText,
                        uint64_t maxOutputBytes)
{
    const File in = Open(inPath, "rb");
    if (!in) {
        errorText = "failed to open in file";
        return false;
    }
    const File out = Open(outPath, "wb");
    if (!out) {
        errorText = "failed to open out file";
        return false;
    }
    z_stream zs{};
    if (inflateInit2(&zs, kAutoRead) != Z_OK) {
        errorText = zs.msg ? zs.msg : zError(Z_STREAM_ERROR);
        return false;
    }
    std::vector<unsigned char> input(kChunk);
    std::vector<unsigned char> output(kChunk);
    // True between members: the input may end there. Empty input is no compressed file at all.
    bool atMemberEnd = false;
    bool sawInput = false;
    uint64_t written = 0;
    std::string failure;
    int result = Z_OK;
    for (;;) {
        if (zs.avail_in == 0) {
            const std::size_t got = std::fread(input.data(), 1, input.size(), in.get());
            if (std::ferror(in.get())) {
                failure = "failed to read in file";
                break;
            }
            if (got == 0) {
                // Checked before any reset for a next member, so a file ending right after a
                // trailer succeeds, while one cut off inside a member fails.
                if (!atMemberEnd) {
                    failure = sawInput ? "unexpected end of compressed data" : "empty compressed data";
                }
                break;
            }
            sawInput = true;
            zs.next_in = input.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        // Input left over after a trailer is taken as a new member; if it has no valid header,
        // inflate reports an error and the whole call fails.
        if (atMemberEnd) {
            // Another member follows (concatenated gzip files read as one).
            inflateReset(&zs);
            atMemberEnd = false;
        }
        zs.next_out = output.data();
        zs.avail_out = static_cast<uInt>(output.size());
        result = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR only means that no progress was possible yet, and the next pass reads more
        // input. Z_NEED_DICT ends up here as a failure, since no dictionary is supplied.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            failure = zs.msg ? zs.msg : zError(result);
            break;
        }
        const std::size_t produced = output.size() - zs.avail_out;
        written += produced;
        // Tested before the write, so the file never grows past the cap. With a cap of 100000 and
        // full buffers, the first 65536 bytes are written, the second buffer brings the total to
        // 131072 and the call fails. Reaching the cap exactly is allowed.
        if (maxOutputBytes > 0 && written > maxOutputBytes) {
            failure = "inflated size exceeds the limit";
            break;
        }
        if (!WriteAll(out.get(), output.data(), produced)) {
            failure = "failed to write out file";
            break;
        }
        atMemberEnd = result == Z_STREAM_END;
    }
    // Errors inside the loop break rather than return, so the inflate state is released here in
    // each case.
    inflateEnd(&zs);
    if (failure.empty() && std::fflush(out.get()) != 0) {
        failure = "failed to write out file";
    }
    if (!failure.empty()) {
        errorText = failure;
        return false;
    }
    return true;
}

} // namespace zr
