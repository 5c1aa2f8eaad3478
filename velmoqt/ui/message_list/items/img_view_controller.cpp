/*
 * Turns picture-step events from the bus into calls on the session model. HandleImageEvent reads
 * the event on the calling thread, then runs the look-up on the thread this object lives on. The
 * bus registration lasts from constructor to destructor.
 */
#include "img_view_controller.h"

#include "model/session_model.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

CImgViewController::CImgViewController(std::function<std::shared_ptr<CSessionModel>()> model, QObject* parent)
    : QObject(parent), m_model(std::move(model))
{
    if (!m_model) {
        m_model = [] { return CSessionModel::GetInstance(); };
    }
    // Done before AddHandler, because events can arrive once the handler is registered and must
    // already be queued to the main thread. Qt does not move an object that has a parent, so a
    // parent must live there already.
    moveToThread(QCoreApplication::instance()->thread());
    m_registration = Evlane::GetInstance()->AddHandler<CImageEvent>(this);
}

CImgViewController::~CImgViewController()
{
    Evlane::GetInstance()->RemoveHandler(m_registration);
}

void CImgViewController::HandleImageEvent(CImageEvent& event)
{
    if (event.IsCancelled()) {
        return;
    }
    // Copied by value: a queued call runs after this function has returned, when the event may be
    // gone.
    const bool next = event.IsNext();
    const bool probe = event.IsProbe();
    const QString sessionId = QString::fromStdString(event.SessionId());
    const auto msgId = static_cast<qint64>(event.MsgId());
    // The session model lives on the main thread: the event may come from any other.
    QMetaObject::invokeMethod(
        this,
        [this, next, probe, sessionId, msgId] {
            try {
                const auto model = m_model();
                if (!model) {
                    return;
                }
                if (probe) {
                    model->ProbeImagesInOneSess(sessionId, msgId);
                } else if (next) {
                    model->GetNextImageInOneSess(sessionId, msgId);
                } else {
                    model->GetPreImageInOneSess(sessionId, msgId);
                }
            } catch (const std::exception&) {
                // A failed look-up leaves the viewer where it is.
            }
        },
        Qt::AutoConnection);
}
