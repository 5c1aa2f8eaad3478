#pragma once

// What the benchmarks against the fake enterprise share: alice's model context over her stores,
// and the server started with alice's folder as the application context.

#include "model_hub.h"
#include "model_tasks.h"
#include "session_model.h"
#include "org_data_mgr.h"
#include "session_data_mgr.h"
#include "signed_in_enterprise.h"
#include "user_folder.h"

#include "client_utils/app_context.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace velmo::bench {

constexpr qint64 kBenchAlice = 55;

class BenchContext final : public IModelContext {
public:
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return session; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return org; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return nullptr; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return nullptr; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }
    qint64 GetGid() const override { return kBenchAlice; }

    std::shared_ptr<CSessionDataMgr> session;
    std::shared_ptr<COrgDataMgr> org;
};

// Runs the event loop until done() holds; false after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for a while, so that the server phase of the last step answers and the next
// one starts quiet.
inline void Settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Starts the server and makes dir alice's folder; false (said on stderr) when the server did not start.
inline bool StartBenchEnterprise(velmo::net_test::SignedInEnterprise& server, const QTemporaryDir& dir)
{
    std::string why;
    if (!server.Start(why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    ClientUtils::SetAppContext(std::make_shared<velmo::datamgr_test::UserFolder>(dir.path()));
    return true;
}

// Alice's session and organisation stores in dir, installed as the model context; null (said on
// stderr) when they did not open.
inline std::shared_ptr<BenchContext> OpenBenchStores(const QTemporaryDir& dir, SessionDataMgrTiming timing = {})
{
    const QString db = dir.path() + QStringLiteral("/db");
    const QString key = QStringLiteral("bench-key");
    ClientUtils::SetDbPassword(key);
    auto context = std::make_shared<BenchContext>();
    context->session = std::make_shared<CSessionDataMgr>();
    context->org = std::make_shared<COrgDataMgr>();
    if (!context->session->Init(kBenchAlice, db, key, std::move(timing)) ||
        (context->org->Init(db, key, 1), context->org->SyncOrg() != COrgDataMgr::kSyncSucceeded)) {
        std::fprintf(stderr, "the stores did not open\n");
        return nullptr;
    }
    SetModelContext(context);
    return context;
}

// The server started and alice's stores open in dir: StartBenchEnterprise, then OpenBenchStores.
inline std::shared_ptr<BenchContext> StartBenchStores(velmo::net_test::SignedInEnterprise& server,
                                                      const QTemporaryDir& dir)
{
    return StartBenchEnterprise(server, dir) ? OpenBenchStores(dir) : nullptr;
}

// A session model signed in as alice, after her store read the session from the server.
inline std::shared_ptr<CSessionModel> SignInBenchModel(const BenchContext& context, const QString& sessId)
{
    CSessionInfo seed;
    context.session->GetSessionInfo(sessId, seed);
    auto model = model_tasks::MakeSharedQObject<CSessionModel>();
    model->Init();
    emit CModelHub::Instance()->onLoginSucc(kBenchAlice);
    return model;
}

} // namespace velmo::bench
