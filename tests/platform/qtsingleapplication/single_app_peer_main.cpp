// A small program around QtSingleApplication for the two-process tests.
//   single_app_peer <id> primary          prints "primary", then "got <message>" per message;
//                                         ends on the message "quit"; prints "running" and
//                                         ends with 2 when another process holds the id
//   single_app_peer <id> send <text> <ms> prints "sent" and ends with 0 when delivered,
//                                         "not-sent" with 1 when not, and "primary-instead"
//                                         with 3 when nobody held the id

#include "qtsingleapplication.h"

#include <QStringList>

#include <cstdio>

namespace {

void Say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    if (args.size() < 2) {
        return 64;
    }
    QtSingleApplication app(args[0], argc, argv);
    if (args[1] == QLatin1String("primary")) {
        if (app.isRunning()) {
            Say(QStringLiteral("running"));
            return 2;
        }
        QObject::connect(&app, &QtSingleApplication::messageReceived, &app, [&app](const QString& message) {
            Say(QStringLiteral("got ") + message);
            if (message == QLatin1String("quit")) {
                app.quit();
            }
        });
        Say(QStringLiteral("primary"));
        return app.exec();
    }
    if (args[1] == QLatin1String("send") && args.size() == 4) {
        if (!app.isRunning()) {
            Say(QStringLiteral("primary-instead"));
            return 3;
        }
        const bool sent = app.sendMessage(args[2], args[3].toInt());
        Say(sent ? QStringLiteral("sent") : QStringLiteral("not-sent"));
        return sent ? 0 : 1;
    }
    return 64;
}
