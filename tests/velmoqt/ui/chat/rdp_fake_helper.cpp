// Stands in for the relay client and the viewer: writes its arguments next to itself
// ("<self>.args"), copies the file it is given ("-c <file>" or "-passwordfile=<file>") to
// "<self>.secret" with its mode in "<self>.mode", then waits to be ended.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    const std::string base = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string(argv[0]);
    std::string args;
    std::string secret;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        args += (i > 1 ? " " : "") + arg;
        if (arg == "-c" && i + 1 < argc) {
            secret = argv[i + 1];
        } else if (arg.rfind("-passwordfile=", 0) == 0) {
            secret = arg.substr(14);
        }
    }
    if (!secret.empty()) {
        std::ifstream in(secret);
        std::stringstream content;
        content << in.rdbuf();
        std::ofstream(base + ".secret") << content.str();
        struct stat info {};
        if (stat(secret.c_str(), &info) == 0) {
            std::ofstream(base + ".mode") << std::oct << (info.st_mode & 0777) << "\n";
        }
    }
    std::ofstream(base + ".args") << args;
    sleep(60);
    return 0;
}
