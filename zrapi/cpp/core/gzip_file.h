#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Whole-file gzip for uploads and downloads. Paths are UTF-8. Any thread.
namespace zr {

// Shared with another thread while a file is compressed: how far it got, and a request to stop.
struct GzipProgress {
    std::atomic<uint64_t> consumed{0}; // bytes of the input read so far
    std::atomic<bool> stop{false};     // set by the other thread: the compression ends, failed
};

// Writes the gzip form of inPath to outPath, which is created or emptied first. With progress,
// the bytes read are counted there and a stop asked for there ends it (false).
bool GzipCompressFile(const std::string& inPath, const std::string& outPath, GzipProgress* progress = nullptr);
// Writes the inflated content of a gzip or zlib file; on failure errorText says why, and a
// stream that ends before its trailer is a failure too. A maxOutputBytes above 0 caps the inflated
// size: a stream that would inflate beyond it fails (its partial output is left for the caller).
bool GzipDecompressFile(const std::string& inPath, const std::string& outPath, std::string& errorText,
                        uint64_t maxOutputBytes = 0);

} // namespace zr
