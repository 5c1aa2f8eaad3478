// Saves one store over and over, alternating two large snapshots, until it is killed; prints one
// line per finished save. The kill-safety test kills it while its next write is under way.
#include "core/kv_store.h"
#include "core_test_platform.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Many small sections, as real stores are: lookups are linear within a level.
constexpr int kSections = 100;
constexpr int kKeysPerSection = 100;

std::shared_ptr<zr::KvStore> Snapshot(char fill, std::size_t length)
{
    auto store = std::make_shared<zr::KvStore>("velmoqt/kill.store");
    store->Clear();
    for (int s = 0; s < kSections; ++s) {
        for (int k = 0; k < kKeysPerSection; ++k) {
            store->SetString("s" + std::to_string(s), "k" + std::to_string(k), std::string(length, fill));
        }
    }
    return store;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_store_writer <storage folder>\n");
        return 2;
    }
    zr::test::ScopedPlatform platform(std::make_shared<zr::test::CoreTestPlatform>(argv[1]));
    const auto snapshots = {Snapshot('a', 150), Snapshot('b', 200)};
    for (long round = 0;; ++round) {
        for (const auto& store : snapshots) {
            store->Save();
            platform->serialQueue->WaitIdle("default");
            std::printf("saved %ld\n", round);
            std::fflush(stdout);
        }
    }
}
