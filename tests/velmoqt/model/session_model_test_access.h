/*
 * Lets a test play the application side of the models: it fills the context's public fields, and
 * the overrides hand them back whenever a model asks. Reload requests run the other way, collected
 * under a mutex for the test to read back. The release helper ends a model's life at a known point
 * by delivering its deferred deletion while it waits. The forwarding struct holds only a
 * reference, so the model has to outlive it.
 */
#pragma once

// What the model tests share: a model context whose values a test sets, and a door to the
// session model's private builders. Main thread.

#include "model_hub.h"
#include "session_model.h"

#include "zr_gen/api.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

class COrgDataMgr;
class CSessionDataMgr;
class CSettingDataMgr;
class CStateDataMgr;
class CWorkspaceDataMgr;

namespace velmo::model_test {

class TestModelContext final : public IModelContext {
public:
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return session; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return org; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return workspace; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return setting; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return state; }
    std::shared_ptr<CSearchDataMgr> SearchDataMgr() const override { return search; }
    // With no api set by the test, the base class decides the answer; a recording api put in the
    // field takes its place.
    std::shared_ptr<zr_gen::Api> Api() const override { return api ? api : IModelContext::Api(); }
    qint64 GetGid() const override { return gid; }
    qint64 GetBuin() const override { return buin; }
    QString GetAvatarPath(const QString& name) const override { return avatarDir + "/" + name; }
    QString GetEntAppDir() const override { return entAppDir; }
    bool GetEntReceiptSwitch() const override { return receiptSwitch; }
    QString GetReceiptOpenSessList() const override { return receiptSessions; }
    void RefreshChatWindow(const CSessionInfo& session) const override
    {
        std::lock_guard<std::mutex> lock(refreshedMutex);
        refreshed.push_back(session.sessionId);
    }
    // Returns a copy made under the lock, so the caller can walk it while another thread adds a
    // session.
    std::vector<QString> Refreshed() const
    {
        std::lock_guard<std::mutex> lock(refreshedMutex);
        return refreshed;
    }

    std::shared_ptr<CSessionDataMgr> session;
    std::shared_ptr<COrgDataMgr> org;
    std::shared_ptr<CWorkspaceDataMgr> workspace;
    std::shared_ptr<CSettingDataMgr> setting;
    std::shared_ptr<CStateDataMgr> state;
    std::shared_ptr<CSearchDataMgr> search;
    std::shared_ptr<zr_gen::Api> api;
    // Unlike the refreshed list, the plain fields have no lock: set them before a model can read
    // them from another thread.
    qint64 gid = 0;
    qint64 buin = 0;
    // Until a test sets a real folder, GetAvatarPath("a.png") gives "/nonexistent/a.png", a path
    // where no picture is to be found.
    QString avatarDir = "/nonexistent";
    QString entAppDir = "/nonexistent";
    bool receiptSwitch = false;
    QString receiptSessions;
    mutable std::mutex refreshedMutex;
    mutable std::vector<QString> refreshed; // sessions whose chat window was asked to reload
};

// Lets go of a model and waits until its deleteLater has run: gone before the next test signs
// in through the hub.
template <typename Model>
void ReleaseAndWait(std::shared_ptr<Model>& model)
{
    // Taken before the reset, which empties model. An empty model gives a null pointer from the
    // start, and the wait ends at once.
    QPointer<QObject> gone(model.get());
    model.reset();
    // If something else still shares the model, this fails after five seconds but lets the rest of
    // the teardown run.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Delivers the pending deletions of all objects on this thread, without relying on an
        // outer event loop to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }, 5000));
}

} // namespace velmo::model_test

struct SessionModelTestAccess {
    CSessionModel& model;

    QString DefaultGroupTitle(const CUserInfoList& users, qint64 initiator, qint64 own)
    {
        return model._makeDefaultGroupTitle(users, initiator, own);
    }
    void GroupHeader(const CSessionInfo& session, CUserInfoList& users, IMShowInfo& info)
    {
        model._getGroupSessionImShowInfo(session, users, info);
    }
    bool Header(const CSessionInfo& session, const CUserInfoList& users, IMShowInfo& info, bool localOnly)
    {
        return model._getImShowInfo(session, users, info, localOnly);
    }
    void Prepare(CSessionInfo& info, const CMsgInfo& msg, const CUserInfo& sender, const CUserInfoList& members)
    {
        model._prepareSession(info, msg, sender, members);
    }
    // Static like the function behind it, so it needs no model.
    static QString VoteText(const QString& content, const QString& lang) { return CSessionModel::_voteText(content, lang); }
    void InitReceiptMap(CMsgInfo& msg, const CSessionInfo& info) { model._initMsgReceiptMap(msg, info); }
    void UpdatePeer(qint64 gid, const QString& sessId) { model._updatePeerUserInfo(gid, sessId); }
    void UpdateSessAvatar(const QString& sessId) { model._updateSessAvatarInfo(sessId); }
    void DeptPositionText(qint64 gid, QString& dept, QString& position)
    {
        model._getUserDeptPositionText(gid, dept, position);
    }
};
