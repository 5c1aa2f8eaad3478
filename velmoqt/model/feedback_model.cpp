/*
 * Passes each statistics request from the signal to a pool task and then back to the model's own
 * thread; the shared pointer taken at the start keeps the model alive across both hops.
 */
#include "feedback_model.h"

#include "model_hub.h"
#include "model_tasks.h"

#include "core/log_message.h"
#include "feedback_data_mgr.h"
#include "zr_gen/api.h"

#include <mutex>

std::shared_ptr<CFeedbackModel> CFeedbackModel::GetInstance()
{
    return model_tasks::ProcessWide<CFeedbackModel>();
}

void CFeedbackModel::Init()
{
    connect(CModelHub::Instance(), &CModelHub::onCustomStatisReq, this, &CFeedbackModel::_onCustomStatisReq);
}

void CFeedbackModel::_onCustomStatisReq(const QString& data)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, data] {
        const auto context = GetModelContext();
        const auto feedback = context ? context->FeedbackDataMgr() : nullptr;
        // A missing context or data manager counts as a failed upload, so the core still gets an
        // answer.
        const bool result = feedback && feedback->ReportCustomStatis(data);
        ZLOG_INFO << "feedback statis data finished,result = " << (result ? 1 : 0);
        // The core library is driven from the main thread.
        model_tasks::RunOnObjectThread(self.get(), [self, result] {
            const auto context = GetModelContext();
            const auto api = context ? context->Api() : nullptr;
            if (api) {
                api->SetStatisReportResult(result);
            }
        });
    });
}
