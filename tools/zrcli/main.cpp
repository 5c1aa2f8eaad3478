// zrcli: drives the core library's facade from the command line, for tests and for trying a
// server. Commands come one per line from standard input (or --commands FILE); every event of the
// facade and every command's result is printed as one JSON line on standard output.
#include "cli_platform.h"
#include "command_runner.h"
#include "json_line_callback.h"

#include "core/memory_secret_store.h"
#include "core/network_service.h"
#include "core/secret_store.h"
#include "model/api.h"
#include "model/fixed_servers.h"
#include "model/service_config.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Ends with the "commands:" heading because main prints the command runner's own usage text
// straight after it.
constexpr char kUsage[] =
    "usage: zrcli --ca FILE (--server HOST:PORT | --rest URL) [options] < commands\n"
    "  --ca FILE           the CA certificates that every server is checked against\n"
    "  --server HOST:PORT  the enterprise server's discovery service (default: the REST host)\n"
    "  --rest URL          the REST base URL (https://host:port); also the JWT service's base\n"
    "  --front HOST:PORT   connect to this packet server without discovery; REST then goes to\n"
    "                      the REST base URL\n"
    "  --qr HOST:PORT      the QR-code channel's server without discovery\n"
    "  --storage DIR       the folder of the account and discovery files (default: a new one)\n"
    "  --commands FILE     read the commands from a file instead of standard input\n"
    "  --keyring           remember secrets in the session keyring (default: in memory only)\n"
    "  --log FILE          the core library's log lines; --debug adds its debug lines\n"
    "commands:\n";

struct HostPort {
    std::string host;
    int32_t port = 0;
};

// "host:port", "https://host:port" or "https://host:port/path"; port 0 when absent.
bool ParseHostPort(std::string text, HostPort& out)
{
    const auto scheme = text.find("://");
    if (scheme != std::string::npos) {
        text = text.substr(scheme + 3);
    }
    text = text.substr(0, text.find('/'));
    // Without a colon the position is npos, so the substr below takes the whole text as the host
    // and the port is not touched.
    const auto colon = text.rfind(':');
    out.host = text.substr(0, colon);
    if (colon != std::string::npos) {
        try {
            // Throws on an empty or non-numeric port ("host:") and on one too large for an int;
            // each of these makes the parse fail.
            out.port = std::stoi(text.substr(colon + 1));
        } catch (const std::exception&) {
            return false;
        }
    }
    return !out.host.empty();
}

// An empty string stands for an option that was not given, so an explicit empty value counts as
// missing too.
struct Options {
    std::string ca;
    std::string server;
    std::string rest;
    std::string front;
    std::string qr;
    std::string storage;
    std::string commands;
    std::string log;
    bool keyring = false;
    bool debug = false;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    // Maps each option that takes a value to the member it fills, so one branch of the loop serves
    // them all. A new option of this kind needs only a member and an entry here.
    const std::map<std::string, std::string Options::*> valued = {
        {"--ca", &Options::ca},       {"--server", &Options::server},     {"--rest", &Options::rest},
        {"--front", &Options::front}, {"--qr", &Options::qr},             {"--storage", &Options::storage},
        {"--log", &Options::log},     {"--commands", &Options::commands},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--keyring") {
            options.keyring = true;
        } else if (name == "--debug") {
            options.debug = true;
        } else if (valued.count(name) && i + 1 < argc) {
            // Steps past the value so that the loop does not read it as an option. A repeated
            // option keeps its last value.
            options.*valued.at(name) = argv[++i];
        } else {
            // Reached by an unknown name and also by a valued option that stands last, with no
            // value after it.
            return false;
        }
    }
    return !options.ca.empty() && (!options.server.empty() || !options.rest.empty());
}

// Applies the addresses to the core library's deployment settings.
bool Configure(const Options& options)
{
    HostPort rest;
    if (!options.rest.empty()) {
        if (!ParseHostPort(options.rest, rest)) {
            return false;
        }
        std::string base = options.rest;
        while (!base.empty() && base.back() == '/') {
            base.pop_back();
        }
        zr::ServiceConfig::SetJwtServiceUrl(base + "/v4/security/jwt.token.get");
    }
    // Starts as the REST address, so that without --server the discovery service is looked for
    // there. ParseOptions guarantees that at least one of the two was given.
    HostPort discovery = rest;
    if (!options.server.empty() && !ParseHostPort(options.server, discovery)) {
        return false;
    }
    zr::ServiceConfig::SetDiscovery(discovery.host, discovery.port);
    if (!options.front.empty()) {
        HostPort front;
        // The "*" entry below needs the REST host, so --front without --rest is refused even when
        // --server is given.
        if (!ParseHostPort(options.front, front) || rest.host.empty()) {
            return false;
        }
        zr::FixedServers::Set("zrmfront", front.host, front.port, "https");
        zr::FixedServers::Set("*", rest.host, rest.port, "https");
    }
    if (!options.qr.empty()) {
        HostPort qr;
        if (!ParseHostPort(options.qr, qr)) {
            return false;
        }
        zr::FixedServers::Set("zrqrcode", qr.host, qr.port, "https");
    }
    return true;
}

std::string StorageDir(const std::string& given)
{
    if (!given.empty()) {
        return given;
    }
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal. The result points into this array and is copied into the returned
    // string before the array goes away.
    char pattern[] = "/tmp/zrcli-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    // Configure runs only on options that parsed, and before the facade is created below. A bad
    // address ends the run with the usage text, just as a bad option does.
    if (!ParseOptions(argc, argv, options) || !Configure(options)) {
        std::fprintf(stderr, "%s%s", kUsage, zrcli::CommandRunner::Usage());
        return 64;
    }
    auto platform = std::make_shared<zrcli::CliPlatform>(StorageDir(options.storage), options.ca, options.log,
                                                         options.debug);
    // Breaks a circle: the facade needs the callback when it is created, and the runner needs the
    // facade. The callback holds a reference to this pointer, and events that arrive while it is
    // still null are not passed on to a runner.
    zrcli::CommandRunner* runner = nullptr;
    auto callback = std::make_shared<zrcli::JsonLineCallback>([&runner](const std::string& event) {
        if (runner) {
            runner->OnEvent(event);
        }
    });
    zr::Api::Parts parts;
    parts.secrets = options.keyring ? zr::SecretStore::Default() : std::make_shared<zr::MemorySecretStore>();
    const auto api = zr::Api::Create(platform, callback, parts);
    zrcli::CommandRunner commands(api, *platform->mainLoop, *callback);
    runner = &commands;

    std::ifstream file;
    if (!options.commands.empty()) {
        file.open(options.commands);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", options.commands.c_str());
            return 66;
        }
    }
    // Binds to one of the two streams without copying. The reader thread goes on using it, and the
    // runner too, which works because main does not return after this point.
    std::istream& input = options.commands.empty() ? std::cin : file;
    // Blocks in getline; left behind when the tool quits before the input ends.
    std::thread([&input, &commands] {
        // A last line without a newline is still submitted.
        for (std::string line; std::getline(input, line);) {
            commands.Submit(line);
        }
        // Called on the reader thread, after the last line has been submitted.
        commands.EndOfInput();
    }).detach();

    // Holds the main thread until the loop is ended; the shutdown steps below run only then.
    platform->mainLoop->Run();
    api->Disconnect();
    zr::NetworkService::Instance()->Stop();
    // _Exit does not flush the stdio buffers, so lines still held there would be lost without
    // this.
    std::fflush(stdout);
    // The facade is a process-wide instance and its worker threads may still wait on the network:
    // the process ends here without tearing them down.
    std::_Exit(commands.ExitCode());
}
