// Installs the client's crash handler on the folder given and then crashes.
//   crash_report_child <dump folder>

#include "qbreakpad_handler.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 64;
    }
    QBreakpadHandler::instance()->setDumpPath(QString::fromLocal8Bit(argv[1]));
    *reinterpret_cast<volatile int*>(0x10) = 1;
    return 0;
}
