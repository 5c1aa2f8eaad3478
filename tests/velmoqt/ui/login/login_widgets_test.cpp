// The login server form and the QR-code side tip.

#include "ui/login/login_server_setting.h"
#include "ui/login/qr_side_tip.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

// Checks two native login widgets and the default avatars directly, with no web page or server.
// Widgets are built on the stack and their children looked up by object name, so those names are
// part of what the tests rely on. The server form reports through the callback given to its
// constructor, and the pictures are read from the Qt resources linked into the test.
TEST(QrSideTip, PictureByLanguageAndAFixedFramelessToolWindow)
{
    // Upper-case EN-US must match like en-us, and a language without a picture of its own, such as
    // fr-fr, falls back to the zh-cn one.
    const std::pair<const char*, const char*> cases[] = {
        {"en-us", ":/login_wnd/20000_007_en.png"}, {"EN-US", ":/login_wnd/20000_007_en.png"},
        {"zh-hk", ":/login_wnd/20000_007_hk.png"}, {"zh-cn", ":/login_wnd/20000_007.png"},
        {"fr-fr", ":/login_wnd/20000_007.png"},
    };
    for (const auto& [code, picture] : cases) {
        EXPECT_EQ(CQrSideTip::StyleSheetFor(QString::fromLatin1(code)),
                  QStringLiteral("#label{background-image:url(%1);}").arg(QLatin1String(picture)));
        // The picture is there to be shown, 277 pixels wide and no taller than the tip.
        const QImage image(QString::fromLatin1(picture));
        // A missing resource gives a null image of width 0, which fails here; the height check
        // alone would let it pass.
        EXPECT_EQ(image.width(), 277) << picture;
        EXPECT_LE(image.height(), 300) << picture;
    }
    // Declared before the tip so that it is destroyed after it; a parent going first would delete
    // a child that lives on the stack.
    QWidget parent;
    CQrSideTip tip(&parent, QStringLiteral("zh-hk"));
    EXPECT_EQ(tip.objectName(), QStringLiteral("CQrSideTip"));
    EXPECT_EQ(tip.minimumSize(), QSize(277, 300));
    EXPECT_EQ(tip.maximumSize(), QSize(277, 300));
    EXPECT_TRUE(tip.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(tip.testAttribute(Qt::WA_TranslucentBackground));
    auto* label = tip.findChild<QLabel*>(QStringLiteral("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(tip.styleSheet().contains(QLatin1String("_hk.png")));
}

TEST(LoginServerSetting, TheFormHandsOnWhatWasTypedAndCloses)
{
    struct Saved {
        // The -1 values show whether the callback ran at all, since 0 could be a real type or
        // port.
        int type = -1;
        int buin = -1;
        QString inner;
        QString outer;
        int port = -1;
    } saved;
    // saved is captured by reference and declared before the form, so it outlives the callback.
    CLoginServerSetting form(nullptr, [&saved](int type, int buin, const QString& inner, const QString& outer, int port) {
        saved = {type, buin, inner, outer, port};
    });
    form.show();
    auto* type = form.findChild<QComboBox*>(QStringLiteral("serverType"));
    auto* pages = form.findChild<QStackedWidget*>();
    auto* outer = form.findChild<QLineEdit*>(QStringLiteral("outerHostEdit"));
    auto* switcher = form.findChild<QPushButton*>(QStringLiteral("switchOuterHostBtn"));
    ASSERT_TRUE(type && pages && outer && switcher);

    type->setCurrentIndex(1);
    EXPECT_EQ(pages->currentIndex(), 1);
    // isHidden() looks at the field's own state, whereas isVisible() would also depend on its
    // parents being shown.
    EXPECT_TRUE(outer->isHidden());
    switcher->click();
    EXPECT_FALSE(outer->isHidden());
    EXPECT_EQ(switcher->text(), QStringLiteral("Remove external host"));
    switcher->click();
    EXPECT_TRUE(outer->isHidden());
    EXPECT_EQ(switcher->text(), QStringLiteral("Add external host"));

    form.findChild<QLineEdit*>(QStringLiteral("buinEdit"))->setText(QStringLiteral("20003"));
    form.findChild<QLineEdit*>(QStringLiteral("innerHostEdit"))->setText(QStringLiteral("im.example"));
    // The field was hidden again by the second click, yet its text is still handed on, as
    // saved.outer shows.
    outer->setText(QStringLiteral("out.example"));
    form.findChild<QLineEdit*>(QStringLiteral("portEdit"))->setText(QStringLiteral("7080"));
    form.findChild<QPushButton*>(QStringLiteral("okBtn"))->click();
    EXPECT_EQ(saved.type, 1);
    EXPECT_EQ(saved.buin, 20003);
    EXPECT_EQ(saved.inner, QStringLiteral("im.example"));
    EXPECT_EQ(saved.outer, QStringLiteral("out.example"));
    EXPECT_EQ(saved.port, 7080);
    EXPECT_FALSE(form.isVisible());
}

// The default avatars, shown in a circle, carry the shoulders down to their bottom edge: no band
// of background under a cut-off body.
TEST(LoginArtwork, DefaultAvatarsReachTheirBottomEdge)
{
    for (const char* path : {":/common_res/200_001.png", ":/common_res/200_004.png"}) {
        const QImage image(QString::fromLatin1(path));
        // Stops before pixel() is asked for row -1 of an empty image.
        ASSERT_FALSE(image.isNull()) << path;
        const QRgb bottom = image.pixel(image.width() / 2, image.height() - 1);
        // Rebuilding the colour with qRgb drops the alpha value, so only red, green and blue of
        // the middle pixel in the last row have to be white.
        EXPECT_EQ(qRgb(qRed(bottom), qGreen(bottom), qBlue(bottom)), qRgb(255, 255, 255)) << path;
    }
}

} // namespace
