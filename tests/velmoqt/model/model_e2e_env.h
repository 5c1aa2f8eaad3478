#pragma once

// The model e2e tests' common ground: alice (gid 55) of the fake enterprise with real session and
// organisation data managers on a temporary folder, installed as the model context, and a session
// model signed in over them. Main thread.

#include "model_tasks.h"
#include "session_model_test_access.h"
#include "state_model.h"

#include "org_data_mgr.h"
#include "search_data_mgr.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"
#include "signed_in_enterprise.h"
#include "user_folder.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmo::model_test {

// The fake enterprise numbers messages from 2^32 on, as a server of real age does: the fixture's
// message n has this id.
constexpr qint64 FixtureMsgId(qint64 n)
{
    return (qint64(1) << 32) + n;
}

class SignedInModelTest : public ::testing::Test {
protected:
    static constexpr qint64 kAlice = 55;

    // Resets the enterprise, opens the stores and installs the context; skips the test when the
    // server did not start. Callers return when the test is skipped or failed.
    void PrepareManagers(velmo::net_test::SignedInEnterprise* server, const std::string& startFailure)
    {
        if (server == nullptr) {
            GTEST_SKIP() << "fake server: " << startFailure;
        }
        ASSERT_TRUE(m_dir.isValid());
        ClientUtils::SetAppContext(std::make_shared<velmo::datamgr_test::UserFolder>(m_dir.path()));
        server->Control("/control/enterprise/reset");
        server->Control("/control/config/reset");
        server->Control("/control/reset");

        const QString db = m_dir.path() + QStringLiteral("/db");
        ASSERT_TRUE(QDir().mkpath(db));
        const QString password = QStringLiteral("model_e2e_key");
        ClientUtils::SetDbPassword(password);
        m_context->session = std::make_shared<CSessionDataMgr>();
        ASSERT_TRUE(m_context->session->Init(kAlice, db, password));
        m_context->org = std::make_shared<COrgDataMgr>();
        m_context->org->Init(db, password, 1);
        ASSERT_EQ(m_context->org->SyncOrg(), COrgDataMgr::kSyncSucceeded);
        m_context->gid = kAlice;
        m_context->buin = server->Context()->buin;
        m_context->avatarDir = server->Context()->avatarDir;
        SetModelContext(m_context);
    }
    // The settings manager of alice, retrying without sleeps.
    void AddSettingManager()
    {
        m_context->setting = std::make_shared<CSettingDataMgr>();
        m_context->setting->SetSleep([](int) {});
        m_context->setting->Init(kAlice);
    }
    // The local search manager of alice over her organisation and session stores.
    void AddSearchManager()
    {
        std::weak_ptr<TestModelContext> context = m_context;
        CSearchDataMgr::Sources sources;
        sources.orgDataMgr = [context] {
            const auto c = context.lock();
            return c ? c->org : nullptr;
        };
        sources.sessionStore = [context] {
            const auto c = context.lock();
            return c && c->session ? c->session->GetStoreProxy() : nullptr;
        };
        m_context->search = std::make_shared<CSearchDataMgr>(std::move(sources));
    }
    // Messages of sender written into sid on the server (not pushed); their ids.
    static std::vector<qint64> WriteMessages(velmo::net_test::SignedInEnterprise* server, const QString& sid,
                                             qint64 sender, const QStringList& texts)
    {
        const QJsonObject request{{"sessionId", sid}, {"sender", sender}, {"texts", QJsonArray::fromStringList(texts)},
                                  {"push", false}};
        const QJsonObject reply = server->Control(
            "/control/enterprise/messages", QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString());
        std::vector<qint64> ids;
        for (const QJsonValue& id : reply.value("msgIds").toArray()) {
            ids.push_back(id.toVariant().toLongLong());
        }
        return ids;
    }
    // Makes the session model and signs it in through the hub.
    void SignIn()
    {
        m_model = model_tasks::MakeSharedQObject<CSessionModel>();
        m_model->SetStateModel(m_states);
        m_model->Init();
        emit CModelHub::Instance()->onLoginSucc(kAlice);
    }
    // The session and its messages up to `to` in alice's store.
    void Load(const QString& sid, qint64 to)
    {
        CSessionInfo session;
        ASSERT_TRUE(m_context->session->GetSessionInfo(sid, session));
        SessMsgReq req;
        req.sessionId = sid;
        req.from = static_cast<double>(FixtureMsgId(1));
        req.to = static_cast<double>(to);
        std::vector<CMsgInfo> msgs;
        ASSERT_TRUE(m_context->session->GetSessHistoryMsgInfoList(req, msgs));
    }
    void TearDown() override
    {
        ReleaseAndWait(m_model);
        ReleaseAndWait(m_states);
        if (m_context->session) {
            m_context->session->Shutdown();
        }
        // The managers close their stores before the folder goes.
        m_context->session.reset();
        m_context->org.reset();
        m_context->setting.reset();
        SetModelContext(nullptr);
        ClientUtils::SetAppContext(nullptr);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<TestModelContext> m_context = std::make_shared<TestModelContext>();
    std::shared_ptr<CStateModel> m_states = model_tasks::MakeSharedQObject<CStateModel>(false);
    std::shared_ptr<CSessionModel> m_model;
};

} // namespace velmo::model_test
