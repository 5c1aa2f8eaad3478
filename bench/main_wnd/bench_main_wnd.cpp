// Construction to first paint of CMainWnd (its form, style sheets, menus, title bars and three
// empty browser windows) against its floor: a bare frameless CCustomWindow holding three empty
// QWebEngineViews. Five runs of each, alternately, in the same process after one warm-up of each;
// prints the medians and their ratio (target: at most 1.3).
// Then the GUI thread's share of two things a user does often, each against the same floor: the
// shown main window maximised (set to the work area, as the window manager does) to its painted
// frame, and the settings window made and shown to its first paint against a bare dialog of its
// size.
//
// Needs an X server (the web engine draws no offscreen page). Option: --runs=N (5).

#include "bench_result.h"
#include "custom_dialog.h"
#include "custom_window.h"
#include "ui/dialogs/app_setting_wnd.h"
#include "ui/main_window/main_wnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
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
constexpr double kMaximiseTargetRatio = 1.5;
// A form of five pages has no bare floor to be a ratio of: a limit well within a frame's wait.
constexpr double kSettingsLimitMs = 100.0;
constexpr int kSettleMs = 300;
constexpr int kMaximiseDeadlineMs = 20000;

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

// Stops the loop after the first paint of any widget of the window (a frameless dialog paints
// only its children).
class PaintIn final : public QObject {
public:
    PaintIn(QEventLoop* loop, QWidget* window) : m_loop(loop), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            QTimer::singleShot(0, m_loop, &QEventLoop::quit);
        }
        return false;
    }

private:
    QEventLoop* m_loop;
    QWidget* m_window;
};

// Made and shown to its first paint: of the window itself (its start), or with anyWidget of any
// widget in it (its end).
double TimeToFirstPaint(const std::function<QWidget*()>& make, bool anyWidget = false)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> window(make());
    QEventLoop loop;
    FirstPaint own(&loop);
    PaintIn any(&loop, window.get());
    QObject* watched = anyWidget ? static_cast<QObject*>(qApp) : window.get();
    QObject* watcher = anyWidget ? static_cast<QObject*>(&any) : &own;
    watched->installEventFilter(watcher);
    window->show();
    loop.exec();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    watched->removeEventFilter(watcher);
    window.reset();
    QApplication::processEvents();
    return ms;
}

// Stops the loop once a paint of the window at another size than the given one has been done (the
// children paint in the same pass, so the loop ends after it).
class PaintAtNewSize final : public QObject {
public:
    PaintAtNewSize(QEventLoop* loop, QSize old) : m_loop(loop), m_old(old) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && static_cast<QWidget*>(watched)->size() != m_old) {
            QTimer::singleShot(0, m_loop, &QEventLoop::quit);
        }
        return false;
    }

private:
    QEventLoop* m_loop;
    QSize m_old;
};

void Settle()
{
    QEventLoop loop;
    QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window shown at its normal size, then set to the work area: the time to its painted frame.
double TimeToMaximisedPaint(const std::function<QWidget*()>& make)
{
    std::unique_ptr<QWidget> window(make());
    window->resize(1000, 700);
    window->show();
    Settle();
    const QRect area = window->screen()->availableGeometry();
    QEventLoop loop;
    PaintAtNewSize watcher(&loop, window->size());
    window->installEventFilter(&watcher);
    QTimer::singleShot(kMaximiseDeadlineMs, &loop, [] {
        std::fprintf(stderr, "bench_main_wnd: no paint at the new size\n");
        std::exit(1);
    });
    QElapsedTimer timer;
    timer.start();
    window->setGeometry(area);
    loop.exec();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    window->removeEventFilter(&watcher);
    window.reset();
    QApplication::processEvents();
    return ms;
}

QWidget* MakeDialogFloor()
{
    auto* dialog = new CCustomDialog();
    dialog->resize(CAppSettingWnd::kWidth, CAppSettingWnd::kHeight);
    return dialog;
}

QWidget* MakeSettingWnd()
{
    return new CAppSettingWnd();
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

    // From here on under the program's own application style sheets, as the user meets them.
    QString sheets;
    for (const char* name : {"style.qss", "common.qss"}) {
        QFile file(QStringLiteral(VELMO_APP_QSS_DIR "/") + QLatin1String(name));
        if (file.open(QIODevice::ReadOnly)) {
            sheets += QString::fromUtf8(file.readAll());
        }
    }
    app.setStyleSheet(sheets);

    std::vector<double> maxFloor;
    std::vector<double> maxMain;
    std::vector<double> dialogFloor;
    std::vector<double> settings;
    TimeToMaximisedPaint(MakeFloor);
    TimeToMaximisedPaint(MakeMainWnd);
    TimeToFirstPaint(MakeDialogFloor, true);
    TimeToFirstPaint(MakeSettingWnd, true);
    for (int i = 0; i < runs; ++i) {
        maxFloor.push_back(TimeToMaximisedPaint(MakeFloor));
        maxMain.push_back(TimeToMaximisedPaint(MakeMainWnd));
        dialogFloor.push_back(TimeToFirstPaint(MakeDialogFloor, true));
        settings.push_back(TimeToFirstPaint(MakeSettingWnd, true));
    }
    std::printf("main window maximised to its painted frame: %.1f ms (floor %.1f ms)\n", Median(maxMain),
                Median(maxFloor));
    std::printf("settings window made and shown to first paint: %.1f ms (bare dialog %.1f ms)\n", Median(settings),
                Median(dialogFloor));
    PrintResult("main window maximise to paint", Median(maxMain), Median(maxFloor), "ms", kMaximiseTargetRatio);
    PrintResultWithLimit("settings window open to first paint", Median(settings), Median(dialogFloor), "ms",
                         kSettingsLimitMs);
    return 0;
}
