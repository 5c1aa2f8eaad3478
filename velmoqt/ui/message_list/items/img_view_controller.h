#pragma once

// Steps the picture viewer through a session's pictures: the viewer's previous and next buttons
// arrive as events on the outside bus, on whatever thread fired them; the session model is asked
// on the main thread and answers with its signals (the chat controller shows the answer). One per
// process, made by the application object.

#include <evlane.h>
#include <image_event.h>

#include <QObject>

#include <functional>
#include <memory>

class CSessionModel;

class CImgViewController final : public QObject, public EvlaneHandler<CImageEvent> {
    Q_OBJECT

public:
    // model: the session model to ask; by default the process's one, looked up on each event.
    explicit CImgViewController(std::function<std::shared_ptr<CSessionModel>()> model = {},
                                QObject* parent = nullptr);
    ~CImgViewController() override;

    void HandleImageEvent(CImageEvent& event);
    void onEvent(CImageEvent& event) override { HandleImageEvent(event); }

private:
    // own: the application model's session model when empty
    std::function<std::shared_ptr<CSessionModel>()> m_model;
    Evlane::Registration m_registration = 0;
};
