#include "input_agent.h"

#include "input/xtest_input_platform.h"

#include <cstdio>
#include <iostream>
#include <string>

// Reads mouse and keyboard commands on standard input and injects them into the X display.
int main()
{
    std::string error;
    std::unique_ptr<velmo::native::CXTestInputPlatform> platform = velmo::native::CXTestInputPlatform::Open(&error);
    if (!platform) {
        std::cerr << "inputagent: " << error << '\n';
        return 1;
    }
    const int status = inputagent::InputAgentMain(std::cin, *platform);
    // std::cin reports a failed read as an end of input; the C stream keeps the error apart.
    if (std::ferror(stdin)) {
        std::cerr << "inputagent: cannot read standard input\n";
        return 1;
    }
    return status;
}
