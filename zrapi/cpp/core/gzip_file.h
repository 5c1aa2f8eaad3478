#pragma once

#include <cstdint>
#include <string>

// Whole-file gzip for uploads and downloads. Paths are UTF-8. Any thread.
namespace zr {

// Writes the gzip form of inPath to outPath, which is created or emptied first.
bool GzipCompressFile(const std::string& inPath, const std::string& outPath);
// Writes the inflated content of a gzip or zlib file; on failure errorText says why, and a
// stream that ends before its trailer is a failure too. A maxOutputBytes above 0 caps the inflated
// size: a stream that would inflate beyond it fails (its partial output is left for the caller).
bool GzipDecompressFile(const std::string& inPath, const std::string& outPath, std::string& errorText,
                        uint64_t maxOutputBytes = 0);

} // namespace zr
