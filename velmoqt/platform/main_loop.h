#pragma once

#include "zr_gen/main_loop.h"

#include <atomic>

// The core library's main loop: closures run on the Qt main thread, at once or after a delay.
// Quit drops every later post and stops the log writer.
// Any thread may post; Quit runs on the main thread at shut-down.
class CMainLoop final : public zr_gen::MainLoop {
public:
    // Makes the main-thread pool, so that it is bound to the main thread.
    CMainLoop();

    void Post(const std::shared_ptr<zr_gen::AsyncTask>& task) override;
    void PostDelayed(const std::shared_ptr<zr_gen::AsyncTask>& task, int32_t delayMs) override;

    void Quit();
    [[nodiscard]] bool IsQuit() const;

private:
    std::atomic<bool> m_quit{false};
};
