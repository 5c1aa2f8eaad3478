#pragma once

// Zipping a folder with the outside 7-Zip program, as the file model and the custom menus do: a
// zip of stored (uncompressed) entries, started with an argument list (no shell), watched until it
// ends, is stopped by its caller or runs out of time, and then killed. Blocks its caller (a worker
// thread) for the whole run.

#include <QString>

#include <functional>

namespace zip_program {

inline constexpr int kPollMs = 100;

enum class ZipEnd {
    Made,          // exit code 0 and a zip archive at the path
    NotStarted,    // the program is missing or could not run
    Failed,        // a crash, a non-zero exit code, or no zip archive left behind
    TimedOut,      // killed after timeoutMs
    Stopped,       // killed because stop() said so
};

// Runs program with "a -tzip -mm=Copy -mx=0 archive folder". stop() is asked every kPollMs while
// it runs, and tick() (when set) every ticksEvery polls. Leaves an existing archive as the program
// left it; the caller removes it when the result is not Made.
[[nodiscard]] ZipEnd StoreFolder(const QString& program, const QString& archive, const QString& folder, int timeoutMs,
                                 const std::function<bool()>& stop, const std::function<void()>& tick = {},
                                 int ticksEvery = 6);

// A zip archive begins with a local file header, or (empty) with the end-of-directory record.
[[nodiscard]] bool LooksLikeZip(const QString& path);

[[nodiscard]] const char* Describe(ZipEnd end);

} // namespace zip_program
