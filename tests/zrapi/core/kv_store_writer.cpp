// Saves one store once, for the test of a save cut short:
//   kv_store_writer <storage folder> save <a|b>   the snapshot of that letter ("b" is the larger)
//   kv_store_writer <storage folder> cut          snapshot "b" with the process's file-size limit
//                                                 at the size of the store file now
// Past the limit the kernel stops the write (SIGXFSZ ends the process), as a full disk or a
// killed writer would.
#include "core/kv_store.h"
#include "core_test_platform.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Many small sections, as real stores are: lookups are linear within a level.
constexpr int kSections = 100;
constexpr int kKeysPerSection = 100;

void Fill(zr::KvStore& store, char fill, std::size_t length)
{
    store.Clear();
    for (int s = 0; s < kSections; ++s) {
        for (int k = 0; k < kKeysPerSection; ++k) {
            store.SetString("s" + std::to_string(s), "k" + std::to_string(k), std::string(length, fill));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool save = argc == 4 && std::strcmp(argv[2], "save") == 0;
    const bool cut = argc == 3 && std::strcmp(argv[2], "cut") == 0;
    if (!save && !cut) {
        std::fprintf(stderr, "usage: kv_store_writer <storage folder> save <a|b> | cut\n");
        return 2;
    }
    zr::test::ScopedPlatform platform(std::make_shared<zr::test::CoreTestPlatform>(argv[1]));
    zr::KvStore store("velmoqt/kill.store");
    const bool large = cut || argv[3][0] == 'b';
    Fill(store, large ? 'b' : 'a', large ? 200 : 150);
    if (cut) {
        struct stat info {};
        if (::stat(store.FullPath().c_str(), &info) != 0) {
            std::fprintf(stderr, "no store file to cut a save of\n");
            return 2;
        }
        const rlimit limit{static_cast<rlim_t>(info.st_size), static_cast<rlim_t>(info.st_size)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    store.Save();
    platform->serialQueue->WaitIdle("default");
    return 0;
}
