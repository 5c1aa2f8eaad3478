#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zr {
class Api;
}

namespace zrcli {

class CliMainLoop;
class JsonLineCallback;

// Runs the tool's commands one after the other on the main loop and reports each as a JSON line
// ({"command": name, "ok": ...}). A "wait" holds back the commands after it until enough events
// of a kind arrived since the command before it, or its time ran out (then the tool quits with
// exit code 2). The tool quits after "quit", or once the input ended and nothing is pending.
// Submit, EndOfInput and OnEvent: any thread. The rest runs on the main loop.
class CommandRunner final {
public:
    CommandRunner(std::shared_ptr<zr::Api> api, CliMainLoop& loop, JsonLineCallback& out);
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    void Submit(const std::string& line);
    void EndOfInput();
    void OnEvent(const std::string& event);
    [[nodiscard]] int ExitCode() const { return m_exitCode; }

    // The commands, one per line of the usage text.
    static const char* Usage();

private:
    struct Wait {
        std::string event;
        int64_t count = 1;
        uint64_t id = 0;
    };

    void _Pump();
    void _Execute(const std::vector<std::string>& words);
    bool _Login(const std::string& name, const std::vector<std::string>& args);
    bool _Query(const std::string& name, const std::vector<std::string>& args);
    bool _Connection(const std::string& name, const std::vector<std::string>& args);
    void _Rest(const std::vector<std::string>& args);
    void _Jwt();
    void _StartWait(const std::vector<std::string>& args);
    // Ends the wait when its count was reached.
    void _CheckWait();
    void _Quit(int exitCode);
    void _Ok(const std::string& command);
    void _Fail(const std::string& command, const std::string& error);

    const std::shared_ptr<zr::Api> m_api;
    CliMainLoop& m_loop;
    JsonLineCallback& m_out;
    int m_exitCode = 0;

    std::mutex m_mutex;
    std::deque<std::string> m_pending;
    bool m_inputEnded = false;
    bool m_quitting = false;
    // Events seen in all, and as they stood when the last command other than a wait ran.
    std::map<std::string, int64_t> m_counts;
    std::map<std::string, int64_t> m_mark;
    std::unique_ptr<Wait> m_wait;
    uint64_t m_waitIds = 0;
};

} // namespace zrcli
