/*
 * Wraps POSIX and std::filesystem calls for folders, files and paths, reporting failure through
 * return values or stream state. The instance methods join a relative path to the root, while the
 * static ones take paths as given. Constructing an object also triggers a sweep of old downloads,
 * which two globals limit to one completed run per process. WriteFileAtomically goes through a
 * temporary file, a disk flush and a rename, in that order.
 */
#include "core/file_mgr.h"

#include "core/log_message.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>

namespace zr {

namespace fs = std::filesystem;

namespace {

constexpr char kDownloadDir[] = "multipart/download";
// Seven days: 7 * 24 * 3600 seconds.
constexpr std::time_t kDownloadMaxAgeSec = 604800;

std::mutex g_sweepMutex;
// Guarded by g_sweepMutex; set only after a sweep that met no error.
bool g_sweepDone = false;

std::string ErrnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// write may accept only part of the data, so the loop resumes at the first unwritten byte, and a
// call interrupted by a signal is repeated. Empty content succeeds without a write.
bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Makes the rename itself durable; a failure here leaves the new content in place.
void SyncFolder(const std::string& path)
{
    const std::string folder = FileMgr::DirName(path);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileMgr::FileMgr(const std::string& root) : m_root(root)
{
    _CleanDownloadDir(root + "/velmoqt/" + kDownloadDir);
}

int32_t FileMgr::MakeDir(const std::string& relPath) const
{
    const std::string path = JoinPath(m_root, relPath);
    if (path.empty()) {
        return -1;
    }
    std::error_code error;
    fs::create_directories(path, error);
    // The folder's presence decides the result, because create_directories also returns false when
    // the folder already existed.
    return fs::is_directory(path, error) ? 0 : -1;
}

std::shared_ptr<std::ofstream> FileMgr::OpenOutputFile(const std::string& relPath, int32_t mode) const
{
    const auto openMode = static_cast<std::ios_base::openmode>(mode) | std::ios_base::out;
    // An empty root or relPath joins to an empty path, which cannot be opened, so the caller gets
    // a failed stream rather than a null pointer.
    return std::make_shared<std::ofstream>(JoinPath(m_root, relPath), openMode);
}

int32_t FileMgr::Access(const std::string& path)
{
    if (!path.empty() && ::access(path.c_str(), F_OK) == 0) {
        return 0;
    }
    ZLOG_ERROR << "file path does not exist:" << path;
    return -1;
}

bool FileMgr::RemoveFile(const std::string& path)
{
    if (Access(path) != 0) {
        return true;
    }
    return ::unlink(path.c_str()) == 0;
}

bool FileMgr::CopyFile(const std::string& from, const std::string& to)
{
    if (from.empty()) {
        return false;
    }
    std::error_code error;
    fs::remove(to, error);
    return fs::copy_file(from, to, error);
}

bool FileMgr::WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error)
{
    if (path.empty()) {
        error = "empty path";
        return false;
    }
    // The temporary file sits in the target's own folder because rename replaces a file atomically
    // only within one file system.
    std::string temp = path + ".XXXXXX";
    // mkstemp makes a new file of mode 0600 that no other writer shares.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = ErrnoText("create temporary file");
        return false;
    }
    std::string failure;
    if (!WriteAll(fd, bytes)) {
        // The error text is taken at once, since the close and unlink below may change errno.
        failure = ErrnoText("write temporary file");
    } else if (::fsync(fd) != 0) {
        failure = ErrnoText("flush temporary file");
    }
    // The descriptor is closed on failure too, but a close error is recorded only when nothing
    // failed earlier, so the first cause is the one reported.
    if (::close(fd) != 0 && failure.empty()) {
        failure = ErrnoText("close temporary file");
    }
    if (!failure.empty()) {
        error = failure;
        ::unlink(temp.c_str());
        return false;
    }
    // Reached only after the content was flushed; renaming earlier could leave the new name
    // pointing at incomplete data after a crash.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = ErrnoText("rename temporary file");
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(path);
    return true;
}

std::string FileMgr::JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty()) {
        return {};
    }
    std::string joined = a;
    if (joined.back() != '/') {
        joined += '/';
    }
    // Drops one leading slash of b: "/data/" and "/velmoqt/x" give "/data/velmoqt/x". This is what
    // lets an AppPath result be joined to a root.
    joined.append(b, b.front() == '/' ? 1 : 0, std::string::npos);
    return joined;
}

std::string FileMgr::AppPath(const std::string& name)
{
    return JoinPath("/velmoqt/", name);
}

std::string FileMgr::DirName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileMgr::FileName(const std::string& path)
{
    auto separator = path.rfind('/');
    if (separator == std::string::npos) {
        // Backslashes count only when there is no slash at all: "a\b" gives "b", but "a/b\c" gives
        // "b\c".
        separator = path.rfind('\\');
    }
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::vector<std::string> FileMgr::ListFiles(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> files;
    if (folder.empty()) {
        return files;
    }
    std::error_code error;
    // A missing or unreadable folder sets error at once and yields an empty list. Inside the loop,
    // increment overwrites error, so an entry whose type cannot be read is skipped without ending
    // the walk.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.' || !it->is_regular_file(error)) {
            continue;
        }
        if (!pattern.empty() && ::fnmatch(pattern.c_str(), name.c_str(), 0) != 0) {
            continue;
        }
        files.push_back(fs::absolute(it->path(), error).string());
    }
    // Sorted because directory iteration has no defined order.
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return FileName(a) < FileName(b); });
    return files;
}

void FileMgr::_CleanDownloadDir(const std::string& folder)
{
    // Serialised: the first makers of FileMgr on several threads sweep once between them.
    std::lock_guard<std::mutex> lock(g_sweepMutex);
    if (g_sweepDone) {
        return;
    }
    const std::time_t cutOff = std::time(nullptr) - kDownloadMaxAgeSec;
    for (const auto& path : ListFiles(folder, "")) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            std::cerr << "Failed to get file status: " << path << '\n';
            // Returning with g_sweepDone still false lets the next FileMgr made try the sweep
            // again.
            return;
        }
        // A download is written once, so its last change is when it arrived.
        if (info.st_mtime < cutOff && ::unlink(path.c_str()) != 0) {
            std::cerr << "Failed to remove file: " << path << '\n';
            return;
        }
    }
    // A download folder that does not exist lists as empty, so it also counts as swept.
    g_sweepDone = true;
}

} // namespace zr
