#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zr {

// File-system operations on UTF-8 paths, most of them relative to a root folder that the creator
// supplies. The first FileMgr of the process removes files older than seven days from the
// download folder below its root. Cheap to make; reentrant; any thread.
class FileMgr final {
public:
    explicit FileMgr(const std::string& root);

    [[nodiscard]] std::string RootDir() const { return m_root; }
    // 0 when root/relPath exists or was made with its missing parents; -1 otherwise.
    [[nodiscard]] int32_t MakeDir(const std::string& relPath) const;
    // mode: std::ios_base::openmode bits; output is always added. A stream in its failed state
    // when the file cannot be opened.
    [[nodiscard]] std::shared_ptr<std::ofstream> OpenOutputFile(const std::string& relPath, int32_t mode) const;

    // 0 when the path exists; otherwise logs "file path does not exist:" and returns -1.
    static int32_t Access(const std::string& path);
    // True when the file is gone afterwards (a missing file is logged and counts as removed).
    static bool RemoveFile(const std::string& path);
    // Replaces an existing destination.
    static bool CopyFile(const std::string& from, const std::string& to);
    // Replaces the file's content so that a crash at any moment leaves the old or the new
    // content: a private temporary file beside it is written, flushed to disk and renamed over
    // it. The file is made readable by its owner only. On failure error says why.
    static bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

    // "a" + "/" + "b" with one "/" between them; empty when either is empty.
    [[nodiscard]] static std::string JoinPath(const std::string& a, const std::string& b);
    // The path of a core-library file relative to a root: "/velmoqt/" joined with name.
    [[nodiscard]] static std::string AppPath(const std::string& name);
    // The text before the last "/"; empty without one.
    [[nodiscard]] static std::string DirName(const std::string& path);
    // The text after the last "/" or, without one, after the last backslash.
    [[nodiscard]] static std::string FileName(const std::string& path);
    // Absolute paths of the plain, non-hidden files in folder, sorted by name, whose names match
    // the wildcard pattern (any name for an empty pattern).
    [[nodiscard]] static std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern);

private:
    static void _CleanDownloadDir(const std::string& folder);

    std::string m_root;
};

} // namespace zr
