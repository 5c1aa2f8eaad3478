#pragma once

#include "core/guarded_callback.h"
#include "model/base_protocol_handler.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zr {

class ProtoWriter;

// The statistics exchange: the server asks for custom statistics (CustomStatisReq), the client
// answers at once and hands the request's data on; the application later reports the outcome,
// which goes to the server as a StatisReportResultReq. Sends through the weakly held writer.
// The handler runs on the thread that delivers the connection's packets and calls the callback
// there; SetStatisReportResult runs on its caller's thread. Callbacks may be bound and emptied
// from any thread.
class StatisReportLogic final : public std::enable_shared_from_this<StatisReportLogic>,
                                public BaseProtocolHandler {
public:
    // Keeps the writer weakly and registers the CustomStatisReq handler.
    explicit StatisReportLogic(const std::shared_ptr<ProtoWriter>& writer);

    StatisReportLogic(const StatisReportLogic&) = delete;
    StatisReportLogic& operator=(const StatisReportLogic&) = delete;

    // Sends StatisReportResultReq with succ; dropped when the writer is gone.
    void SetStatisReportResult(bool succ);
    void ResetCallbacks();

    GuardedCallback<void(StatisReportLogic*, const std::string&)> m_onStatisReportReq;

private:
    // Hands the request's data on, then answers under the request's packet id.
    bool _HandleCustomStatisReq(const std::shared_ptr<pb::KVEXPacket>& packet);

    const std::weak_ptr<ProtoWriter> m_writer;
};

} // namespace zr
