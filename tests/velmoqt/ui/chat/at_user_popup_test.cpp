// The mention popup: filling by the typed filter, keys, and the chosen member.

#include "chat_test_env.h"
#include "client_utils/gui/rich_text_render.h"
#include "ui/chat/at_user_controller.h"
#include "ui/chat/at_user_wnd.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/chat/widgets/participant_list.h"

#include <QKeyEvent>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// Drives the mention popup through a real chat window's input and checks which rows it offers, how
// tall it is and what a choice leaves in the text. The fixture ties a controller to the window and
// serves it a fixed list of users from a source that counts its calls; typing goes in through the
// input, and the rows are read back from the popup's list model. SetUp has to bind the window and
// the source and show a group before anything is typed.
CUserInfo User(qint64 gid, const QString& account, const QString& chs, const QString& eng)
{
    CUserInfo user;
    user.gid = gid;
    user.account = account;
    user.chsName = chs;
    user.engName = eng;
    return user;
}

class AtUserPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_controller = std::make_shared<CAtUserController>();
        m_controller->Init();
        m_controller->SetIMWnd(&m_wnd);
        // Appends in the order of m_users, as the loop runs over the list and only looks ids up in
        // the set. The call count is what MembersAreReadOncePerOpening compares with the number of
        // at signs typed.
        m_controller->SetUserSource([this](const std::set<qint64>& ids, QVector<CUserInfo>& out) {
            ++m_reads;
            for (const CUserInfo& user : m_users)
                if (ids.count(user.gid))
                    out.append(user);
            return true;
        });
        CSessionInfo group;
        group.sessionId = "g-4294967311";
        group.type = 1;
        m_wnd.SetCurSession(group);
    }

    // Types text into the input as the user would, opening the popup on an at sign.
    void Type(const QString& text)
    {
        for (const QChar c : text) {
            // The fullwidth at sign (U+FF20) opens the popup too. The member ids are handed over
            // before the character goes in, once for each at sign.
            if (c == '@' || c == QChar(0xFF20))
                m_controller->SetAtFilter("g-4294967311", Ids());
            // textCursor() returns a copy, but inserting through it edits the document itself. One
            // character at a time, "@Li" passes through "@" and "@L" first.
            m_wnd.GetInputEdit()->textCursor().insertText(QString(c));
        }
    }
    std::set<qint64> Ids() const
    {
        std::set<qint64> ids;
        for (const auto& u : m_users)
            ids.insert(u.gid);
        return ids;
    }
    // The names include "All members", a row that the popup adds itself and the user source never
    // supplies.
    QStringList Rows() const
    {
        QStringList rows;
        auto* model = m_controller->GetAtUserWnd()->GetListView()->model();
        for (int i = 0; i < model->rowCount(); ++i)
            rows << model->index(i, 0).data(kParticipantInfoRole).value<ParticipantItemInfo>().name;
        return rows;
    }
    // Gives -1 when no row is current, since an invalid index has row -1.
    int CurrentRow() const { return m_controller->GetAtUserWnd()->GetListView()->currentIndex().row(); }

    // Declared before the controller, which is given its address, so that it is destroyed after
    // m_controller.
    CIMWnd m_wnd;
    std::shared_ptr<CAtUserController> m_controller;
    // The gids lie above 4294967296 (2^32), so one cut to 32 bits would no longer match. The third
    // user has no Chinese name and is listed by the account "zhao"; only the English name "Lisa"
    // lets the filter "Li" find that row.
    QVector<CUserInfo> m_users = {User(4294967301, "lina", "Li Na", "Nina"), User(4294967302, "wubo", "Wu Bo", "Bob"),
        User(4294967303, "zhao", "", "Lisa"), User(4294967304, "qian", "Qian Li", "Kim"),
        User(4294967305, "sun", "Sun Yu", "Sunny")};
    int m_reads = 0;
};

TEST_F(AtUserPopupTest, FilterTable)
{
    struct Case {
        QString typed;
        QStringList rows;
    };
    const std::vector<Case> cases = {
        {"@", {"All members", "Li Na", "Wu Bo", "zhao", "Qian Li", "Sun Yu"}},
        {QString(QChar(0xFF20)), {"All members", "Li Na", "Wu Bo", "zhao", "Qian Li", "Sun Yu"}},
        {"@Li", {"Li Na", "zhao", "Qian Li"}}, // account, Chinese or English name
        {"@li", {"Li Na"}},                    // case-sensitive: only the account "lina" holds "li"
        {"@Bob", {"Wu Bo"}},
        {"@xyz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Without this, each case would be typed behind the text of the one before.
        m_wnd.GetInputEdit()->clear();
        Type(c.typed);
        const QStringList& expected = c.rows;
        EXPECT_EQ(Rows(), expected);
        EXPECT_EQ(m_controller->IsAtUserWndVisible(), !expected.isEmpty());
        if (!expected.isEmpty()) {
            EXPECT_EQ(CurrentRow(), 0);
            // Up to four rows the popup grows by 32 pixels a row plus 20: three rows give 116.
            // From five rows on it stays at 180, so the six rows of the full list get no more.
            const int height = expected.size() < 5 ? 32 * expected.size() + 20 : 180;
            EXPECT_EQ(m_controller->GetAtUserWnd()->height(), height);
        }
    }
}

TEST_F(AtUserPopupTest, MembersAreReadOncePerOpening)
{
    // Five characters follow the at sign, one of them a blank, and each changes the filter without
    // another read.
    Type("hi @Li Na");
    EXPECT_EQ(m_reads, 1);
    Type(" and @W");
    EXPECT_EQ(m_reads, 2);
    // Only what follows the last at sign filters: "W", not "Li Na and @W".
    EXPECT_EQ(Rows(), QStringList{"Wu Bo"});
}

TEST_F(AtUserPopupTest, ErasingTheFilterBringsBackTheFullListAndDeletingTheAtSignHides)
{
    Type("@xyz");
    EXPECT_FALSE(m_controller->IsAtUserWndVisible());
    // Takes "@xyz" back to "@". The popup was hidden for want of matches, not ended, so it returns
    // with the five users and "All members".
    for (int i = 0; i < 3; ++i)
        m_wnd.GetInputEdit()->textCursor().deletePreviousChar();
    EXPECT_TRUE(m_controller->IsAtUserWndVisible());
    EXPECT_EQ(Rows().size(), 6);
    m_wnd.GetInputEdit()->textCursor().deletePreviousChar();
    EXPECT_FALSE(m_controller->IsAtUserWndVisible());
}

TEST_F(AtUserPopupTest, KeysMoveAndChoose)
{
    Type("@Li");
    ASSERT_EQ(Rows().size(), 3);
    // The keys are sent to the input, which keeps the focus while the user types, and not to the
    // popup's list. sendEvent delivers at once, so the next line can already check the result.
    auto key = [this](int k) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(m_wnd.GetInputEdit(), &event);
    };
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(CurrentRow(), 2);
    key(Qt::Key_Down);
    EXPECT_EQ(CurrentRow(), -1); // past the end: nothing current
    key(Qt::Key_Return);        // does nothing, the popup stays
    EXPECT_TRUE(m_controller->IsAtUserWndVisible());
    key(Qt::Key_Down);
    EXPECT_EQ(CurrentRow(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_FALSE(m_controller->IsAtUserWndVisible());
    // "@Li" became the mention of row 1 ("zhao"), followed by a blank.
    QTextBlock block = m_wnd.GetInputEdit()->document()->begin();
    auto it = block.begin();
    ASSERT_FALSE(it.atEnd());
    const auto fmt = it.fragment().charFormat();
    EXPECT_EQ(fmt.objectType(), ClientUtils::kAtTextObject);
    // Row 1 must carry the gid of "zhao" in full, so it is read as a 64-bit value.
    EXPECT_EQ(fmt.property(ClientUtils::kRichTextProperty2).toLongLong(), 4294967303);
    EXPECT_EQ(m_wnd.GetInputEdit()->toPlainText(), QString(QChar::ObjectReplacementCharacter) + " ");
}

// An "@" that arrives by paste in another group, without the window's own signal: the popup offers
// that group's members, not the ones read for the group shown before.
TEST_F(AtUserPopupTest, AnAtSignPastedInAnotherGroupOffersThatGroupsMembers)
{
    Type("@");
    // Makes sure the first group's members were read, so that a list kept from them would show up
    // below.
    ASSERT_EQ(Rows().size(), 6);
    m_controller->SetAtUserWndVisible(false);
    CSessionInfo other;
    other.sessionId = "g-4294967312";
    other.type = 1;
    other.members = {4294967304, 4294967305};
    m_wnd.SetCurSession(other);
    m_wnd.GetInputEdit()->clear();
    // Inserted directly and not through Type, which would call SetAtFilter: the ids have to come
    // from the members of the session now shown.
    m_wnd.GetInputEdit()->textCursor().insertText("@");
    EXPECT_EQ(Rows(), (QStringList{"All members", "Qian Li", "Sun Yu"}));
}

TEST_F(AtUserPopupTest, NoPopupOutsideGroups)
{
    CSessionInfo single;
    single.sessionId = "s-4294967301";
    single.type = 0;
    m_wnd.SetCurSession(single);
    m_wnd.GetInputEdit()->textCursor().insertText("@");
    EXPECT_FALSE(m_controller->IsAtUserWndVisible());
}

} // namespace
