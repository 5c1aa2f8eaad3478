// A second process for the run guard's tests. "hold <key>": takes the guard, prints "taken" or
// "refused" and keeps it until its standard input closes. "try <key>": prints whether the guard
// could be taken and ends.

#include "run_guard.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        return 2;
    }
    RunGuard guard(QString::fromUtf8(argv[2]));
    const bool taken = guard.tryToRun();
    std::printf("%s\n", taken ? "taken" : "refused");
    std::fflush(stdout);
    if (std::string(argv[1]) == "hold") {
        std::string line;
        while (std::getline(std::cin, line)) {
        }
    }
    return 0;
}
