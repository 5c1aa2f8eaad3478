// Construction to first paint of CMainWnd (its form, style sheets, menus, title bars and three
// empty browser windows) against its floor: a bare frameless CCustomWindow holding three empty
// QWebEngineViews. Five runs of each, alternately, in the same process after one warm-up of each;
// prints the medians and their ratio (target: at most 1.3).
//
// Needs an X server (the web engine draws no offscreen page). Option: --runs=N (5).

#include "bench_result.h"
#include "custom_window.h"
#include "view/main_wnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kTargetRatio = 1.3;

// Stops the loop at the window's first paint.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QEventLoop* loop) : m_loop(loop) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            m_loop->quit();
        }
        return false;
    }

private:
    QEventLoop* m_loop;
};

double TimeToFirstPaint(const std::function<QWidget*()>& make)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> window(make());
    QEventLoop loop;
    FirstPaint watcher(&loop);
    window->installEventFilter(&watcher);
    window->show();
    loop.exec();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    window->removeEventFilter(&watcher);
    window.reset();
    QApplication::processEvents();
    return ms;
}

QWidget* MakeFloor()
{
    auto* window = new CCustomWindow();
    auto* client = new QWidget(window);
    auto* layout = new QHBoxLayout(client);
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(new QWebEngineView(client));
    }
    window->setClientWidget(client);
    window->resize(1000, 700);
    return window;
}

QWidget* MakeMainWnd()
{
    return new CMainWnd();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            runs = std::max(1, std::atoi(argv[i] + 7));
        }
    }
    // The web engine draws on X: without a display, this program again under xvfb-run.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        if (std::getenv("VELMO_BENCH_UNDER_XVFB") != nullptr) {
            std::fprintf(stderr, "bench_main_wnd: no X server even under xvfb-run\n");
            return 1;
        }
        setenv("VELMO_BENCH_UNDER_XVFB", "1", 1);
        std::vector<std::string> words = {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"};
        words.insert(words.end(), argv, argv + argc);
        std::vector<char*> command;
        for (std::string& word : words) {
            command.push_back(word.data());
        }
        command.push_back(nullptr);
        execvp(command.front(), command.data());
        std::perror("bench_main_wnd: xvfb-run");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TimeToFirstPaint(MakeFloor);
    TimeToFirstPaint(MakeMainWnd);
    std::vector<double> floor;
    std::vector<double> mainWnd;
    for (int i = 0; i < runs; ++i) {
        floor.push_back(TimeToFirstPaint(MakeFloor));
        mainWnd.push_back(TimeToFirstPaint(MakeMainWnd));
    }
    const double floorMs = Median(floor);
    const double mainMs = Median(mainWnd);
    const double ratio = floorMs > 0 ? mainMs / floorMs : 0;
    std::printf("main window construction to first paint, median of %d: %.1f ms\n", runs, mainMs);
    std::printf("floor (frameless window, three empty web views):          %.1f ms\n", floorMs);
    std::printf("ratio %.2f (target at most %.1f): %s\n", ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "NOT met");
    PrintResult("main window construction to first paint", mainMs, floorMs, "ms", kTargetRatio);
    return 0;
}
