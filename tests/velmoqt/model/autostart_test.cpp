// The desktop autostart entry behind the settings switch: its content, replacing and removing it,
// the folder it goes to, and a program path that needs quoting in the Exec line.

#include "autostart.h"
#include "model_hub.h"
#include "model_tasks.h"
#include "session_model_test_access.h"
#include "setting_model.h"

#include "setting_data_mgr.h"
#include "workspace_store_test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks the autostart entry at three levels: the text AutoRunDesktopEntry builds, the file
// SetAutoRunLink writes or removes, and the model's switch that drives both the file and the
// stored setting. The folder is looked up from the environment at the time of each call, so the
// tests steer it by pointing XDG_CONFIG_HOME and HOME into a temporary directory before they call
// anything. The environment belongs to the whole process, which is why these variables are set
// around each test.
class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldHome = qgetenv("HOME");
        // A "config" folder rather than ".config", so the resulting path tells which of the two
        // variables decided it. It is not created here; switching on has to do that.
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        qputenv("HOME", m_oldHome);
    }
    QString Entry() const { return m_home.path() + "/config/autostart/Velmo.desktop"; }
    static QString Read(const QString& path)
    {
        QFile file(path);
        // The placeholder keeps a missing file apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
    }
    // Only the switch varies, so on and off are certain to address the same entry.
    static bool On(bool create)
    {
        return SetAutoRunLink(create, 0, kCsidlStartup, QStringLiteral("-autostart"),
                              QString::fromUtf8(kAutoRunLinkDescription));
    }

    QTemporaryDir m_home;
    QByteArray m_oldConfig;
    QByteArray m_oldHome;
};

TEST_F(AutostartTest, TheEntryStartsTheRunningProgramFromItsFolderWithTheAutostartArgument)
{
    const QString program = QCoreApplication::applicationFilePath();
    ASSERT_EQ(GetModulePath(), program);
    ASSERT_EQ(GetAutoRunLinkPath(kCsidlStartup), Entry());
    ASSERT_TRUE(On(true));
    // The doubled backslash leaves a literal \n in the file, because a value in a desktop entry
    // has to stay on one line. The two-argument arg() fills both places in one pass, so a percent
    // sign in the program path is not taken for a placeholder. Exec is expected without quotes,
    // which presumes a build path that needs none.
    const QString expected = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Velmo\n"
                                            "Comment=Velmo autorun link.\\nYou can disable autorun in Velmo settings.\n"
                                            "Exec=%1 -autostart\n"
                                            "Path=%2\n"
                                            "Terminal=false\n"
                                            "X-AppId=im.brenz.desktop\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(program, QCoreApplication::applicationDirPath());
    EXPECT_EQ(Read(Entry()), expected);

    // On twice: one entry, the same content.
    ASSERT_TRUE(On(true));
    EXPECT_EQ(Read(Entry()), expected);
    // The full listing would also reveal a second entry or a temporary file left by the rewrite.
    EXPECT_EQ(QDir(m_home.path() + "/config/autostart").entryList(QDir::Files), QStringList{"Velmo.desktop"});

    ASSERT_TRUE(On(false));
    EXPECT_FALSE(QFile::exists(Entry()));
    EXPECT_TRUE(On(false)) << "off with no entry is no failure";
    EXPECT_TRUE(QDir(m_home.path() + "/config/autostart").isEmpty());
}

TEST_F(AutostartTest, TheFolderFollowsTheBaseDirectoryRules)
{
    EXPECT_TRUE(GetAutoRunLinkPath(5).isEmpty()) << "only the start-up folder is known";
    EXPECT_FALSE(SetAutoRunLink(true, 0, 5, "-autostart", "x"));
    // The refusal comes before any folder is created.
    EXPECT_FALSE(QDir(m_home.path() + "/config").exists());

    // A relative value and an unset variable both fall back to .config under HOME, which is the
    // temporary directory here.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(GetAutoRunLinkPath(kCsidlStartup), m_home.path() + "/.config/autostart/Velmo.desktop")
        << "a relative XDG_CONFIG_HOME is ignored";
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetAutoRunLinkPath(kCsidlStartup), m_home.path() + "/.config/autostart/Velmo.desktop");
}

TEST_F(AutostartTest, AProgramPathWithSpecialCharactersStillNamesThatOneFile)
{
    // Two layers of escaping add up. Quoting for Exec puts a backslash before a dollar sign, a
    // double quote or a backslash, and the string rules of the file then double each backslash:
    // one in the path ends up as four, and a dollar sign stands behind two. A space only brings
    // the quotes, and a percent sign is doubled without them.
    const std::pair<QString, QString> cases[] = {
        {"/opt/velmo/velmoqt", "/opt/velmo/velmoqt -autostart"},
        {"/opt/My Apps/velmoqt", "\"/opt/My Apps/velmoqt\" -autostart"},
        {"/opt/a$b\"c/velmoqt", "\"/opt/a\\\\$b\\\\\"c/velmoqt\" -autostart"},
        {"/opt/100%/velmoqt", "/opt/100%%/velmoqt -autostart"},
        {"/opt/back\\slash/velmoqt", "\"/opt/back\\\\\\\\slash/velmoqt\" -autostart"},
    };
    for (const auto& [program, exec] : cases) {
        const QString entry = QString::fromUtf8(AutoRunDesktopEntry(program, "-autostart", "x"));
        // The line breaks on both sides make this match the whole Exec line, not just a part of
        // it.
        EXPECT_TRUE(entry.contains("\nExec=" + exec + "\n")) << entry.toStdString();
    }
}

// The settings switch on the real settings store: the entry first, the setting in any case.
class AutostartSettingTest : public velmo::store_test::StoreTest {};

TEST_F(AutostartSettingTest, TheSwitchWritesOrRemovesTheEntryAndStoresTheSetting)
{
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString entry = config.path() + "/autostart/Velmo.desktop";

    auto context = std::make_shared<velmo::model_test::TestModelContext>();
    context->setting = std::make_shared<CSettingDataMgr>();
    context->setting->Init(55);
    SetModelContext(context);
    auto model = model_tasks::MakeSharedQObject<CSettingModel>();
    // Reads the store afresh on each call, so it can be polled; the pairs are value first.
    const auto stored = [&] {
        SettingPairList pairs;
        context->setting->LoadLocalSettings(pairs);
        for (const auto& [value, key] : pairs) {
            if (key == "kSettingAutoStartup") {
                return value;
            }
        }
        return QStringLiteral("<absent>");
    };

    // The getter changes at once, while the store follows later and has to be waited for.
    model->SetAutoStartup(false);
    EXPECT_FALSE(model->GetIsAutoStartup());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() == "0"; }, 10000));
    EXPECT_FALSE(QDir(config.path() + "/autostart").exists()) << "nothing on disk";

    model->SetAutoStartup(true);
    EXPECT_TRUE(model->GetIsAutoStartup());
    // Checked without a wait: the entry is written within the call itself.
    EXPECT_TRUE(QFile::exists(entry));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() == "1"; }, 10000));

    model->SetAutoStartup(false);
    EXPECT_FALSE(QFile::exists(entry));
    // The store held "1" before this, so "0" can only come from the last call. With that seen, the
    // setting has landed before the context is withdrawn below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() == "0"; }, 10000));

    SetModelContext(nullptr);
    velmo::model_test::ReleaseAndWait(model);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

} // namespace
