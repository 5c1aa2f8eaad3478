/*
 * Turns an incoming meeting call into a short-lived pop-up and passes a join request from it to
 * the outside browser. Init subscribes to the session model; each call event then asks the
 * workspace model for an identity token, puts it into the page address and shows the window.
 * Without a token no window appears. The pop-ups have no parent and are not kept in a member, so
 * each is deleted by its own timer or after a successful hand-off.
 */
#include "web_meeting_controller.h"

#include "browser.h"
#include "ui/web/web_notify_wnd.h"
#include "web_app_support.h"

#include "client_utils/url_token.h"
#include "model/app_model.h"
#include "model/session_model.h"
#include "model/workspace_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>

WebMeetingController::WebMeetingController()
{
    qRegisterMetaType<MeetingCallTipInfo>("MeetingCallTipInfo");
}

WebMeetingController::~WebMeetingController() = default;

void WebMeetingController::Init()
{
    Init(AppModel::GetInstance()->GetWorkspaceModel(), AppModel::GetInstance()->GetSessionModel());
}

void WebMeetingController::Init(std::shared_ptr<CWorkspaceModel> workspaceModel,
                                std::shared_ptr<CSessionModel> sessionModel)
{
    m_workspaceModel = std::move(workspaceModel);
    m_sessionModel = std::move(sessionModel);
    if (m_sessionModel) {
        // Call Init once per session model: a second connection would show two windows for one
        // call.
        connect(m_sessionModel.get(), &CSessionModel::onMeetingGetCall, this, &WebMeetingController::_onMeetingCallEvent);
    }
}

QString WebMeetingController::ReplaceUrlToken(const QString& url, const QString& token)
{
    return AppendTokenToAppUrl(url, WebAppSupport::IsEnterpriseUrl(QUrl(url)) ? token : QString());
}

void WebMeetingController::_onMeetingCallEvent(MeetingCallTipInfo meetingCallTipInfo)
{
    if (!m_workspaceModel) {
        return;
    }
    // The token arrives later and the controller may be gone by then; the guarded pointer notices
    // this without keeping it alive.
    QPointer<WebMeetingController> self(this);
    m_workspaceModel->GetEntIdentifyToken()
        .then([self, meetingCallTipInfo](const std::pair<bool, QString>& token) {
            if (!self) {
                return;
            }
            if (!token.first) {
                ZLOG_ERROR << "m_workspaceModel->GetEntIdentifyToken fail.";
                return;
            }
            // Captured values are const in this lambda, so the address is changed in a copy.
            MeetingCallTipInfo withToken = meetingCallTipInfo;
            withToken.content = ReplaceUrlToken(meetingCallTipInfo.content, token.second);
            self->ShowMeetingCallWnd(withToken);
        })
        .fail([] { ZLOG_ERROR << "m_workspaceModel->GetEntIdentifyToken fail."; });
}

WebNofityWnd* WebMeetingController::ShowMeetingCallWnd(const MeetingCallTipInfo& info)
{
    auto* window = new WebNofityWnd();
    connect(window, &WebNofityWnd::openUrlWithPelkin, this, &WebMeetingController::_onOpenPelkinWnd);
    window->LoadUrl(QUrl(info.content));
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!screens.isEmpty()) {
        const QRect screen = screens.first()->geometry();
        // The screen's origin counts on multi-screen desktops. At (0, 0) with 1920x1080, a 400x300
        // window goes to (1520, 780).
        window->move(screen.x() + screen.width() - window->width(), screen.y() + screen.height() - window->height());
    }
    window->raise();
    window->activateWindow();
    window->show();
    // With the window as context, the timer is dropped if the window is deleted earlier.
    QTimer::singleShot(m_callWndMs, window, [window] {
        window->close();
        window->deleteLater();
    });
    return window;
}

void WebMeetingController::_onOpenPelkinWnd(QString json)
{
    if (!WebAppSupport::StartPelkinForPage(json, BrowserWndCtr::AvatarPath())) {
        return;
    }
    // The call window that asked goes once the meeting runs outside.
    if (auto* window = qobject_cast<WebNofityWnd*>(sender())) {
        // Deletion is deferred because the window is still emitting the signal that led here.
        window->deleteLater();
    }
}
