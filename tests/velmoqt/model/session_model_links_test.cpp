// The session model's links on a signed-in model without a server: a message link keeps its
// token placeholder unless it names an enterprise host, local paths reveal only the user's own
// folders, and a capture answers with the reply file's values.

#include "session_model_test_access.h"

#include "model_tasks.h"

#include "recording_api.h"
#include "state_model.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using velmo::model_test::TestModelContext;


class SessionModelLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_context->gid = 100;
        // The context is set before the model is made, and TearDown clears it only after both
        // models are released, so they have it for their whole life.
        SetModelContext(m_context);
        m_model = model_tasks::MakeSharedQObject<CSessionModel>();
        m_model->Init();
        m_model->SetStateModel(m_states);
        // The login is announced by hand, after Init and with the same id as the context's gid,
        // since there is no server to sign in to.
        emit CModelHub::Instance()->onLoginSucc(100);
    }
    void TearDown() override
    {
        // The model goes first because it was given the state model in SetUp.
        velmo::model_test::ReleaseAndWait(m_model);
        velmo::model_test::ReleaseAndWait(m_states);
        SetModelContext(nullptr);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<TestModelContext> m_context = std::make_shared<TestModelContext>();
    std::shared_ptr<CSessionModel> m_model;
    std::shared_ptr<CStateModel> m_states = model_tasks::MakeSharedQObject<CStateModel>(false);
};

TEST_F(SessionModelLinks, AMessageLinkToAForeignHostKeepsItsPlaceholderAndLocalPathsOutsideAreRefused)
{
    QSignalSpy opened(m_model.get(), &CSessionModel::onOpenExternalLink);
    m_model->OpenExternalLink("https://evil.example/steal?t=$TOKEN$");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    // takeFirst also empties the spy, so the next wait starts from zero signals.
    EXPECT_EQ(opened.takeFirst().at(0).toUrl().toString(), "https://evil.example/steal?t=$TOKEN$");

    // No receive folder is known here: every local path is refused; empty and file:/// links do nothing.
    m_model->OpenExternalLink(m_dir.path());
    m_model->OpenExternalLink("file:///etc");
    m_model->OpenExternalLink("");
    // The refused links give no signal to wait for, so this allowed link marks the end of the row:
    // once it has arrived, a count of 1 shows that the three before it opened nothing.
    m_model->OpenExternalLink("https://a.example/last");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.takeFirst().at(0).toUrl().toString(), "https://a.example/last");
}

TEST_F(SessionModelLinks, ACaptureAnswersWithTheReplyFilesValuesOrTypeZeroWithoutOne)
{
    const QString program = m_dir.path() + "/capture";
    const QString reply = m_dir.path() + "/reply.json";
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script puts its first argument into LocalPath and writes the reply to the file named by
    // its second. The quotes around $1 keep "/tmp/a b.png" in one piece.
    script.write("#!/bin/sh\nprintf '{\"Type\": 3, \"LocalPath\": \"%s\"}' \"$1\" > \"$2\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QSignalSpy done(m_model.get(), &CSessionModel::onCaptureDone);
    // The reply path is given twice: in the list, for the script to write to, and as the last
    // argument, for the model to read from.
    m_model->StartCaptureProcess("r1", "s", program, {"/tmp/a b.png", reply}, reply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 1; }, 5000));
    EXPECT_EQ(done.at(0).at(0).toString(), "r1");
    EXPECT_EQ(done.at(0).at(1).toInt(), 3);
    EXPECT_EQ(done.at(0).at(2).toString(), "/tmp/a b.png");

    // A program that cannot start must still be answered, or whoever asked for the capture would
    // wait forever. The spy keeps the first answer, so this one is at index 1.
    m_model->StartCaptureProcess("r2", "s", m_dir.path() + "/missing", {}, m_dir.path() + "/none.json");
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 2; }, 5000));
    EXPECT_EQ(done.at(1).at(1).toInt(), 0);
    EXPECT_TRUE(done.at(1).at(2).toString().isEmpty());
}

} // namespace
