#pragma once

// Incoming meeting calls: the meeting page, with the user's identity token, in a call pop-up in
// the primary screen's bottom-right corner for a minute; a meeting the user joins from the page
// goes to the outside browser. One per process; main thread.

#include "model/model_meta_types.h"

#include <QObject>
#include <QString>

#include <memory>

class CSessionModel;
class CWorkspaceModel;
class WebNofityWnd;

class WebMeetingController final : public QObject, public std::enable_shared_from_this<WebMeetingController> {
    Q_OBJECT

public:
    static constexpr int kCallWndMs = 60000;

    WebMeetingController();
    ~WebMeetingController() override;

    // With the application model's models.
    void Init();
    void Init(std::shared_ptr<CWorkspaceModel> workspaceModel, std::shared_ptr<CSessionModel> sessionModel);
    // Tests: how long a call window stays.
    void SetCallWndMs(int ms) { m_callWndMs = ms; }

    // The page address with the token: "$TOKEN$" becomes it for an enterprise address; any other
    // address gets no token. Both get devtype=pc.
    static QString ReplaceUrlToken(const QString& url, const QString& token);
    // Shows the call's window (the record's content is the page address); the window made.
    WebNofityWnd* ShowMeetingCallWnd(const MeetingCallTipInfo& info);

public slots:
    void _onMeetingCallEvent(MeetingCallTipInfo meetingCallTipInfo);
    void _onOpenPelkinWnd(QString json);

private:
    std::shared_ptr<CWorkspaceModel> m_workspaceModel;
    std::shared_ptr<CSessionModel> m_sessionModel;
    int m_callWndMs = kCallWndMs;
};
