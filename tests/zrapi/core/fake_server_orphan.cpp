// Starts the HTTPS fake server, prints its process id and aborts, leaving the server behind
// unless the kernel ends it with this process.
#include "fake_server.h"

#include <cstdio>
#include <cstdlib>

int main()
{
    velmo::test::FakeServer server;
    if (!server.Start(QStringLiteral("https_server.py"))) {
        std::fprintf(stderr, "fake server did not start\n");
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(server.ProcessId()));
    std::fflush(stdout);
    std::abort();
}
