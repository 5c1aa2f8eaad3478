// The floor of the login window's start-up: a bare web view showing an empty local page, made
// with the same application attributes, exiting as soon as the page has loaded.
#include "start_figures.h"

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(400, 512);
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [&app](bool ok) {
        const StartFigures figures = MeasureStartFigures();
        std::printf("%s%s\n", FormatProcessLines().c_str(), FormatStartFigures(figures).c_str());
        std::fflush(stdout);
        app.exit(ok ? 0 : 1);
    });
    view.load(QUrl(QStringLiteral("qrc:/floor/empty.html")));
    view.show();
    return app.exec();
}
