// The day test's drag source: a small window that starts a drag of the file named on its command
// line when the pointer is pressed on it, so that a real pointer drag (XTest) drops that file on
// the client through XDND. Prints "drag ended <action>" when the drag is over, and quits when its
// standard input closes: the drop's target fetches the data only after the drag has ended here.
//   day_drag_source <file> <x> <y>
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <unistd.h>

namespace {

class Source final : public QLabel {
public:
    explicit Source(const QString& file) : m_file(file)
    {
        setText(QStringLiteral("drag me: %1").arg(file.section(QLatin1Char('/'), -1)));
        setWindowTitle(QStringLiteral("day drag source"));
        setAlignment(Qt::AlignCenter);
        setFixedSize(220, 80);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_file)});
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drag ended %d\n", int(action));
        std::fflush(stdout);
        // Left alone, the source still quits, so a forgotten one never outlives its test for long.
        QTimer::singleShot(60000, qApp, &QApplication::quit);
    }

private:
    QString m_file;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: day_drag_source <file> <x> <y>\n");
        return 64;
    }
    Source source(QString::fromLocal8Bit(argv[1]));
    source.move(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt());
    source.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QApplication::quit();
        }
    });
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}
