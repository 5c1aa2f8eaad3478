/*
 * Checks a callback slot that can be bound, emptied and raised, also from inside its own function
 * and from two threads at once. Call reports whether a function was bound, and a running function
 * must stay alive even if the slot is changed under it.
 */
#include "core/guarded_callback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

using Callback = zr::GuardedCallback<void(int, const std::string&)>;

TEST(GuardedCallbackTest, CallsOnlyWhatIsBoundAndSaysWhetherItDid)
{
    Callback callback;
    EXPECT_FALSE(callback.IsSet());
    EXPECT_FALSE(callback.Call(1, "lost"));

    std::string seen;
    callback = [&](int number, const std::string& text) { seen = std::to_string(number) + text; };
    EXPECT_TRUE(callback.IsSet());
    EXPECT_TRUE(callback.Call(7, "a"));
    EXPECT_EQ(seen, "7a");

    callback.Reset();
    EXPECT_FALSE(callback.Call(8, "b"));
    EXPECT_EQ(seen, "7a");
}

TEST(GuardedCallbackTest, AFunctionMayEmptyOrRebindItsOwnCallbackWhileItRuns)
{
    Callback callback;
    auto captured = std::make_shared<std::string>("still here");
    std::string seen;
    callback = [&callback, &seen, captured](int, const std::string&) {
        callback.Reset();
        // The running function and what it captured outlive the reset.
        seen = *captured;
        // Takes effect from the next Call; the one in progress finishes with the old function.
        callback = [&seen](int, const std::string& text) { seen = text; };
    };
    // Leaves the bound function as the only owner of the string, so reading it after Reset proves
    // that the function itself survived.
    captured.reset();
    EXPECT_TRUE(callback.Call(1, ""));
    EXPECT_EQ(seen, "still here");
    EXPECT_TRUE(callback.Call(2, "rebound"));
    EXPECT_EQ(seen, "rebound");
}

TEST(GuardedCallbackTest, OneThreadRaisesWhileAnotherBindsAndEmpties)
{
    // Without the guard the raiser copies a function while it is being replaced and crashes.
    Callback callback;
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        while (!stop.load()) {
            callback.Call(1, "event");
        }
    });
    for (int i = 0; i < 20000; ++i) {
        // A fresh string each round, owned by the function alone, so a raise that overlaps the
        // reset writes into memory its own copy must keep alive.
        auto state = std::make_shared<std::string>();
        callback = [state](int, const std::string& text) { *state = text; };
        callback.Reset();
    }
    stop = true;
    // The raiser uses the local callback, so it must have ended before that goes out of scope.
    raiser.join();
    EXPECT_FALSE(callback.IsSet());
}

} // namespace
