// The program's whole start (velmoqt's own run with its application object), ending when the login
// page reports "webReady" on its channel, with the figures of that moment.
#include "start_figures.h"

#include "app_main.h"
#include "ui/login/web_login_controller.h"
#include "ui/login/login_channel_obj.h"
#include "ui/application/application.h"
#include "ui/login/web_login_wnd.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    return RunVelmoqt(argc, argv, [](CApplication& app) {
        // The window comes with the remembered accounts; it is looked for until it is there.
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&app, poll] {
            const auto login = app.GetLoginController();
            WebLoginWnd* wnd = login ? login->LoginWnd() : nullptr;
            if (wnd == nullptr) {
                return;
            }
            poll->stop();
            QObject::connect(wnd->Channel(), &LoginChannelObj::onWebReady, &app, [] {
                std::printf("%s\n", FormatStartFigures(MeasureStartFigures()).c_str());
                std::fflush(stdout);
                // The quickest way out, as the program's own quit ends it.
                std::_Exit(0);
            });
        });
        poll->start(2);
    });
}
