// The program's entry.

#include "app_main.h"

int main(int argc, char* argv[])
{
    return RunVelmoqt(argc, argv);
}
