// The login model and the QR-code model over an application model whose signals the test emits
// itself (no core library): the order of the relays, the same-account guard around them, the
// housekeeping after a sign-in, and the QR model's first-request flag and picture clean-up.

#include "app_model.h"
#include "login_model.h"
#include "model_tasks.h"
#include "qrcode_model.h"

#include "platform/app_paths.h"
#include "run_guard.h"
#include "temp_documents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Drives a login model and a QR-code model by emitting the application model's signals directly
// and recording what they pass on. Init attaches both models to the one AppModel the fixture owns,
// so an emit on it is the only input the relay tests need. The guard tests take an account with
// HasBeenLoggined and then find out who holds it through a second model or a RunGuard probe. The
// last two tests call static helpers of the QR model and use no fixture.
class LoginModelTest : public ::testing::Test {
protected:
    LoginModelTest()
    {
        m_login->Init(m_app);
        m_qr->Init(m_app);
    }

    // Only the account varies, so two records made from the same name, in whatever letter case,
    // compete for the same guard.
    static LoginInfo Typed(const char* account)
    {
        LoginInfo info;
        info.innerHost = QStringLiteral("in.example");
        info.port = 443;
        info.account = QString::fromLatin1(account);
        info.buin = QStringLiteral("10001");
        info.password = QStringLiteral("secret");
        return info;
    }

    // Declared first, so the temporary folder exists before the models are built and is destroyed
    // after them.
    velmo::test::TempDocuments m_documents;
    std::shared_ptr<AppModel> m_app = std::make_shared<AppModel>();
    std::shared_ptr<CLoginModel> m_login = model_tasks::MakeSharedQObject<CLoginModel>();
    std::shared_ptr<QrcodeModel> m_qr = model_tasks::MakeSharedQObject<QrcodeModel>();
};

TEST_F(LoginModelTest, AFailureLetsGoOfTheGuardBeforeItIsRelayed)
{
    const LoginInfo typed = Typed("Alice");
    ASSERT_TRUE(m_login->HasBeenLoggined(typed));
    EXPECT_EQ(m_login->GetLoginInfo().innerHost, QStringLiteral("in.example"));
    // The typed record carried a password; the record the model keeps must not.
    EXPECT_TRUE(m_login->GetLoginInfo().password.isEmpty());
    // Another model (another process) is refused the same account in any letter case.
    auto other = model_tasks::MakeSharedQObject<CLoginModel>();
    // Refused while m_login still holds the account: the key is built from the lower-cased name.
    EXPECT_FALSE(other->HasBeenLoggined(Typed("ALICE")));

    bool freeWhenRelayed = false;
    QSignalSpy failed(m_login.get(), &CLoginModel::onLoginFailed);
    // The slot runs inside the emit, so it sees the guard exactly as it is at the moment of the
    // relay. The probe lives only within the lambda and is gone before the other model takes the
    // account below.
    QObject::connect(m_login.get(), &CLoginModel::onLoginFailed, m_login.get(), [&] {
        RunGuard probe(login_rules::GuardKey(typed));
        freeWhenRelayed = !probe.isAnotherRunning();
    });
    emit m_app->onLoginFailed(322, QStringLiteral("too many"), QStringLiteral("{\"mobile\":\"138\"}"));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toInt(), 322);
    EXPECT_EQ(failed.at(0).at(1).toString(), QStringLiteral("too many"));
    EXPECT_EQ(failed.at(0).at(2).toString(), QStringLiteral("{\"mobile\":\"138\"}"));
    EXPECT_TRUE(freeWhenRelayed);
    EXPECT_TRUE(other->HasBeenLoggined(Typed("alice")));

    // Without a guard a failure is still relayed.
    emit m_app->onLoginFailed(310, QString(), QString());
    // By now m_login holds nothing and the other model has the account, so the relay cannot depend
    // on holding a guard.
    EXPECT_EQ(failed.count(), 2);
}

TEST_F(LoginModelTest, AReleasedGuardIsKeptUntilTheNextAttempt)
{
    ASSERT_TRUE(m_login->HasBeenLoggined(Typed("carol")));
    m_login->ReleaseLoginGuard();
    // A second release in a row must leave the same state as the first.
    m_login->ReleaseLoginGuard();
    auto other = model_tasks::MakeSharedQObject<CLoginModel>();
    EXPECT_TRUE(other->HasBeenLoggined(Typed("carol")));
    // The model that released the account has no claim left on it and is refused like any other.
    EXPECT_FALSE(m_login->HasBeenLoggined(Typed("carol")));
    other.reset(); // its guard goes with it, once the deferred delete ran
    // No event loop runs here, so the deferred delete has to be dispatched by hand; until then the
    // other model would keep the account and the last attempt would be refused.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_login->HasBeenLoggined(Typed("carol")));
}

TEST_F(LoginModelTest, ASuccessIsRelayedThenOldLogsAndCustomMenuArchivesGo)
{
    const QString logs = GetLogDir();
    ASSERT_FALSE(logs.isEmpty());
    const QString oldLog = logs + QStringLiteral("old.log");
    const QString newLog = logs + QStringLiteral("new.log");
    const QString oldText = logs + QStringLiteral("old.txt");
    // Each of the two survivors differs from old.log in one respect: new.log is fresh and old.txt
    // has another extension. A file must be both old and a .log to go.
    for (const QString& path : {oldLog, newLog, oldText}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (path != newLog) {
            // setFileTime works only on an open file, so the age is set before the file closes.
            file.setFileTime(QDateTime::currentDateTime().addDays(-15), QFileDevice::FileModificationTime);
        }
    }
    // Set to true first, so that reading false afterwards proves the sign-in changed it.
    QCoreApplication::instance()->setProperty("quitOnLastWindowClosed", true);
    bool logsLeftWhenRelayed = false;
    QSignalSpy succeeded(m_login.get(), &CLoginModel::onLoginSucc);
    // Looks at the disk during the relay: if old.log is still there, the clean-up comes after the
    // signal.
    QObject::connect(m_login.get(), &CLoginModel::onLoginSucc, m_login.get(),
            [&] { logsLeftWhenRelayed = QFile::exists(oldLog); });
    emit m_app->onLoginSuccFromAppModel(55);
    ASSERT_EQ(succeeded.count(), 1);
    EXPECT_EQ(succeeded.at(0).at(0).toLongLong(), 55);
    EXPECT_FALSE(QCoreApplication::instance()->property("quitOnLastWindowClosed").toBool());
    EXPECT_TRUE(logsLeftWhenRelayed);
    EXPECT_FALSE(QFile::exists(oldLog));
    EXPECT_TRUE(QFile::exists(newLog));
    EXPECT_TRUE(QFile::exists(oldText));
}

TEST_F(LoginModelTest, CodeRequestsAndLookupsAreRelayedWithoutTheirCodes)
{
    QSignalSpy smsFail(m_login.get(), &CLoginModel::onSendSmsCodeFail);
    QSignalSpy loginCodeFail(m_login.get(), &CLoginModel::onSendLoginCodeFail);
    QSignalSpy verifyFail(m_login.get(), &CLoginModel::onVerifySmsCodeFailed);
    QSignalSpy smsSucc(m_login.get(), &CLoginModel::onSendSmsCodeSucc);
    QSignalSpy kicked(m_login.get(), &CLoginModel::onKickOut);
    emit m_app->onSendSmsCodeFail(21, QStringLiteral("sms"));
    emit m_app->onSendLoginCodeFail(22, QStringLiteral("login code"));
    emit m_app->onVerifySmsCodeFail(11, QStringLiteral("verify"));
    emit m_app->onSendSmsCodeSucc(10001, 60);
    emit m_app->onKickOutEvent(55, -1, QStringLiteral("elsewhere"));
    ASSERT_EQ(smsFail.count(), 1);
    // The whole argument list is compared, so a leftover code such as 21 beside the text would
    // fail the test.
    EXPECT_EQ(smsFail.at(0), QVariantList{QStringLiteral("sms")});
    EXPECT_EQ(loginCodeFail.at(0), QVariantList{QStringLiteral("login code")});
    EXPECT_EQ(verifyFail.at(0), QVariantList{QStringLiteral("verify")});
    EXPECT_EQ(smsSucc.at(0).at(1).toInt(), 60);
    EXPECT_EQ(kicked.at(0).at(2).toString(), QStringLiteral("elsewhere"));
}

TEST_F(LoginModelTest, QrChannelEventsAreRelayedAndConnectingReportsTheLatestPicture)
{
    QSignalSpy failed(m_qr.get(), &QrcodeModel::onGetQrCodeFailed);
    QSignalSpy scanned(m_qr.get(), &QrcodeModel::onQrScan);
    QSignalSpy path(m_qr.get(), &QrcodeModel::onGetQrCodeFilePathSucc);
    emit m_app->onQrConnectFailed(5, QStringLiteral("no channel"));
    emit m_app->onQrScan(10001, 56, QStringLiteral("Bob"), 1);
    emit m_app->onQrConnected();
    ASSERT_EQ(failed.count(), 1);
    // The separate code and text of the incoming signal arrive here as one ErrInfo argument.
    EXPECT_EQ(failed.at(0).at(0).value<ErrInfo>().code, 5);
    EXPECT_EQ(scanned.at(0).at(1).toLongLong(), 56);
    ASSERT_EQ(path.count(), 1);
    EXPECT_TRUE(path.at(0).at(0).toString().isEmpty()); // no picture fetched yet
}

TEST_F(LoginModelTest, SavingTheServerSettingWritesTheIniAndTheCurrentRecord)
{
    // Type 0 keeps buin 20003 but drops both hosts and turns port 7080 into 80.
    m_login->SaveServerSetting(0, 20003, QStringLiteral("in"), QStringLiteral("out"), 7080);
    LoginInfo info = m_login->GetLoginInfo();
    EXPECT_EQ(info.buin, QStringLiteral("20003"));
    EXPECT_TRUE(info.innerHost.isEmpty() && info.outerHost.isEmpty());
    EXPECT_EQ(info.port, 80);
    QSettings ini(GetServerSettingIniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("tmp/serverType")).toInt(), 0);
    EXPECT_EQ(ini.value(QStringLiteral("tmp/port")).toInt(), 80);

    // Type 1 keeps the hosts and port 7080 but turns buin 20003 into 1.
    m_login->SaveServerSetting(1, 20003, QStringLiteral("in"), QStringLiteral("out"), 7080);
    info = m_login->GetLoginInfo();
    EXPECT_EQ(info.buin, QStringLiteral("1"));
    EXPECT_EQ(info.innerHost, QStringLiteral("in"));
    EXPECT_EQ(info.outerHost, QStringLiteral("out"));
    EXPECT_EQ(info.port, 7080);
    // Rereads the file, since this object was opened before the second save.
    ini.sync();
    EXPECT_EQ(ini.value(QStringLiteral("tmp/buin")).toInt(), 1);
    EXPECT_EQ(ini.value(QStringLiteral("tmp/innerHost")).toString(), QStringLiteral("in"));
}

TEST(QrcodeModelRules, OnlyTheFirstRequestOfTheProcessForcesTheDnsSwitch)
{
    // The flag belongs to the process, so this must be its first use there. The second call finds
    // it spent, and an explicit true still passes through.
    EXPECT_TRUE(QrcodeModel::TakeSwitchDns(false));
    EXPECT_FALSE(QrcodeModel::TakeSwitchDns(false));
    EXPECT_TRUE(QrcodeModel::TakeSwitchDns(true));
}

TEST(QrcodeModelRules, OldPicturesOfAnyCaseGoAndEverythingElseStays)
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    struct Entry {
        const char* name;
        qint64 ageMs;
        bool stays;
    };
    // The age limit lies between the 100000 ms of {c} and the 120001 ms of {a}. The names of {d}
    // and {e} do not end in .png, so their age does not matter.
    const Entry entries[] = {
        {"{a}.png", 120001, false}, {"{b}.PNG", 200000, false}, {"{c}.png", 100000, true},
        {"{d}.jpg", 200000, true},  {"{e}.png.txt", 200000, true},
    };
    for (const Entry& entry : entries) {
        QFile file(dir.filePath(QString::fromLatin1(entry.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Ages count back from the same now that the clean-up receives, so a slow run cannot push
        // {c} over the limit.
        file.setFileTime(now.addMSecs(-entry.ageMs), QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("old.png")));
    QrcodeModel::RemoveOldQrCodeImg(dir.path(), now);
    for (const Entry& entry : entries) {
        EXPECT_EQ(QFile::exists(dir.filePath(QString::fromLatin1(entry.name))), entry.stays) << entry.name;
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("old.png"))).isDir());
}

} // namespace
