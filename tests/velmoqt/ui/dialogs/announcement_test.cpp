// The group announcement window and its controller: when "Post" is offered, the content limit,
// the reissue questions, "needs confirmation" forcing "notify all", what the sender sees, and
// the deletion question.

#include "../message_box_answer.h"
#include "ui/dialogs/announcement_sub_controller.h"
#include "ui/dialogs/announcement_detail_wnd.h"

#include "model/session_model.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "settings_test_util.h"

#include <gtest/gtest.h>

namespace {

// Both ids lie just above 2^32. Cut to 32 bits they would become 4 and 5, so a narrowing on the
// way from the window to the comparison with the sender would show.
constexpr qint64 kSelf = 4294967300;
constexpr qint64 kAuthor = 4294967301;
const QString kGroup = QStringLiteral("group-77");

// The author defaults to somebody other than the own user. Tests that need the sender's view pass
// kSelf instead.
GroupAnnouncementInfo Announcement(const QString& title, const QString& content, bool needCheck,
                                   qint64 author = kAuthor)
{
    GroupAnnouncementInfo info;
    info.sessionId = kGroup;
    info.gid = author;
    info.time = 1700000000000;
    info.title = title;
    info.content = content;
    info.senderStr = QStringLiteral("Ada");
    info.isNeedCheck = needCheck;
    return info;
}

// A detail window already switched to its edit page, with its input widgets looked up by object
// name. The widget pointers belong to the window and are valid as long as this object lives.
struct Editing {
    explicit Editing(const GroupAnnouncementInfo& info)
    {
        wnd.SetSelfGid(kSelf);
        // The announcement is set before the switch to the edit page, so the fields start from its
        // text and "Post" compares against it.
        wnd.SetAnnouncement(info);
        wnd.SetNeedCheckBoxVisible(true);
        wnd._onToEditAnnouncement();
        title = Child<QLineEdit>(&wnd, "editTitleLineEdit");
        content = Child<QTextEdit>(&wnd, "editContentEdit");
        post = Child<QPushButton>(&wnd, "postBtn");
        need = Child<QCheckBox>(&wnd, "needCheckbox");
        notifyAll = Child<QCheckBox>(&wnd, "notifyAllCheckbox");
    }
    CAnnouncementDetailWnd wnd;
    QLineEdit* title;
    QTextEdit* content;
    QPushButton* post;
    QCheckBox* need;
    QCheckBox* notifyAll;
};

} // namespace

// Each case edits a fresh window whose stored text is "Lunch" and "At noon". Clearing the content
// alone does not offer "Post", while clearing the title alone, or both fields, does.
TEST(CAnnouncementDetailWnd, PostIsOfferedOnlyForARealChange)
{
    const struct {
        const char* name;
        std::function<void(Editing&)> edit;
        bool enabled;
    } cases[] = {
        {"unchanged", [](Editing&) {}, false},
        {"title", [](Editing& e) { e.title->setText(QStringLiteral("Lunch moved")); }, true},
        {"title, then content typed back",
         [](Editing& e) {
             // The content is set to the text it already had after the title was changed. "Post"
             // must stay offered, so the decision has to look at every field and not only at the
             // one edited last.
             e.title->setText(QStringLiteral("Lunch moved"));
             e.content->setPlainText(QStringLiteral("At noon"));
         },
         true},
        {"both emptied",
         [](Editing& e) {
             e.title->clear();
             e.content->clear();
         },
         true},
        {"content emptied", [](Editing& e) { e.content->clear(); }, false},
        {"title emptied", [](Editing& e) { e.title->clear(); }, true},
        {"confirmation box", [](Editing& e) { e.need->setChecked(true); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editing e(Announcement(QStringLiteral("Lunch"), QStringLiteral("At noon"), false));
        // Checked before the edit, so that an enabled button afterwards is the effect of the edit.
        EXPECT_FALSE(e.post->isEnabled());
        c.edit(e);
        EXPECT_EQ(e.post->isEnabled(), c.enabled);
    }
}

TEST(CAnnouncementDetailWnd, PastedContentIsCutTo500AndConfirmationForcesNotifyAll)
{
    Editing e(Announcement(QStringLiteral("Lunch"), QStringLiteral("At noon"), false));
    const QString pasted = QString(600, QLatin1Char('a'));
    e.content->clear();
    // The text goes in as one insertion of 600 characters, the way a paste does, so the limit has
    // to cut within a single change and keep the first 500.
    e.content->textCursor().insertText(pasted);
    EXPECT_EQ(e.content->toPlainText(), QString(500, QLatin1Char('a')));

    EXPECT_TRUE(e.notifyAll->isEnabled());
    // Unchecked first, so that the check mark found after "needs confirmation" is set can only
    // come from that box.
    e.notifyAll->setChecked(false);
    e.need->setChecked(true);
    EXPECT_TRUE(e.notifyAll->isChecked());
    EXPECT_FALSE(e.notifyAll->isEnabled());
    e.need->setChecked(false);
    EXPECT_TRUE(e.notifyAll->isEnabled());
    // Releasing the confirmation makes the box usable again but does not restore its earlier
    // unchecked state.
    EXPECT_TRUE(e.notifyAll->isChecked());
}

TEST(CAnnouncementDetailWnd, ReissueQuestions)
{
    // The first argument says whether the stored announcement needed confirmation, the second
    // whether the new one does. An empty text, for neither, means there is nothing to ask.
    EXPECT_EQ(CAnnouncementDetailWnd::ReissueQuestion(true, true),
              QStringLiteral("The new announcement will overwrite the original announcement, and the person who has "
                             "already signed for the receipt needs to sign again."));
    EXPECT_EQ(CAnnouncementDetailWnd::ReissueQuestion(true, false),
              QStringLiteral("The new announcement does not need to be confirmed by all employees."));
    EXPECT_EQ(CAnnouncementDetailWnd::ReissueQuestion(false, true),
              QStringLiteral("The new announcement needs to be confirmed by all employees."));
    EXPECT_TRUE(CAnnouncementDetailWnd::ReissueQuestion(false, false).isEmpty());

    const struct {
        bool storedNeed;
        bool need;
        const char* storedTitle;
        bool asked;
        bool lastAsk;
    } cases[] = {
        {true, true, "Lunch", true, false},
        {false, true, "Lunch", true, false},
        {false, false, "Lunch", false, true},
        // A first post asks nothing.
        {false, true, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedTitle);
        // An empty stored title also gets empty content, which makes the case a first post instead
        // of a reissue.
        Editing e(Announcement(QLatin1String(c.storedTitle), c.storedTitle[0] ? QStringLiteral("At noon") : QString(),
                               c.storedNeed));
        e.title->setText(QStringLiteral("Lunch moved"));
        e.content->setPlainText(QStringLiteral("At one"));
        e.need->setChecked(c.need);
        QSignalSpy changed(&e.wnd, &CAnnouncementDetailWnd::onAnncouncementChanged);
        // The object answers the message box as long as it lives, so it must exist before the
        // click that opens the box.
        MessageBoxAnswer yes(QDialogButtonBox::Yes);
        e.post->click();
        EXPECT_EQ(yes.asked, c.asked);
        if (c.asked) {
            EXPECT_EQ(yes.title, QStringLiteral("Are you sure to reissue the announcement?"));
        }
        // The signal is expected once in each case, whether or not a question came first. The
        // arguments are read below, so a missing signal stops the test here.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(2).toBool(), c.need);
        // The fourth argument is true only for the reissue with no confirmation before or after,
        // the one reissue the window posts without a question of its own.
        EXPECT_EQ(changed.at(0).at(3).toBool(), c.lastAsk);
    }
}

TEST(CAnnouncementDetailWnd, SenderSeesNoConfirmButtonAndMembersDo)
{
    // The same announcement is shown once as its sender and once as a member. The checked count is
    // visible to both; the button and the banner are for the member.
    for (qint64 author : {kSelf, kAuthor}) {
        CAnnouncementDetailWnd wnd;
        wnd.SetSelfGid(kSelf);
        wnd.SetAnnouncement(Announcement(QStringLiteral("<b>Lunch</b>"), QStringLiteral("At noon"), true, author));
        wnd.SetCheckState(false);
        // The window is never shown here, so isVisible would be false for every child. isVisibleTo
        // tells whether the child would appear if the window did.
        EXPECT_EQ(Child(&wnd, "toCheckBtn")->isVisibleTo(&wnd), author != kSelf);
        EXPECT_EQ(Child(&wnd, "needCheckWidget")->isVisibleTo(&wnd), author != kSelf);
        // The banner's "!" is shown whole, not cut at its label's edge.
        auto* icon = Child<QLabel>(Child(&wnd, "needCheckWidget"), "label");
        ASSERT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull());
        // Either the label scales its picture, or the picture's size has to fit inside the label's
        // content area. The sizes are printed on failure.
        EXPECT_TRUE(icon->hasScaledContents() ||
                    QRect(QPoint(), icon->contentsRect().size()).contains(QRect(QPoint(), icon->pixmap(Qt::ReturnByValue).size())))
            << icon->width() << "x" << icon->height();
        EXPECT_TRUE(Child(&wnd, "checkedNumLabel")->isVisibleTo(&wnd));
        // The title contains markup characters; as plain text they are displayed as typed and not
        // turned into bold.
        EXPECT_EQ(Child<QLabel>(&wnd, "announceTitle")->textFormat(), Qt::PlainText);
        wnd.SetCheckState(true);
        EXPECT_EQ(Child<QPushButton>(&wnd, "toCheckBtn")->text(), QStringLiteral("You have checked"));
        EXPECT_FALSE(Child(&wnd, "needCheckWidget")->isVisibleTo(&wnd));
        wnd.SetCheckedNum(3);
        EXPECT_EQ(Child<QLabel>(&wnd, "checkedNumLabel")->text(), QStringLiteral("3 Checked"));
    }
}

TEST(CAnnouncementSubController, OneWindowPerGroupAndTheDeletionQuestion)
{
    auto controller = std::make_shared<CAnnouncementSubController>(std::make_shared<CSessionModel>());
    // Only the hook that returns the own user's id is needed here; the other two stay empty.
    controller->SetHooks({nullptr, nullptr, [] { return kSelf; }});
    const GroupAnnouncementInfo info = Announcement(QStringLiteral("Lunch"), QStringLiteral("At noon"), false);
    controller->ShowAnnouncementDetail(true, info, false, true);
    CAnnouncementDetailWnd* wnd = controller->Window(kGroup);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->size(), QSize(CAnnouncementDetailWnd::kWidth, CAnnouncementDetailWnd::kHeight));
    controller->ShowAnnouncementDetail(true, info, true, true);
    // A second call for the same group must reuse the window and not open another. The changed
    // third argument only moves it to the edit page, which is checked next.
    EXPECT_EQ(controller->Window(kGroup), wnd);
    EXPECT_EQ(Child<QStackedWidget>(wnd, "contentStackwidget")->currentWidget()->objectName(),
              QStringLiteral("editPage"));

    {
        // The block ends this answer's life before the next one is created, so the two clicks
        // cannot get each other's reply.
        MessageBoxAnswer no(QDialogButtonBox::No);
        Child<QPushButton>(wnd, "toDeleteBtn")->click();
        EXPECT_TRUE(no.asked);
        EXPECT_EQ(no.text, QStringLiteral("Are you sure to delete the announcement?"));
    }
    EXPECT_EQ(controller->Window(kGroup), wnd);
    EXPECT_TRUE(wnd->isVisible());
    {
        MessageBoxAnswer yes(QDialogButtonBox::Yes);
        Child<QPushButton>(wnd, "toDeleteBtn")->click();
        EXPECT_TRUE(yes.asked);
    }
    // After the deletion the controller no longer knows the window, and the local pointer must not
    // be used any more.
    EXPECT_EQ(controller->Window(kGroup), nullptr);
}
