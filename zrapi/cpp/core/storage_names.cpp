/*
 * Turns outside text into a single path component: account names that do not fit are refused,
 * while file ids that do not fit are replaced by their digest.
 */
#include "core/storage_names.h"

#include "core/crypto_util.h"

namespace zr {

namespace {

constexpr std::size_t kMaxComponentBytes = 255;
constexpr std::size_t kMaxIdNameBytes = 100;

bool IsIdNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
           || c == '-' || c == '{' || c == '}';
}

} // namespace

bool IsSafePathComponent(const std::string& name)
{
    if (name.empty() || name.size() > kMaxComponentBytes || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        // Without the cast, UTF-8 bytes from 0x80 up could be negative chars and fail the < 0x20
        // test.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

bool MakeAccountDirName(int64_t buin, int64_t gid, const std::string& account, std::string& out)
{
    if (gid == 0 || account.empty()) {
        return false;
    }
    // For 7, 42 and "bob" this gives "7-42-bob"; out is left untouched on refusal.
    std::string name = std::to_string(buin) + "-" + std::to_string(gid) + "-" + account;
    if (!IsSafePathComponent(name)) {
        return false;
    }
    out = std::move(name);
    return true;
}

std::string SafeFileIdName(const std::string& id)
{
    // Refusing a leading dot also rules out "." and "..".
    bool plain = !id.empty() && id.size() <= kMaxIdNameBytes && id.front() != '.';
    for (std::size_t i = 0; plain && i < id.size(); ++i) {
        plain = IsIdNameChar(id[i]);
    }
    return plain ? id : HexEncode(Md5(id.data(), id.size()));
}

} // namespace zr
