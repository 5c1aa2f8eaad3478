// Writes Qt's own web channel client script (compiled into Qt WebChannel) to a file, so the
// login page can carry it under its own resource path.
#include <QCoreApplication>
#include <QFile>
#include <QWebChannel>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QWebChannel keepLinked;  // the script is a resource of this library
    if (argc != 2)
        return 2;
    QFile in(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    return out.write(in.readAll()) > 0 ? 0 : 1;
}
