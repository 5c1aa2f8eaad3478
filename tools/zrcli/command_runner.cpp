/*
 * Takes command lines from any thread, queues them and runs them in order on the main loop. Submit
 * and EndOfInput only record their input and post _Pump, which hands lines to _Execute until a
 * wait is set or the tool is quitting. OnEvent counts events by name, and a wait compares these
 * counts with m_mark, the snapshot taken before the last command that was not a wait. m_mutex
 * guards the queue, the counts, the wait and the quit flag. It is released before printing and
 * before calls into the API, so an OnEvent raised inside such a call does not deadlock.
 */
#include "command_runner.h"

#include "cli_platform.h"
#include "json_line.h"
#include "json_line_callback.h"

#include "core/task.h"
#include "model/api.h"
#include "zr_gen/account_info.h"
#include "zr_gen/cipher_http.h"
#include "zr_gen/http_resp.h"

#include <sstream>

namespace zrcli {

namespace {

constexpr int32_t kDefaultWaitMs = 30000;

// Splits at white space and knows no quotes, so an argument cannot contain a blank: a JSON body
// has to be written as {"a":1}, not {"a": 1}.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// "-" stands for an empty argument.
std::string Arg(const std::vector<std::string>& args, std::size_t index)
{
    if (index >= args.size() || args[index] == "-") {
        return {};
    }
    return args[index];
}

// The fallback covers a missing word, one that does not start with a number ("-" too) and one out
// of range. Trailing text is ignored: "12ab" gives 12.
int64_t Number(const std::vector<std::string>& args, std::size_t index, int64_t fallback)
{
    if (index >= args.size()) {
        return fallback;
    }
    try {
        return std::stoll(args[index]);
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace

const char* CommandRunner::Usage()
{
    return "login ACCOUNT BUIN PASSWORD        sign in by account and password\n"
           "login-mobile CODE | login-email CODE\n"
           "sms-code MOBILE BUIN               ask for an SMS code for a mobile login\n"
           "login-code BUIN MOBILE EMAIL ACCOUNT  ask for a login code (\"-\" for empty)\n"
           "verify-sms CODE                    check an SMS code\n"
           "enterprises MOBILE                 the enterprises of a mobile number\n"
           "qr-servers KEY                     the enterprise servers of a QR-code key\n"
           "qr-connect UUID | qr-login         the QR-code channel, and the login after a confirm\n"
           "relogin | logout | disconnect | resume | network 0|1 0|1\n"
           "state                              connection state and tokens\n"
           "presence GID...                    ask for users' presence\n"
           "rest URI [BODY]                    POST a JSON body with the account's token\n"
           "jwt                                fetch a JWT\n"
           "wait EVENT [COUNT] [TIMEOUT_MS]    until COUNT events since the command before\n"
           "quit\n";
}

CommandRunner::CommandRunner(std::shared_ptr<zr::Api> api, CliMainLoop& loop, JsonLineCallback& out)
    : m_api(std::move(api)), m_loop(loop), m_out(out)
{
}

void CommandRunner::Submit(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(line);
    }
    // One pump is posted per line, but a single pump may run several lines; the later ones then
    // find nothing to do.
    m_loop.Post([this] { _Pump(); });
}

void CommandRunner::EndOfInput()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag takes effect only when _Pump finds no line left, so commands submitted before
        // the end of input still run.
        m_inputEnded = true;
    }
    m_loop.Post([this] { _Pump(); });
}

void CommandRunner::OnEvent(const std::string& event)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Events are counted even when no wait is set, so one that arrives between a command and
        // its wait is not lost.
        ++m_counts[event];
        if (!m_wait || m_wait->event != event) {
            return;
        }
    }
    // The caller may be on any thread; the check is posted because it prints and may run the next
    // commands, which belong on the main loop.
    m_loop.Post([this] { _CheckWait(); });
}

void CommandRunner::_Pump()
{
    for (;;) {
        std::string line;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Leaves the remaining lines queued. When a wait is met, _CheckWait calls _Pump again
            // to go on with them.
            if (m_quitting || m_wait) {
                return;
            }
            if (m_pending.empty()) {
                if (m_inputEnded) {
                    m_quitting = true;
                    // Quit takes the loop's own mutex while m_mutex is held. That order cannot
                    // deadlock here, since the loop runs its closures with its mutex released.
                    m_loop.Quit();
                }
                return;
            }
            line = m_pending.front();
            m_pending.pop_front();
        }
        const auto words = Words(line);
        // Blank lines give no words and lines starting with # are comments; both are skipped
        // without a reply.
        if (!words.empty() && words[0][0] != '#') {
            _Execute(words);
        }
    }
}

void CommandRunner::_Execute(const std::vector<std::string>& words)
{
    const std::string& name = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    // A wait leaves m_mark alone, so several waits in a row all count from the same command. After
    // "login", a wait for one event and then a wait for another both see what arrived since the
    // login.
    if (name == "wait") {
        _StartWait(args);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The snapshot is taken before the command runs, so events raised during the call itself
        // count for the next wait.
        m_mark = m_counts;
    }
    if (name == "quit") {
        _Ok(name);
        _Quit(0);
    } else if (name == "rest") {
        _Rest(args);
    } else if (name == "jwt") {
        _Jwt();
    } else if (!_Login(name, args) && !_Query(name, args) && !_Connection(name, args)) {
        // Each group returns false for a name it does not know, which passes the name on to the
        // next; only a name refused by all three is unknown.
        _Fail(name, "unknown command");
    }
}

bool CommandRunner::_Login(const std::string& name, const std::vector<std::string>& args)
{
    if (name == "login") {
        m_api->LoginWithUserName(Arg(args, 0), static_cast<int32_t>(Number(args, 1, 0)), Arg(args, 2), false, false);
    } else if (name == "login-mobile") {
        m_api->LoginWithMobile(Arg(args, 0), false);
    } else if (name == "login-email") {
        m_api->LoginWithEmail(Arg(args, 0), false);
    } else if (name == "qr-connect") {
        m_api->ConnectQrCodeServer(Arg(args, 0));
    } else if (name == "qr-login") {
        m_api->LoginWithQrCode(false);
    } else if (name == "relogin") {
        m_api->Relogin();
    } else if (name == "logout") {
        m_api->Logout();
    } else {
        return false;
    }
    // The ok line says that the call was made, not that the login succeeded; the outcome has to be
    // awaited as an event.
    _Ok(name);
    return true;
}

bool CommandRunner::_Query(const std::string& name, const std::vector<std::string>& args)
{
    if (name == "sms-code") {
        m_api->RequestSmsCodeForAccount(Arg(args, 0), static_cast<int32_t>(Number(args, 1, 0)), false);
    } else if (name == "login-code") {
        m_api->RequestLoginCode(static_cast<int32_t>(Number(args, 0, 0)), Arg(args, 1), Arg(args, 2), Arg(args, 3));
    } else if (name == "verify-sms") {
        m_api->VerifyLoginSmsCode(Arg(args, 0));
    } else if (name == "enterprises") {
        m_api->FetchEnterpriseInfo(Arg(args, 0), false);
    } else if (name == "qr-servers") {
        m_api->QueryQrCodeServerInfo(Arg(args, 0));
    } else if (name == "presence") {
        std::vector<int64_t> gids;
        for (std::size_t i = 0; i < args.size(); ++i) {
            // A word that is not a number is passed on as gid 0.
            gids.push_back(Number(args, i, 0));
        }
        if (!m_api->FetchUserState(gids)) {
            _Fail(name, "not logged in");
            // True means the name was recognised, not that it worked. Returning false would add a
            // second reply, "unknown command".
            return true;
        }
    } else {
        return false;
    }
    _Ok(name);
    return true;
}

bool CommandRunner::_Connection(const std::string& name, const std::vector<std::string>& args)
{
    if (name == "disconnect") {
        m_api->Disconnect();
    } else if (name == "resume") {
        m_api->ResumeNetwork();
    } else if (name == "network") {
        // A missing flag counts as 1: "network 0" passes false and true.
        m_api->NotifyNetworkState(Number(args, 0, 1) != 0, Number(args, 1, 1) != 0);
    } else if (name == "state") {
        const auto account = m_api->GetLoginAccountInfo();
        m_out.Print(JsonLine("command", name)
                        .Add("ok", true)
                        .Add("state", m_api->GetConnectState())
                        .Add("authed", account->IsAuthed())
                        .Add("gid", account->Gid())
                        .Add("httpTokenValid", m_api->IsHttpTokenValid())
                        .Text());
        // The state line is itself the reply, so this returns before _Ok would print another.
        return true;
    } else {
        return false;
    }
    _Ok(name);
    return true;
}

void CommandRunner::_Rest(const std::vector<std::string>& args)
{
    const std::string uri = Arg(args, 0);
    // A missing body becomes an empty JSON object, while "-" sends an empty body.
    const std::string body = args.size() > 1 ? Arg(args, 1) : "{}";
    auto http = m_api->CreateCipherHttp(uri);
    if (!http) {
        _Fail("rest", "refused");
        // The refusal counts as a "rest" event too, so a following "wait rest" ends at once
        // instead of running into its timeout.
        OnEvent("rest");
        return;
    }
    // The request blocks: it runs on a task thread and reports when done.
    zr::PostTask([this, http, uri, body] {
        const auto reply = http->Post(body);
        m_out.Print(JsonLine("command", "rest")
                        .Add("ok", reply->IsStatusOk())
                        .Add("uri", uri)
                        .Add("http", reply->HttpCode())
                        .Add("status", reply->StatusCode())
                        .Add("message", reply->StatusMessage())
                        .Text());
        // Counted after the reply is printed, so the reply line comes before that of a wait it
        // ends. The task holds this runner by pointer, so the runner must outlive it.
        OnEvent("rest");
    });
}

void CommandRunner::_Jwt()
{
    zr::PostTask([this] {
        // Only whether a token came back is reported; the token itself is not printed.
        const bool obtained = !m_api->GetJwtToken().empty();
        m_out.Print(JsonLine("command", "jwt").Add("ok", obtained).Text());
        OnEvent("jwt");
    });
}

void CommandRunner::_StartWait(const std::vector<std::string>& args)
{
    auto wait = std::make_unique<Wait>();
    wait->event = Arg(args, 0);
    wait->count = Number(args, 1, 1);
    const int32_t timeoutMs = static_cast<int32_t>(Number(args, 2, kDefaultWaitMs));
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The id ties the timer below to this wait. Timers are not cancelled: if wait 1 has ended
        // and wait 2 is active, timer 1 finds id 2 and does nothing.
        id = wait->id = ++m_waitIds;
        m_wait = std::move(wait);
    }
    m_loop.Post(
        [this, id] {
            std::unique_ptr<Wait> expired;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_wait || m_wait->id != id) {
                    return;
                }
                // Taking the wait out under the lock ends it, so a check posted later cannot also
                // report it as met.
                expired = std::move(m_wait);
            }
            const int64_t seen = [&] {
                std::lock_guard<std::mutex> lock(m_mutex);
                // An event not seen so far is created with count 0 by the map access, which gives
                // 0 here.
                return m_counts[expired->event] - m_mark[expired->event];
            }();
            m_out.Print(JsonLine("command", "wait")
                            .Add("ok", false)
                            .Add("error", "timeout")
                            .Add("wait", expired->event)
                            .Add("seen", seen)
                            .Text());
            _Quit(2);
        },
        timeoutMs);
    // The events may have arrived already, and then no further one would trigger a check. This
    // also comes before a timeout of 0, whose closure needs the loop to be free, and lets a count
    // of 0 succeed at once.
    _CheckWait();
}

void CommandRunner::_CheckWait()
{
    std::unique_ptr<Wait> done;
    int64_t seen = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_wait) {
            return;
        }
        // With 2 events of the name at the mark and 5 now, 3 were seen: enough for a count of 3,
        // not for 4.
        seen = m_counts[m_wait->event] - m_mark[m_wait->event];
        if (seen < m_wait->count) {
            return;
        }
        done = std::move(m_wait);
    }
    m_out.Print(JsonLine("command", "wait").Add("ok", true).Add("wait", done->event).Add("seen", seen).Text());
    // Goes on with the lines held back. If the wait was met at once, this call is nested in the
    // _Pump that started it; the outer one then continues with whatever is left.
    _Pump();
}

void CommandRunner::_Quit(int exitCode)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stops _Pump from taking further lines, including an outer _Pump still on the stack; what
        // is pending is not run.
        m_quitting = true;
    }
    // Set before Quit, so the code is in place when the loop returns.
    m_exitCode = exitCode;
    m_loop.Quit();
}

void CommandRunner::_Ok(const std::string& command)
{
    m_out.Print(JsonLine("command", command).Add("ok", true).Text());
}

void CommandRunner::_Fail(const std::string& command, const std::string& error)
{
    m_out.Print(JsonLine("command", command).Add("ok", false).Add("error", error).Text());
}

} // namespace zrcli
