#pragma once

// Answers the server's requests for custom statistics: uploads the requested data through the
// feedback data manager on a worker and reports the outcome to the core library, which
// acknowledges it to the server. No user interface.
//
// Main thread object. Each upload holds a shared_ptr to the model until its report is made on the
// main thread. One per process through GetInstance.

#include <QObject>
#include <QString>

#include <memory>

class CFeedbackModel final : public QObject, public std::enable_shared_from_this<CFeedbackModel> {
    Q_OBJECT

public:
    // Made on first use (on the main thread, once the application object exists).
    static std::shared_ptr<CFeedbackModel> GetInstance();

    CFeedbackModel() = default;
    CFeedbackModel(const CFeedbackModel&) = delete;
    CFeedbackModel& operator=(const CFeedbackModel&) = delete;

    // Listens for the statistics requests (CModelHub::onCustomStatisReq).
    void Init();

signals:
    // For receivers elsewhere; this class does not emit it.
    void onFeedbackWithContentResult(bool ret);

private slots:
    // Uploads the data (an empty text too) and reports the result; no retry.
    void _onCustomStatisReq(const QString& data);
};
