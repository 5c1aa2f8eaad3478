// A small program around QtSingleApplication for the two-process tests.
//   single_app_peer <id> primary          prints "primary", then "got <message>" per message;
//                                         ends on the message "quit"; prints "running" and
//                                         ends with 2 when another process holds the id
//   single_app_peer <id> send <text> <ms> prints "sent" and ends with 0 when delivered,
//                                         "not-sent" with 1 when not, "unknown" with 4 when
//                                         no answer came in time, and "primary-instead"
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
        switch (app.deliverMessage(args[2], args[3].toInt())) {
        case QtSingleApplication::MessageDelivery::Delivered:
            Say(QStringLiteral("sent"));
            return 0;
        case QtSingleApplication::MessageDelivery::NotDelivered:
            Say(QStringLiteral("not-sent"));
            return 1;
        case QtSingleApplication::MessageDelivery::Unknown:
            Say(QStringLiteral("unknown"));
            return 4;
        }
    }
    return 64;
}
