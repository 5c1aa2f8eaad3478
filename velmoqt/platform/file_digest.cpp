/*
 * Hashes a file block by block through a streaming XXH3 state, so memory use does not grow with
 * the file. Utf8FOpen supplies the handle, and the unique_ptr deleters release file and state on
 * early returns too.
 */
#include "platform/file_digest.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QDebug>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <xxhash.h>

namespace {

constexpr size_t kBlockSize = 65536;

struct StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// unique_ptr skips its deleter for a null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

} // namespace

QString GetFileXxh128Hex(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        return {};
    }
    std::unique_ptr<FILE, FileCloser> file(Utf8FOpen(path.toUtf8().constData(), "rb"));
    if (!file) {
        ZLOG_WARNING << "Could not open " << path << " error " << std::strerror(errno);
        return {};
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBlockSize]);
    std::unique_ptr<XXH3_state_t, StateDeleter> state(XXH3_createState());
    if (!buffer || !state) {
        ZLOG_ERROR << "out of memory while hashing " << path;
        return {};
    }
    XXH3_128bits_reset(state.get());
    size_t read = 0;
    // A file of 150000 bytes arrives as 65536, 65536 and 18928; an empty file skips the loop and
    // gets the digest of empty input.
    while ((read = std::fread(buffer.get(), 1, kBlockSize, file.get())) > 0) {
        XXH3_128bits_update(state.get(), buffer.get(), read);
    }
    XXH128_canonical_t canonical;
    // The canonical form is big-endian, so the text is the same on every machine.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state.get()));
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof(canonical.digest)).toHex());
}

FILE* Utf8FOpen(const char* pathUtf8, const char* modeUtf8)
{
    if (!pathUtf8 || !modeUtf8) {
        return nullptr;
    }
    return std::fopen(pathUtf8, modeUtf8);
}
