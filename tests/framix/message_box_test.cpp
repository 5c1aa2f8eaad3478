/*
 * Exercises the modal message box through its static show calls and through boxes built directly.
 * Since a show call returns only once its box has been answered, those tests first hand
 * WhenModalShown a lambda that inspects the open box and closes it, then check the returned
 * button. Values the lambda records go into locals captured by reference and are compared
 * afterwards. Button style sheets, the link opener, the application font and translators are
 * process-wide, so a test that changes one puts it back before it ends.
 */
#include "test_support.h"
#include "test_window_helpers.h"

#include "custom_message_box.h"
#include "win_titlebar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QUrl>
#include <gtest/gtest.h>

using framix_test::WhenModalShown;

namespace {

// QDialogButtonBox returns null for a standard button the box does not have, and callers
// dereference the result at once, so ask only for buttons the box was given.
QPushButton* Button(CCustomMessageBox* box, QDialogButtonBox::StandardButton which)
{
    return box->buttonBox()->button(which);
}

} // namespace

TEST(CustomMessageBox, QuestionIsCentredStyledAndAnswersTheClickedButton)
{
    QWidget parent;
    parent.setGeometry(200, 150, 800, 600);
    parent.show();
    // The expected position is computed from the parent's place on screen, so the parent has to be
    // mapped before the box opens.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    QPoint expectedPos;
    QPoint actualPos;
    WhenModalShown<CCustomMessageBox>([&](CCustomMessageBox* box) {
        EXPECT_EQ(box->width(), 400);
        EXPECT_EQ(box->titleBar()->titleLabel()->text(), "Question");
        EXPECT_EQ(box->titleLabel()->text(), "Go on?");
        EXPECT_EQ(Button(box, QDialogButtonBox::Yes)->text(), "yes");
        EXPECT_EQ(Button(box, QDialogButtonBox::No)->text(), "no");
        EXPECT_TRUE(Button(box, QDialogButtonBox::Yes)->styleSheet().contains("#1E83E9"));
        EXPECT_TRUE(Button(box, QDialogButtonBox::No)->styleSheet().contains("#ffffff"));
        EXPECT_TRUE(Button(box, QDialogButtonBox::Yes)->isDefault());
        // isVisibleTo tests whether the button is hidden relative to the box, whatever the state
        // of the box's own window.
        EXPECT_FALSE(box->titleBar()->minimizeButton()->isVisibleTo(box));
        // Centring in the parent's client area: with a parent 800 wide and a box 400 wide the left
        // offset is (800 - 400) / 2 = 200, and mapToGlobal turns it into screen coordinates
        // comparable with pos().
        expectedPos = parent.mapToGlobal(
            QPoint((parent.width() - box->width()) / 2, (parent.height() - box->height()) / 2));
        actualPos = box->pos();
        Button(box, QDialogButtonBox::Yes)->click();
    });
    const auto answer = CCustomMessageBox::showQuestion(&parent, "Question", "Go on?",
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    EXPECT_EQ(answer, QMessageBox::Yes);
    // Pins the numeric value too, for callers that handle the answer as a plain integer.
    EXPECT_EQ(int(answer), 0x4000);
    EXPECT_EQ(actualPos, expectedPos);
    EXPECT_EQ(CCustomMessageBox::m_titleStyleSheet, "QLabel {color:black;font-size:12px;}");
}

TEST(CustomMessageBox, ClosedWithoutAButtonAnswersNoButton)
{
    using Close = std::function<void(CCustomMessageBox*)>;
    // Two ways to dismiss the box without choosing a button; both have to give NoButton, although
    // Yes is the default.
    const Close closers[] = {
        [](CCustomMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
        [](CCustomMessageBox* box) { box->titleBar()->closeButton()->click(); },
    };
    for (const Close& close : closers) {
        WhenModalShown<CCustomMessageBox>(close);
        EXPECT_EQ(CCustomMessageBox::showWarning(nullptr, "Tip", "text", QMessageBox::Yes | QMessageBox::No,
                                                 QMessageBox::Yes),
                  QMessageBox::NoButton);
    }
    // A result of -1 is reported as Cancel, even though this box offers only Ok; it is distinct
    // from the NoButton of the closers above.
    WhenModalShown<CCustomMessageBox>([](CCustomMessageBox* box) { box->done(-1); });
    EXPECT_EQ(CCustomMessageBox::showError(nullptr, "Tip", "text", QMessageBox::Ok, QMessageBox::Ok),
              QMessageBox::Cancel);
}

TEST(CustomMessageBox, InformationWithoutParentUsesTheLibraryIcon)
{
    // Holds a copy of the pixels, because the box is no longer open when the comparison runs.
    QImage icon;
    WhenModalShown<CCustomMessageBox>([&](CCustomMessageBox* box) {
        icon = box->windowIcon().pixmap(32, 32).toImage();
        EXPECT_TRUE(Button(box, QDialogButtonBox::Ok)->isDefault());
        EXPECT_EQ(Button(box, QDialogButtonBox::Ok)->text(), "sure");
        Button(box, QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(CCustomMessageBox::showInformation(nullptr, "Tip", "Saved", QMessageBox::Ok), QMessageBox::Ok);
    const QImage expected = QIcon(":/images/300_050.ico").pixmap(32, 32).toImage();
    // Two null images compare equal, so without this check a missing resource could let the
    // comparison below pass with no icon at all.
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(icon, expected);
}

TEST(CustomMessageBox, CheckBoxQuestionReportsTheTick)
{
    bool checked = false;
    WhenModalShown<CCustomMessageBox>([](CCustomMessageBox* box) {
        EXPECT_EQ(Button(box, QDialogButtonBox::Yes)->text(), "need");
        EXPECT_EQ(Button(box, QDialogButtonBox::No)->text(), "no need");
        auto* check = box->findChild<QCheckBox*>("messageCheckBox");
        // Guards the dereferences below; a failed ASSERT leaves only this lambda, not the whole
        // test.
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->text(), "Remember");
        check->setChecked(true);
        Button(box, QDialogButtonBox::Yes)->click();
    });
    EXPECT_EQ(CCustomMessageBox::showCheckBoxQuestion(nullptr, "Tip", "Keep?", "Remember", checked,
                                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::Yes);
    EXPECT_TRUE(checked);

    // checked is still true from the first call, so finding it false afterwards proves that the
    // call also writes an unticked state back.
    WhenModalShown<CCustomMessageBox>([](CCustomMessageBox* box) { Button(box, QDialogButtonBox::No)->click(); });
    EXPECT_EQ(CCustomMessageBox::showCheckBoxQuestion(nullptr, "Tip", "Keep?", "Remember", checked,
                                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::No);
    EXPECT_FALSE(checked);
}

TEST(CustomMessageBox, ButtonStyleSheetAppliesToLaterBoxes)
{
    // Built before the override is set: a box takes its button styles at construction, so this one
    // keeps the default colour.
    CCustomMessageBox before(nullptr, "Tip", "", QMessageBox::Ok);
    CCustomMessageBox::setButtonStyleSheet(QDialogButtonBox::Ok, "QPushButton {color: red;}");
    CCustomMessageBox after(nullptr, "Tip", "", QMessageBox::Ok | QMessageBox::Cancel);
    // Cleared before the expectations so the override cannot reach later tests; the box already
    // built keeps its style.
    CCustomMessageBox::m_buttonsStyleSheet.clear();
    EXPECT_TRUE(Button(&before, QDialogButtonBox::Ok)->styleSheet().contains("#1E83E9"));
    EXPECT_EQ(Button(&after, QDialogButtonBox::Ok)->styleSheet(), "QPushButton {color: red;}");
    // The override is per button: only Ok was replaced, so Cancel still has its default style.
    EXPECT_TRUE(Button(&after, QDialogButtonBox::Cancel)->styleSheet().contains("#b3b3b3"));
}

TEST(CustomMessageBox, DefaultButtonMustBelongToTheBox)
{
    CCustomMessageBox box(nullptr, "Tip", "", QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    QPushButton stranger;
    // A button from outside the box is ignored, and No stays the default.
    box.setDefaultButton(&stranger);
    EXPECT_FALSE(stranger.isDefault());
    EXPECT_TRUE(Button(&box, QDialogButtonBox::No)->isDefault());
    EXPECT_EQ(box.standardButton(&stranger), QMessageBox::NoButton);
    EXPECT_EQ(box.clickedButton(), nullptr);
    // No expectation follows: a resource path and an empty path both just have to be accepted.
    box.setIcon(":/images/warningYellow_48.png");
    box.setIcon("");
}

TEST(CustomMessageBox, TranslatedTexts)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(velmo::test::BuildPath("FRAMIX_QM_DIR") + "/framix_zh-hans.qm"));
    QCoreApplication::installTranslator(&translator);
    CCustomMessageBox box(nullptr);
    // The texts are fetched during construction, so they stay translated after the translator is
    // removed, and later tests see the untranslated ones.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(box.titleBar()->titleLabel()->text(), QString::fromUtf8("提示"));
    EXPECT_EQ(Button(&box, QDialogButtonBox::Ok)->text(), QString::fromUtf8("确定"));
}

// Message texts may come from the server: only web and mail links leave the client.
TEST(CustomMessageBox, ButtonsFitTheirLabelsAtEveryFontSizeAndShareOneHeight)
{
    const QFont normal = QApplication::font();
    for (const double scale : {1.0, 1.5}) { // 1.5: a font DPI of 144
        QFont font = normal;
        font.setPointSizeF(normal.pointSizeF() * scale);
        QApplication::setFont(font);
        // After the box is gone these pointers are only counted, never dereferenced.
        std::vector<QPushButton*> seen;
        // -1 means not measured yet: the first button sets the height and the others must match
        // it. It starts afresh for each scale, so heights may differ between font sizes.
        int height = -1;
        WhenModalShown<CCustomMessageBox>([&](CCustomMessageBox* box) {
            for (QAbstractButton* b : box->buttonBox()->buttons()) {
                auto* button = qobject_cast<QPushButton*>(b);
                const int text = button->fontMetrics().horizontalAdvance(button->text());
                // Together with the next check: a label 50 pixels wide needs a button of at least
                // 66, while one of 30 needs 60, not 46.
                EXPECT_GE(button->width(), text + 16) << button->text().toStdString() << " at " << scale;
                EXPECT_GE(button->width(), 60);
                EXPECT_TRUE(button->icon().isNull());
                if (height < 0) {
                    height = button->height();
                }
                EXPECT_EQ(button->height(), height) << button->text().toStdString();
                seen.push_back(button);
            }
            box->buttonBox()->button(QDialogButtonBox::No)->click();
        });
        bool checked = false;
        CCustomMessageBox::showCheckBoxQuestion(nullptr, "Tip", "Send the file?", "Do not ask again", checked,
                                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                QMessageBox::Yes);
        // Also shows that the lambda ran, since an unvisited box would leave the list empty.
        EXPECT_EQ(seen.size(), 3u);
        EXPECT_GE(height, 30);
    }
    QApplication::setFont(normal);
}

TEST(CustomMessageBox, OnlyWebLinksGoToTheProgramsOpener)
{
    QList<QUrl> opened;
    QList<QWidget*> boxes;
    CCustomMessageBox box(nullptr, "Tip", "<a href=\"https://example.org/x\">x</a>");
    QLabel* label = box.titleLabel();
    // Emitting the signal directly stands in for a click on the link.
    Q_EMIT label->linkActivated("https://example.org/x"); // no opener yet: nothing opens
    CCustomMessageBox::setLinkOpener([&](const QUrl& url, QWidget* from) {
        opened << url;
        boxes << from;
    });
    Q_EMIT label->linkActivated("https://example.org/x");
    Q_EMIT label->linkActivated("file:///etc/passwd");
    Q_EMIT label->linkActivated("smb://host/share/run.desktop");
    Q_EMIT label->linkActivated("mailto:a@example.org");
    // The opener captures this test's locals by reference and is shared by all boxes, so it must
    // be dropped before they go out of scope.
    CCustomMessageBox::setLinkOpener({});
    // Of the four links sent after the opener was set, only the https one arrives; file, smb and
    // mailto are dropped. Stopping here on a mismatch also keeps first() from running on an empty
    // list.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl("https://example.org/x"));
    EXPECT_EQ(boxes.first(), &box);
    // The emitted signals bypass the mouse, so this checks separately that the label lets a user
    // click its links.
    EXPECT_TRUE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
}

