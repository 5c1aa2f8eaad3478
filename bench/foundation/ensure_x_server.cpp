/*
 * Makes sure a display exists by replacing the process with the same command under xvfb-run when
 * DISPLAY is unset or empty.
 */
#include "ensure_x_server.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

void EnsureXServer(char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        return;
    }
    if (std::getenv("VELMO_BENCH_UNDER_XVFB") != nullptr) {
        std::fprintf(stderr, "no X server even under xvfb-run\n");
        std::exit(1);
    }
    // Survives execvp in the environment, so a second start without a display exits instead of
    // launching xvfb-run again and again.
    setenv("VELMO_BENCH_UNDER_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1920x1080x24")};
    for (char** a = argv; *a != nullptr; ++a) {
        args.push_back(*a);
    }
    args.push_back(nullptr);
    // Returns only on failure, so the lines below are the error path.
    execvp(args[0], args.data());
    std::perror("xvfb-run");
    std::exit(1);
}
