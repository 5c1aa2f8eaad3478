// The floor of the program's start: a bare Qt window, started and painted. Prints its process
// line and "ready_ms=..." (launch to the first paint flushed to the screen) and exits.
#include "start_figures.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class BareWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter(this).fillRect(rect(), Qt::white);
        if (!m_painted) {
            m_painted = true;
            // Measured once the painted frame has gone to the screen.
            QTimer::singleShot(0, qApp, [] {
                std::printf("%s%s\n", FormatProcessLines().c_str(), FormatStartFigures(MeasureStartFigures()).c_str());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(900, 640);
    window.show();
    return app.exec();
}
