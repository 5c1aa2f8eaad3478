// Pictures of the library's windows for people to look at: a window, a dialog and every kind of
// message box, written to <build>/artifacts/screenshots/ as "<name>@<scale>.png". ctest runs the
// program at QT_SCALE_FACTOR 1 and 1.5.

#include "test_window_helpers.h"

#include "custom_dialog.h"
#include "custom_message_box.h"
#include "custom_window.h"
#include "test_support.h"
#include "win_titlebar.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using framix_test::WhenModalShown;

namespace {

QString ShotPath(const QString& name)
{
    const QString dir = velmo::test::BinaryDir() + "/artifacts/screenshots";
    QDir().mkpath(dir);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    return dir + "/" + name + "@" + scale + ".png";
}

// Saves the widget as it is drawn and checks the picture has the widget's edge and some ink.
void Shoot(QWidget* w, const QString& name)
{
    // The picture is in device pixels, so a 520 x 300 window grabbed at scale 1.5 gives 780 x 450.
    // That is why the probes below use the image's size and not the widget's.
    const QImage image = w->grab().toImage();
    // A fatal failure leaves this function only; the caller carries on.
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(ShotPath(name))) << ShotPath(name).toStdString();
    const QRgb white = qRgb(255, 255, 255);
    const int x = image.width() / 2;
    // Forcing the alpha bits on makes this a comparison of colour alone. The probes sit at the
    // middle of each side, away from the corners.
    EXPECT_NE(image.pixel(x, image.height() - 1) | 0xFF000000, white) << name.toStdString() << ": no bottom edge " << image.width() << "x" << image.height() << " " << image.format() << " dpr " << image.devicePixelRatio();
    EXPECT_NE(image.pixel(0, image.height() / 2) | 0xFF000000, white) << name.toStdString() << ": no left edge";
    EXPECT_NE(image.pixel(image.width() - 1, image.height() / 2) | 0xFF000000, white)
        << name.toStdString() << ": no right edge";
}

} // namespace

TEST(FramixScreenshots, WindowAndDialog)
{
    CCustomWindow window;
    window.setWindowTitle("Velmo");
    // The client widget owns the layout and becomes the parent of what is added to it, so these
    // controls go away with the window.
    auto* layout = new QVBoxLayout(window.clientWidget());
    layout->addWidget(new QLabel("A custom window: the title bar above, the client widget below."));
    layout->addWidget(new QLineEdit("Some text"));
    layout->addWidget(new QPushButton("A button"));
    window.resize(520, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const QPushButton* button : {window.titleBar()->minimizeButton(), window.titleBar()->maximizeButton(),
             window.titleBar()->closeButton()}) {
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    }
    Shoot(&window, "custom_window");

    CCustomDialog dialog;
    dialog.setWindowTitle("Settings");
    auto* dialogLayout = new QVBoxLayout(dialog.clientWidget());
    dialogLayout->addWidget(new QLabel("A custom dialog with a few controls."));
    dialogLayout->addWidget(new QPushButton("Apply"));
    dialog.resize(360, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Shoot(&dialog, "custom_dialog");
}

TEST(FramixScreenshots, EveryMessageBoxKind)
{
    using Show = std::function<void()>;
    const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
    // The lambdas hold yesNo by reference, which works because they run before this function
    // returns. Each first member also becomes the picture's file name.
    const std::pair<const char*, Show> kinds[] = {
        {"warning", [&] { CCustomMessageBox::showWarning(nullptr, "Warning", "The file is larger than 2 GB.", yesNo); }},
        {"question", [&] { CCustomMessageBox::showQuestion(nullptr, "Question", "Leave the session?", yesNo | QMessageBox::Cancel); }},
        {"error", [&] { CCustomMessageBox::showError(nullptr, "Error", "The message could not be sent."); }},
        {"critical", [&] { CCustomMessageBox::showCritical(nullptr, "Critical", "The database is damaged."); }},
        {"success", [&] { CCustomMessageBox::showSuccess(nullptr, "Success", "The settings were saved."); }},
        {"information", [&] { CCustomMessageBox::showInformation(nullptr, "Information", "A new version is ready."); }},
        {"checkbox_question", [&] {
             // Passed by reference, so it has to outlive the blocking call.
             bool checked = false;
             CCustomMessageBox::showCheckBoxQuestion(nullptr, "Tip", "Send the original picture?", "Do not ask again",
                                                     checked, yesNo | QMessageBox::Cancel);
         }},
    };
    for (const auto& [name, show] : kinds) {
        bool shot = false;
        // Must be armed before show(), which blocks until the box closes; the timer fires inside
        // that nested loop. The init capture is needed because C++17 lambdas cannot capture a
        // structured binding.
        WhenModalShown<CCustomMessageBox>([&, name = name](CCustomMessageBox* box) {
            // Not an ASSERT: returning early would skip the click below and leave the box open.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            Shoot(box, name);
            shot = true;
            // Closes the box so that show() can return.
            box->buttonBox()->buttons().first()->click();
        });
        show();
        // If no box of this type appeared by the deadline, the helper closed whatever modal widget
        // was active and the flag is still false.
        EXPECT_TRUE(shot) << name;
    }
}
