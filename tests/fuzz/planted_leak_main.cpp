// A leak planted where Qt calls our code (a timer's slot under a GUI application on the offscreen
// platform). scripts/sanitize runs it to check that the leak suppressions hide only Qt's own
// leaks: LeakSanitizer must report this one, and only this one.
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

namespace {

__attribute__((noinline)) void PlantedLeak()
{
    char* lost = new char[77];
    lost[0] = 'x';
    std::printf("planted %p\n", static_cast<void*>(lost));
    lost = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTimer::singleShot(0, &app, [&app] {
        PlantedLeak();
        app.quit();
    });
    return app.exec();
}
