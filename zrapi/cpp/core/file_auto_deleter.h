#pragma once

#include <string>

namespace zr {

// Removes a temporary file on every way out of the scope that owns it, unless disarmed.
// Lives on the stack of one thread.
class FileAutoDeleter final {
public:
    explicit FileAutoDeleter(std::string path);
    ~FileAutoDeleter();
    FileAutoDeleter(const FileAutoDeleter&) = delete;
    FileAutoDeleter& operator=(const FileAutoDeleter&) = delete;

    // Keeps the file.
    void Disarm() { m_armed = false; }

private:
    std::string m_path;
    bool m_armed = true;
};

} // namespace zr
