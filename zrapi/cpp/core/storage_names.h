#pragma once

#include <cstdint>
#include <string>

// Names of files and folders made from outside text (account names, file ids, request ids). Each
// either stays one plain path component or is refused / replaced, so that a path built from it
// stays inside its folder. Any thread.
namespace zr {

// True for a non-empty name without "/", "\", control characters or NUL that is not "." or "..",
// at most 255 bytes.
[[nodiscard]] bool IsSafePathComponent(const std::string& name);

// The account folder "buin-gid-account"; false when the gid is 0, the account is empty or the
// folder name would not be a safe path component.
bool MakeAccountDirName(int64_t buin, int64_t gid, const std::string& account, std::string& out);

// A temporary file name for a server's file id or a caller's request id: the text itself when it
// is 1 to 100 characters of A-Z a-z 0-9 . _ - { } not starting with ".", else the lower-case hex
// MD5 of the text (so ids that could climb out of the folder, or hide from the sweep, never
// appear in a path).
[[nodiscard]] std::string SafeFileIdName(const std::string& id);

} // namespace zr
