// The client's login start: the application model and the web login controller as the program
// starts them, without a server; the controller opens the login window, and this program exits
// when the page reports "webReady" on its channel.
#include "start_figures.h"

#include "ui/login/web_login_controller.h"
#include "ui/login/login_channel_obj.h"
#include "model/app_model.h"
#include "model/login_model.h"
#include "ui/login/web_login_wnd.h"
#include "core/heap_policy.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

// How long after the window closes the processes are counted.
constexpr int kAfterCloseMs = 2000;

int main(int argc, char** argv)
{
    zr::ApplyHeapPolicy();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const std::shared_ptr<AppModel> model = AppModel::GetInstance()->shared_from_this();
    model->Init();
    auto controller = std::make_shared<CWebLoginController>();

    // Queued: the controller's own slot has made the window by then.
    QObject::connect(
        model->GetLoginModel().get(), &CLoginModel::onLoadAllUserPreLoginInfoListSucc, &app,
        [&app, &owner = controller, weak = std::weak_ptr<CWebLoginController>(controller)] {
            const auto controller = weak.lock();
            WebLoginWnd* wnd = controller ? controller->LoginWnd() : nullptr;
            if (wnd == nullptr) {
                std::fprintf(stderr, "the controller opened no login window\n");
                app.exit(1);
                return;
            }
            QObject::connect(wnd->Channel(), &LoginChannelObj::onWebReady, &app, [&app, &owner] {
                const StartFigures figures = MeasureStartFigures();
                std::printf("%s%s\n", FormatProcessLines().c_str(), FormatStartFigures(figures).c_str());
                std::fflush(stdout);
                // As after a sign-in: the window goes; what is left of the web engine a while later.
                QTimer::singleShot(0, &app, [&app, &owner] {
                    owner.reset();
                    QTimer::singleShot(kAfterCloseMs, &app, [&app] {
                        const StartFigures after = MeasureStartFigures();
                        std::printf("%safter_close processes=%d rss_kb=%ld\n", FormatProcessLines().c_str(),
                                    after.processes, after.rssKb);
                        std::fflush(stdout);
                        app.exit(0);
                    });
                });
            });
        },
        Qt::QueuedConnection);
    controller->Init(model);

    const int rc = app.exec();
    // The window's page goes before the application and its web profile.
    controller.reset();
    model->Shutdown();
    return rc;
}
