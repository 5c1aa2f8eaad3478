// Stands in for an outside program in tests: writes its arguments, each followed by a NUL byte,
// to the file named by VELMO_FAKE_RECORD (whole, through a rename), prints a line, and with
// VELMO_FAKE_STAY set keeps running until its standard input closes or it is ended (with
// VELMO_FAKE_STAY=deaf it ignores SIGTERM).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <csignal>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* stay = std::getenv("VELMO_FAKE_STAY"); stay && std::strcmp(stay, "deaf") == 0) {
        std::signal(SIGTERM, SIG_IGN);
    }
    if (const char* record = std::getenv("VELMO_FAKE_RECORD")) {
        const std::string partial = std::string(record) + ".part";
        FILE* file = std::fopen(partial.c_str(), "wb");
        if (!file) {
            return 2;
        }
        for (int i = 1; i < argc; ++i) {
            std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, file);
        }
        std::fclose(file);
        std::rename(partial.c_str(), record);
    }
    std::printf("fake program running\n");
    std::fflush(stdout);
    if (std::getenv("VELMO_FAKE_STAY")) {
        char buffer[256];
        while (read(0, buffer, sizeof buffer) > 0) {
        }
    }
    return 0;
}
