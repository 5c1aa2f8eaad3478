// The avatar model's answers from the avatar folder without a network: files, defaults by kind,
// names that must stay inside the folder, and the two-minute request throttle.

#include "avatar_model.h"
#include "model_tasks.h"
#include "session_model_test_access.h"

#include "data/ent_app_info.h"
#include "data/session_info.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using velmo::model_test::TestModelContext;

// Each test works on a fresh temporary folder with an avatar and an entApp folder in it. The
// context is installed before the model is made and initialised, and the login signal for gid 55
// comes last, so the model already knows its folders when it hears of the login.
class AvatarModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_context->avatarDir = m_dir.path() + "/user/avatar";
        m_context->entAppDir = m_dir.path() + "/user/entApp";
        ASSERT_TRUE(QDir().mkpath(m_context->avatarDir));
        ASSERT_TRUE(QDir().mkpath(m_context->entAppDir));
        m_context->gid = 55;
        SetModelContext(m_context);
        m_model = model_tasks::MakeSharedQObject<CAvatarSubModel>();
        m_model->Init();
        emit CModelHub::Instance()->onLoginSucc(55);
    }
    void TearDown() override
    {
        // The model is released while its context is still installed, so nothing it finishes on
        // the way out meets a null context.
        velmo::model_test::ReleaseAndWait(m_model);
        SetModelContext(nullptr);
    }
    // Opening for writing creates an empty file but no folders, so the parent must exist already.
    // The path comes back so that a test can use it as the expected answer.
    static QString Touch(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    static CSessionInfo Session(const QString& id, int32_t type, bool flagged = false)
    {
        CSessionInfo session;
        session.sessionId = id;
        session.type = type;
        session.isGroup = flagged;
        return session;
    }

    // Declared first and so destroyed last: the folder outlives the context and the model that
    // point into it.
    QTemporaryDir m_dir;
    std::shared_ptr<TestModelContext> m_context = std::make_shared<TestModelContext>();
    std::shared_ptr<CAvatarSubModel> m_model;
};

TEST_F(AvatarModelTest, UsersAndGroupsShowTheirFileElseADefaultAndAMissingGroupFileIsEmpty)
{
    const QString bob = Touch(m_context->avatarDir + "/56");
    const QString team = Touch(m_context->avatarDir + "/g-team");

    EXPECT_EQ(m_model->GetSingleAvatar(56, true), bob);
    EXPECT_EQ(m_model->GetSingleAvatar(57, false), CAvatarSubModel::kUserDefault);
    EXPECT_EQ(m_model->GetAvatarPath("g-team", false), team);
    EXPECT_EQ(m_model->GetAvatarPath("g-none", false), QString());
}

TEST_F(AvatarModelTest, SessionsShowThePeerOrGroupFileElseTheDefaultOfTheirKind)
{
    const QString bob = Touch(m_context->avatarDir + "/56");
    const QString team = Touch(m_context->avatarDir + "/g-team");
    const QString icon = Touch(m_context->entAppDir + "/app.png");
    // A file named after the session id lies in the avatar folder, so the icon expected below
    // shows that an app session takes its picture from the entApp folder.
    Touch(m_context->avatarDir + "/sysApp");

    struct Case {
        CSessionInfo session;
        QString expected;
    };
    // In "55-56" the peer is the id that is not the own gid 55, so file 56 is shown. Types 10 and
    // 11 answer like 0 and 1. The flagged rows have a file on disk and still get the flagged
    // picture.
    const Case cases[] = {
        {Session("55-56", 0), bob},
        {Session("55-56", 10), bob},
        {Session("55-57", 0), ":/common_res/200_001.png"},
        {Session("g-team", 1), team},
        {Session("g-team", 11), team},
        {Session("g-none", 1), ":/common_res/200_023.png"},
        {Session("broadcast-1", 2), ":/common_res/400_020.png"},
        {Session("55-56", 0, true), CAvatarSubModel::kFlaggedSessionAvatar},
        {Session("g-team", 1, true), CAvatarSubModel::kFlaggedSessionAvatar},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_model->GetSessAvatar(c.session, false), c.expected) << c.session.sessionId.toStdString();
    }

    EntAppInfo app;
    app.iconName = "app.png";
    EXPECT_EQ(m_model->GetSessAvatarById(Session("sysApp", 6), app, false), icon);
    EXPECT_EQ(m_model->GetSessAvatarById(Session("g-team", 1), app, false), team);
    // From the entApp folder this name leads to the existing avatar file 56. The default in the
    // answer shows that the name was refused, not that the file was missing.
    app.iconName = "../avatar/56";
    EXPECT_EQ(m_model->GetSessAvatarById(Session("sysApp", 6), app, false), ":/common_res/400_018_60.png");
    app.iconName.clear();
    EXPECT_EQ(m_model->GetSessAvatarById(Session("sysApp", 6), app, false), ":/common_res/400_018_60.png");
}

TEST_F(AvatarModelTest, AnIdThatNamesAFileOutsideTheAvatarFolderDoesNotReachIt)
{
    // The file really exists, so an empty answer must come from refusing the id, whether it is
    // relative, absolute or just "..".
    const QString outside = Touch(m_dir.path() + "/user/secret");
    for (const QString& id : {QString("../secret"), m_dir.path() + "/user/secret", QString("..")}) {
        EXPECT_EQ(m_model->GetAvatarPath(id, false), QString()) << id.toStdString();
    }
    EXPECT_TRUE(QFile::exists(outside));
}

TEST(AvatarRequestThrottle, GrantsAKeyOnceWithinTheIntervalAndAgainAfterIt)
{
    AvatarRequestThrottle throttle(CAvatarSubModel::kUserRetryIntervalMs);
    const qint64 t0 = 1'000'000;
    struct Step {
        qint64 key;
        qint64 nowMs;
        bool granted;
    };
    // The time since the last grant must exceed the interval: exactly the interval is refused, one
    // millisecond more is granted. The refusals in between do not restart the count, and key 57
    // has its own.
    const Step steps[] = {
        {56, t0, true},
        {56, t0 + 1, false},
        {57, t0 + 1, true},
        {56, t0 + CAvatarSubModel::kUserRetryIntervalMs, false},
        {56, t0 + CAvatarSubModel::kUserRetryIntervalMs + 1, true},
        {56, t0 + CAvatarSubModel::kUserRetryIntervalMs + 2, false},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(throttle.TryAcquire(step.key, step.nowMs), step.granted) << step.key << " at " << step.nowMs;
    }
    // Counted from 0, a time of 120000 only equals the two-minute interval, so even a first
    // request is refused. This is why t0 above starts well beyond it.
    EXPECT_FALSE(AvatarRequestThrottle(CAvatarSubModel::kUserRetryIntervalMs).TryAcquire(1, 120000))
        << "a key never granted counts from 0";
}

} // namespace
