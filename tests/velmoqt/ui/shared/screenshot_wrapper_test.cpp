/*
 * Drives the screenshot wrapper against a fake kit library that can end a capture with a chosen
 * result, refuse a start and report the calls it received. The fixture fetches the wrapper's
 * instance while the helper folder points at the fake kit, then loads the same library to reach
 * its control functions. A test starts a capture with Shot, ends it with Finish, and then looks at
 * the raises and pastes that followed. The instance is shared by the tests, so a capture that was
 * started has to be finished before the next one can begin.
 */
#include "ui/shared/niuniuscreenshot.h"
#include "ui/shared/application_helpers.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLibrary>
#include <QMimeData>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The chat input's part that matters here: what a paste brought.
class RecordingEdit final : public QTextEdit {
public:
    int pastes = 0;
    QSize imageSize;

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        // A paste without a picture still counts, but leaves an invalid size, so the two cases can
        // be told apart.
        ++pastes;
        imageSize = source->hasImage() ? qvariant_cast<QImage>(source->imageData()).size() : QSize();
    }
};

class ScreenshotWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder points at the fake kit only while the instance is fetched, and is cleared
        // straight after.
        setHelperProgramDir(velmo::test::BuildPath("FAKE_KIT_DIR"));
        m_instance = CNiuNiuScreenshotInstance::GetInstance();
        setHelperProgramDir({});
        // Loading a library file that the process already holds gives the same library again, so
        // the functions resolved here act on the state the wrapper's kit uses.
        m_kit.setFileName(velmo::test::BuildPath("FAKE_KIT_DIR") + QStringLiteral("/libvelmocapture.so"));
        ASSERT_TRUE(m_kit.load()) << m_kit.errorString().toStdString();
        m_finish = reinterpret_cast<void (*)(int)>(m_kit.resolve("FakeKitFinish"));
        m_join = reinterpret_cast<void (*)()>(m_kit.resolve("FakeKitJoin"));
        m_calls = reinterpret_cast<const char* (*)()>(m_kit.resolve("FakeKitCalls"));
        m_refuse = reinterpret_cast<void (*)()>(m_kit.resolve("FakeKitRefuseNextStart"));
        // A name that does not resolve gives a null pointer, so all four are checked before a test
        // calls one.
        ASSERT_TRUE(m_finish && m_join && m_calls && m_refuse);
        // The raiser holds its own share of both values, so they outlive the fixture if it is
        // still called late.
        m_raises = std::make_shared<int>(0);
        m_raisedOffMain = std::make_shared<bool>(false);
        CNiuNiuScreenshotInstance::SetMainWndRaiser([raises = m_raises, offMain = m_raisedOffMain] {
            // The flag is sticky: one raise outside the main thread keeps it true whatever
            // follows.
            ++*raises;
            *offMain = *offMain || QThread::currentThread() != qApp->thread();
        });
        // A picture of a known size on the clipboard: the paste after a finished capture is
        // recognised by its 40 x 30.
        QGuiApplication::clipboard()->setImage(QImage(40, 30, QImage::Format_RGB32));
    }
    void TearDown() override { CNiuNiuScreenshotInstance::SetMainWndRaiser(nullptr); }

    // The kit reports from a thread of its own; the wrapper is idle again once handled.
    bool Finish(int result)
    {
        m_finish(result);
        // The join only waits for the kit's thread. The wait after it runs the event loop, so that
        // work queued for the main thread is done too.
        m_join();
        return QTest::qWaitFor([this] { return !m_instance->IsCapturing(); }, 5000);
    }

    CNiuNiuScreenshotInstance* m_instance = nullptr;
    QLibrary m_kit;
    void (*m_finish)(int) = nullptr;
    void (*m_join)() = nullptr;
    const char* (*m_calls)() = nullptr;
    void (*m_refuse)() = nullptr;
    std::shared_ptr<int> m_raises;
    std::shared_ptr<bool> m_raisedOffMain;
};

TEST_F(ScreenshotWrapper, ConfiguresTheKitOnceBeforeAnyCapture)
{
    ASSERT_TRUE(m_instance->IsKitLoaded());
    const auto ascii = [](const QString& text) {
        QString out;
        for (QChar c : text) {
            out += c.unicode() < 0x80 ? c : QChar('?');
        }
        return QStringLiteral("text:%1:%2").arg(out.size()).arg(out);
    };
    const QStringList expected{
        "init", "1=2", "2=0", "3=255", "4=16756224", "5=240",
        "8=" + ascii("维墨即时通"), "9=16777215", "10=" + ascii("维墨即时通"),
        "25=" + ascii("方框|椭圆|箭头|画笔|画刷|马赛克|文字|撤销|保存|取消|完成|完成"), "6=1",
    };
    // Joined with "|", as the kit's record is (the captions carry bars of their own).
    EXPECT_TRUE(QString::fromUtf8(m_calls()).startsWith(expected.join('|'))) << m_calls();
    // The fixture asks for the instance before each test, yet the kit is set up only once.
    EXPECT_EQ(QString::fromUtf8(m_calls()).count("init"), 1);
}

TEST_F(ScreenshotWrapper, OneCaptureAtATimeAndItsPictureGoesToTheEditorThatAsked)
{
    RecordingEdit asking;
    RecordingEdit other;
    ASSERT_TRUE(m_instance->Shot(&asking));
    EXPECT_TRUE(m_instance->IsCapturing());
    // While a capture runs, a further one is refused with or without an editor, and the first
    // editor stays the one that gets the picture.
    EXPECT_FALSE(m_instance->Shot(&other));
    EXPECT_FALSE(m_instance->Shot(nullptr));
    EXPECT_TRUE(QString::fromUtf8(m_calls()).endsWith("start zeros=1"));

    ASSERT_TRUE(Finish(1));
    EXPECT_EQ(*m_raises, 1);
    EXPECT_FALSE(*m_raisedOffMain);
    EXPECT_EQ(asking.pastes, 1);
    EXPECT_EQ(asking.imageSize, QSize(40, 30));
    EXPECT_EQ(other.pastes, 0);
    EXPECT_TRUE(m_instance->Shot(&other));
    ASSERT_TRUE(Finish(1));
    EXPECT_EQ(other.pastes, 1);
}

TEST_F(ScreenshotWrapper, HotkeyCancelledAndOrphanedCapturesRaiseTheWindowAndPasteNothing)
{
    // Result 1 stands for a finished capture and 0 for a cancelled one; the window is raised once
    // in each case.
    struct Case
    {
        const char* name;
        bool withEditor;
        bool closeEditorFirst;
        int result;
    };
    const Case cases[] = {
        {"hotkey capture", false, false, 1},
        {"cancelled capture", true, false, 0},
        {"editor closed while picking", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *m_raises = 0;
        auto edit = std::make_unique<RecordingEdit>();
        ASSERT_TRUE(m_instance->Shot(c.withEditor ? edit.get() : nullptr));
        // The editor dies while the capture is still open, so the wrapper must notice that its
        // target is gone before it pastes.
        if (c.closeEditorFirst) {
            edit.reset();
        }
        ASSERT_TRUE(Finish(c.result));
        EXPECT_EQ(*m_raises, 1);
        if (edit) {
            EXPECT_EQ(edit->pastes, 0);
        }
    }
}

TEST_F(ScreenshotWrapper, AKitThatRefusesOrIsMissingLeavesTheWrapperUsable)
{
    // The refusal holds for the next start only, so the capture at the end of this test succeeds
    // again.
    m_refuse();
    EXPECT_FALSE(m_instance->Shot(nullptr));
    EXPECT_FALSE(m_instance->IsCapturing());

    // An instance of its own on a path without a library, which leaves the shared one untouched.
    CNiuNiuScreenshotInstance missing(velmo::test::BuildPath("FAKE_KIT_DIR") + QStringLiteral("/absent/libvelmocapture.so"));
    EXPECT_FALSE(missing.IsKitLoaded());
    EXPECT_FALSE(missing.Shot(nullptr));
    EXPECT_FALSE(missing.IsCapturing());

    ASSERT_TRUE(m_instance->Shot(nullptr));
    // Ends the capture so that the shared instance is idle for whichever test runs next.
    ASSERT_TRUE(Finish(0));
}

} // namespace
