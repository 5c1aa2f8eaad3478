// The event bus and the picture viewer's steps on it.

#include "evlane.h"
#include "image_event.h"
#include "picvue.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTranslator>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Carries no data: its type alone sets it apart from CImageEvent, which is what the bus has to
// sort by.
struct OtherEvent final : EvlaneEvent {};

// Keeps what the bus delivers in two lists, so that a test can count the user's steps without the
// probes the viewer sends for each picture it shows.
class Recorder final : public EvlaneHandler<CImageEvent> {
public:
    void onEvent(CImageEvent& event) override
    {
        // Leaves before the cancel flag is looked at, so a recorder set to cancel still lets
        // probes go on to other handlers.
        if (event.IsProbe()) {
            probes.push_back({event.IsNext(), event.SessionId(), event.MsgId()});
            return;
        }
        steps.push_back({event.IsNext(), event.SessionId(), event.MsgId()});
        if (cancel) {
            event.SetCancelled(true);
        }
    }
    // Holds its own copy of the values, because the event is only lent to the handler and may be
    // gone when the test looks.
    struct Step {
        bool next;
        std::string session;
        double msgId;
    };
    std::vector<Step> steps;
    std::vector<Step> probes;
    bool cancel = false;
};

class OtherRecorder final : public EvlaneHandler<OtherEvent> {
public:
    void onEvent(OtherEvent&) override { ++count; }
    int count = 0;
};

} // namespace

TEST(Evlane, HandlersGetOnlyTheirTypeUntilRemoved)
{
    Evlane* bus = Evlane::GetInstance();
    Recorder first;
    Recorder second;
    OtherRecorder other;
    // AddHandler gets the address of a local object, so each registration kept here has to be
    // removed before the test returns.
    const auto a = bus->AddHandler<CImageEvent>(&first);
    const auto b = bus->AddHandler<CImageEvent>(&second);
    const auto c = bus->AddHandler<OtherEvent>(&other);
    // The id lies above 2^32 (4294967296) and has a fraction. A double holds it exactly, while a
    // trip through a 32-bit or whole number would change it and fail the comparison below.
    CImageEvent event(true, "1-9", 4294967297.5);
    // After the join the recorders can be read without a lock. The checks that follow need
    // FireEvent to have delivered the event by the time it returns.
    std::thread([&] { bus->FireEvent(event); }).join(); // any thread
    ASSERT_EQ(first.steps.size(), 1U);
    EXPECT_EQ(second.steps.size(), 1U);
    EXPECT_EQ(other.count, 0);
    EXPECT_EQ(first.steps[0].msgId, 4294967297.5);

    // The first recorder was added before the second, so it is asked first. It still records the
    // event itself, which takes its count to 2 while the second stays at 1.
    first.cancel = true; // a cancelling handler stops the rest
    CImageEvent again(false, "1-9", 1);
    bus->FireEvent(again);
    EXPECT_EQ(first.steps.size(), 2U);
    EXPECT_EQ(second.steps.size(), 1U);

    bus->RemoveHandler(a);
    bus->RemoveHandler(b);
    bus->RemoveHandler(c);
    CImageEvent late(true, "x", 2);
    bus->FireEvent(late);
    EXPECT_EQ(first.steps.size(), 2U);
    // Counts the handlers of the whole bus, so it also fails when something else in the process
    // has left one registered.
    EXPECT_EQ(bus->HandlerCount(), 0U);
}

TEST(Picvue, ShowsPicturesAndFiresItsSteps)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    Recorder recorder;
    const auto registration = Evlane::GetInstance()->AddHandler<CImageEvent>(&recorder);
    Picvue::showPicture(path.toStdString(), 4294967301.0, "2-7", true);
    ASSERT_NE(Picvue::window(), nullptr);
    EXPECT_EQ(Picvue::currentPath(), path.toStdString());
    QWidget* window = Picvue::window();
    // The same window comes back with a new id. The steps fired further down have to carry
    // 4294967302, the id of this picture and not of the first.
    Picvue::showPicture(path.toStdString(), 4294967302.0, "2-7", true); // steps the open viewer
    EXPECT_EQ(Picvue::window(), window);
    // Each picture shown asks what lies either side of it.
    ASSERT_EQ(recorder.probes.size(), 2U);
    EXPECT_EQ(recorder.probes[1].session, "2-7");
    EXPECT_EQ(recorder.probes[1].msgId, 4294967302.0);
    Picvue::step(true);
    // Turning the button off does not hold back a direct call of step: the next line still fires,
    // and two steps are expected. Only the wheel is tested for heeding the button.
    Picvue::setPreBtnEnable(false);
    Picvue::step(false);
    ASSERT_EQ(recorder.steps.size(), 2U);
    EXPECT_TRUE(recorder.steps[0].next);
    EXPECT_EQ(recorder.steps[0].session, "2-7");
    EXPECT_EQ(recorder.steps[0].msgId, 4294967302.0);
    EXPECT_FALSE(recorder.steps[1].next);
    // The recorder dies with this test, so it leaves the bus first.
    Evlane::GetInstance()->RemoveHandler(registration);
    window->close();
}

TEST(Picvue, OpensInTheMiddleOfTheWorkAreaTranslatedAndClosesOnEscape)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path));
    // The program's dictionary translates the viewer's texts under their own context.
    struct Dictionary final : QTranslator {
        // A null string tells Qt that there is no translation, and the source text is used. The
        // angle brackets show that a text came through this translator and under the right
        // context.
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            if (QByteArray(context) != "Picvue") {
                return QString();
            }
            return QStringLiteral("<%1>").arg(QString::fromLatin1(source));
        }
    } dictionary;
    // The viewer of an earlier test, closed, is gone: this one opens afresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Picvue::window(), nullptr);
    QCoreApplication::installTranslator(&dictionary);
    Picvue::showPicture(path.toStdString(), 1, "2-7", true);
    // The translator is in place only while the viewer opens, so the texts checked below are the
    // ones set then. It also has to go before the local object does.
    QCoreApplication::removeTranslator(&dictionary);
    // Turns null when the widget is deleted, so the wait at the end sees a real deletion and not
    // just a hidden window.
    QPointer<QWidget> window = Picvue::window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "<Picture>");
    EXPECT_EQ(window->findChild<QPushButton*>("previousButton")->text(), "<Previous>");
    EXPECT_EQ(window->findChild<QPushButton*>("nextButton")->text(), "<Next>");
    EXPECT_FALSE(window->styleSheet().isEmpty());

    const QRect work = window->screen()->availableGeometry();
    EXPECT_TRUE(work.contains(window->geometry()));
    // Leaves room for rounding when sizes are halved: a centre off by 1 and 2 pixels adds up to 3
    // and passes, one off by 2 and 2 does not.
    EXPECT_LE((window->geometry().center() - work.center()).manhattanLength(), 3);

    // Escape pressed on a button of the viewer reaches the viewer, which closes.
    QTest::keyClick(window->findChild<QPushButton*>("nextButton"), Qt::Key_Escape);
    // The wait runs the event loop, which the posted deletion needs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
}

// The wheel turns the pages as the buttons do, never past a disabled one, and Close closes the
// viewer for a user with no Escape key or window frame at hand.
TEST(Picvue, TheWheelStepsWhereAButtonWouldAndCloseClosesTheViewer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(path));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Recorder recorder;
    const auto registration = Evlane::GetInstance()->AddHandler<CImageEvent>(&recorder);
    Picvue::showPicture(path.toStdString(), 4294967303.0, "2-7", true);
    QPointer<QWidget> window = Picvue::window();
    ASSERT_NE(window, nullptr);
    // Qt counts a wheel turn in eighths of a degree, 120 to the usual notch, with a negative value
    // towards the user. sendEvent returns after the viewer has handled the event, so the steps can
    // be counted at once.
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), window->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    };
    wheel(-120); // towards the user: on
    wheel(120);  // away: back
    Picvue::setNextBtnEnable(false);
    wheel(-240); // two notches on, where there is no next picture
    // One step each from the first two turns; the double notch adds none because next was turned
    // off before it.
    ASSERT_EQ(recorder.steps.size(), 2U);
    EXPECT_TRUE(recorder.steps[0].next);
    EXPECT_FALSE(recorder.steps[1].next);
    auto* close = window->findChild<QPushButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    Evlane::GetInstance()->RemoveHandler(registration);
}
