// The user card and its controller: the name, the attribute lines over two fills, the height, the
// toggles, the placement on the screen under the point, the dropped late answer and the
// attribute menu with the enterprise's entries.

#include "ui/dialogs/info_wnd_controller.h"
#include "ui/dialogs/info_detail_wnd.h"
#include "ui/shared/popup_menu.h"

#include "model/session_header_info.h"

#include "client_utils/session_id.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>

#include "settings_test_util.h"

#include <gtest/gtest.h>

namespace {

// A user of the signed-in user's own enterprise (below the other-enterprise id range).
constexpr qint64 kColleague = 900000001;
// A second user, so that an answer for one user can arrive after the card was asked for another.
constexpr qint64 kOther = 900000002;
// What the selfGid hook answers, and the one gid the toggle test passes with the self flag set.
constexpr qint64 kSelf = 900000003;
// A user of another enterprise.
constexpr qint64 kGuest = 4294967311;

// Kind 2 goes with the department lines and kind 3 with the title lines; the other lines use 0,
// except the room line of the menu test, which uses 1. The kind, not only the label, is part of
// what a test sets up.
DisplayUserInfoAttr Attr(const QString& label, const QString& value, int kind)
{
    DisplayUserInfoAttr attr;
    attr.label = label;
    attr.value = value;
    attr.kind = kind;
    return attr;
}

// Seven lines of which five are to be shown: the e-mail is empty but stays, while the second
// department line and the second title are empty and go. The filled "Sales" comes after them, so
// dropping lines must not end the fill.
DisplayUserInfoAttrList CardLines()
{
    return {Attr(QStringLiteral("Cel.:"), QStringLiteral("+44 7700 900123"), 0),
            Attr(QStringLiteral("Email:"), QString(), 0),
            Attr(QStringLiteral("Dept.:"), QStringLiteral("Research"), 2),
            Attr(QStringLiteral("Title:"), QStringLiteral("Lead"), 3),
            Attr(QStringLiteral("Dept.:"), QString(), 2),
            Attr(QStringLiteral("Title:"), QString(), 3),
            Attr(QStringLiteral("Dept.:"), QStringLiteral("Sales"), 2)};
}

// The account is the lower-case name, so "Grace" has the account "grace".
IMShowInfo Header(const QString& name)
{
    IMShowInfo info;
    info.title = name;
    info.peerAccount = name.toLower();
    return info;
}

// Runs the controller with hooks that record instead of opening windows. The hooks capture this,
// so a fixture must stay where it was built for as long as its controller can call them.
struct ControllerFixture {
    ControllerFixture()
    {
        CInfoWndController::Hooks hooks;
        hooks.selfGid = [] { return kSelf; };
        // Two screens side by side that meet at x = 1920. The second is narrower and shorter, so a
        // placement measured against the wrong screen gives different numbers.
        hooks.screenAt = [](const QPoint& p) {
            return p.x() >= 1920 ? QRect(1920, 0, 1280, 1024) : QRect(0, 0, 1920, 1080);
        };
        // Stands in for running the menu, which would wait for a user. Each entry becomes one
        // string: "-" for a separator, the text in brackets for a submenu, the plain text
        // otherwise. Both lists are cleared on every run, so a test sees the last menu only.
        hooks.runMenu = [this](CMenu* menu, const QPoint&) {
            shown.clear();
            for (QAction* action : menu->actions()) {
                shown.push_back(action->isSeparator() ? QStringLiteral("-")
                                : action->menu()       ? QStringLiteral("[") + action->text() + QStringLiteral("]")
                                                       : action->text());
            }
            // The entries of a submenu are gathered apart from the top level, so a test can tell
            // which entries were moved under "More".
            moreEntries.clear();
            for (QAction* action : menu->actions()) {
                if (action->menu()) {
                    for (QAction* inner : action->menu()->actions()) {
                        moreEntries.push_back(inner->text());
                    }
                }
            }
            // The trigger runs last, after the menu was recorded and while it still exists, so it
            // may activate entries or look at the state the controller set up for the open menu.
            if (trigger) {
                trigger(menu);
            }
        };
        hooks.openUserInfoMenuWnd = [this](const CustomMenuInfo& entry, const DisplayUserInfoAttr& attr,
                                           const QString& reqId) {
            opened.push_back({entry.menuName, attr.label, reqId});
        };
        // The record has no field for the account, so the label and the account are joined:
        // "mobile" and "grace" are kept as "mobile/grace".
        hooks.handleUserInfoCustomMenu = [this](const QString& reqId, const DisplayUserInfoAttr& attr,
                                                const CustomMenuInfo& entry, const QString& account) {
            handled.push_back({entry.menuName, attr.label + QLatin1Char('/') + account, reqId});
        };
        controller->SetHooks(std::move(hooks));
        controller->Init({});
    }
    // The card is one shared instance that outlives the fixture. Left visible, it would make the
    // next test's request for another user change nothing.
    ~ControllerFixture() { CInfoDetailWnd::GetInstance()->hide(); }

    // Made by the member initializer, so it exists before the constructor body sets the hooks and
    // calls Init.
    std::shared_ptr<CInfoWndController> controller = std::make_shared<CInfoWndController>();
    QStringList shown;
    QStringList moreEntries;
    std::function<void(CMenu*)> trigger;
    struct Call {
        QString entry;
        QString attr;
        QString reqId;
    };
    std::vector<Call> opened;
    std::vector<Call> handled;
};

// The types are attribute keys in one comma-separated string, such as "mobile,phone" for an entry
// that applies to both.
CustomMenuInfo Entry(const QString& name, const QString& types)
{
    CustomMenuInfo entry;
    entry.menuName = name;
    entry.menuType = types;
    return entry;
}

} // namespace

// Two measures are at work: the name is elided to 165 pixels in the field's own font, but the
// field's width is the elided text measured at 16 pixels, plus 5. Changing the font of the field
// therefore affects the first measure only.
TEST(CInfoDetailWnd, NameIsElidedAndTheFieldIsAsWideAsTheText)
{
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    auto* name = Child<QLineEdit>(card, "nameLineEdit");
    QFont sixteen = QApplication::font();
    sixteen.setPixelSize(16);
    for (const QString& full : {QStringLiteral("Ada"),
                                QStringLiteral("Augusta Ada King, Countess of Lovelace and Baroness Wentworth")}) {
        card->SetName(full);
        const QString expected = QFontMetrics(name->font()).elidedText(full, Qt::ElideRight, 165);
        EXPECT_EQ(name->text(), expected);
        EXPECT_EQ(name->width(), QFontMetrics(sixteen).horizontalAdvance(expected) + 5);
    }
    // The field still holds the long name from the last round. The ellipsis shows that the name
    // really was cut, which the comparisons in the loop would not tell if the whole name fitted.
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
}

// The height is the content plus 185 as long as the content is at most 224: 224 gives 409. One
// pixel more does not give 410 but goes straight to the full 460.
TEST(CInfoDetailWnd, HeightFollowsTheContentUpToItsLimit)
{
    EXPECT_EQ(CInfoDetailWnd::HeightForContent(224), 409);
    EXPECT_EQ(CInfoDetailWnd::HeightForContent(225), 460);
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    card->SetAttrList(QString(), {Attr(QStringLiteral("Cel.:"), QStringLiteral("1"), 0)});
    card->AdjustHeight();
    // The expected height is computed from the content's own size hint, so the check holds
    // whatever fonts the machine has. The comparison with 460 below proves that this content is on
    // the side of the rule where the height follows it.
    EXPECT_EQ(card->height(), CInfoDetailWnd::HeightForContent(
                                  Child<QScrollArea>(card, "scrollArea")->widget()->sizeHint().height()));
    EXPECT_LT(card->height(), 460);
    // Thirty copies of one line, enough to pass the 224 limit.
    DisplayUserInfoAttrList many(30, Attr(QStringLiteral("Tel.:"), QStringLiteral("1"), 0));
    card->SetAttrList(QStringLiteral("busy"), many);
    card->AdjustHeight();
    EXPECT_EQ(card->height(), 460);
}

TEST(CInfoDetailWnd, ACardOfDepartmentLinesOnlyLabelsTheFirstAndTheGenderIsNoPresenceMark)
{
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    // No other line comes before the departments, so the first of them has to bring the label
    // itself.
    card->SetAttrList(QString(), {Attr(QStringLiteral("Dept.:"), QStringLiteral("Research"), 2),
                                  Attr(QStringLiteral("Dept.:"), QStringLiteral("Sales"), 2)});
    QWidget* content = Child<QScrollArea>(card, "scrollArea")->widget();
    QStringList labels;
    for (QLabel* label : content->findChildren<QLabel*>()) {
        labels << label->text();
    }
    // The second department still has a label widget, only with no text, which keeps its value in
    // the same column. The lists are compared in the order in which the content holds its
    // children, so the order of creation matters.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Signature:"), QStringLiteral("Dept.:"), QString()}));

    auto* gender = Child<QLabel>(card, "genderIcon");
    ASSERT_NE(gender, nullptr);
    QStringList signs;
    for (int value : {0, 1}) {
        card->SetGender(value);
        // With no pixmap on the label the gender can only be told by its text, so both values must
        // give some text and the two must differ.
        EXPECT_TRUE(gender->pixmap() == nullptr || gender->pixmap()->isNull()) << value;
        signs << gender->text();
    }
    EXPECT_FALSE(signs.at(0).isEmpty());
    EXPECT_FALSE(signs.at(1).isEmpty());
    EXPECT_NE(signs.at(0), signs.at(1));
}

// The labels share one column as wide as the widest: the English "Department:" is wider than the
// Chinese labels, and was cut to "Departme".
TEST(CInfoDetailWnd, LabelsShareOneColumnAsWideAsTheWidestLabel)
{
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    const QString longDept = QStringLiteral("Velmo Demo Enterprise/Marketing and Communications/Regional Events");
    card->SetAttrList(QString(), {Attr(QStringLiteral("Department:"), longDept, 2),
                                  Attr(QStringLiteral("Email:"), QStringLiteral("a@b.example"), 0)});
    // The widths below come from the layout, which is settled only once the card is shown and its
    // pending events have run.
    card->show();
    QApplication::processEvents();
    QWidget* content = Child<QScrollArea>(card, "scrollArea")->widget();
    const auto labels = content->findChildren<QLabel*>();
    // The signature label and one for each of the two lines. The loop reads labels.first(), so a
    // wrong count has to end the test here.
    ASSERT_EQ(labels.size(), 3);
    for (QLabel* label : labels) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
        EXPECT_EQ(label->width(), labels.first()->width()) << label->text().toStdString();
    }
    // The value beside the wider label is elided to the room left, shown from its start.
    const auto values = content->findChildren<QLineEdit*>();
    // The signature is in a different kind of editor and is not counted here. The checks below
    // read values.first(), which needs a list that is not empty.
    ASSERT_EQ(values.size(), 2);
    EXPECT_TRUE(values.first()->text().startsWith(QStringLiteral("Velmo Demo"))) << values.first()->text().toStdString();
    EXPECT_TRUE(values.first()->text().endsWith(QChar(0x2026))) << values.first()->text().toStdString();
    for (QLineEdit* value : values) {
        EXPECT_LE(value->fontMetrics().horizontalAdvance(value->text()), value->width()) << value->text().toStdString();
    }
    // Other tests share this card and begin by expecting it hidden.
    card->hide();
    // Short labels keep at least the column's usual width.
    card->SetAttrList(QString(), {Attr(QStringLiteral("Cel.:"), QStringLiteral("1"), 0)});
    for (QLabel* label : Child<QScrollArea>(card, "scrollArea")->widget()->findChildren<QLabel*>()) {
        EXPECT_GE(label->width(), 57) << label->text().toStdString();
    }
}

// Every presence the card names has its picture beside the name (web, VEZ, mobile and Mac
// showed an empty place).
TEST(CInfoDetailWnd, EachPresenceShowsItsPicture)
{
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    auto* icon = Child<QPushButton>(card, "statusIcon");
    ASSERT_NE(icon, nullptr);
    // The pixmap is asked for instead of QIcon::isNull, because an icon made from a file name that
    // does not load is not null and yet draws nothing.
    for (int state : {0, 1, 2, 3, 4, 5, 7, 9}) {
        IMShowInfo info = Header(QStringLiteral("Ada"));
        info.peerState = state;
        card->SetState(info);
        EXPECT_FALSE(icon->icon().pixmap(14, 14).isNull()) << state;
    }
}

TEST(CInfoDetailWnd, DepartmentLabelAndEmptyLinesOverTwoFills)
{
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    // The second fill has to replace the first. No events run in between, so old editors still
    // among the content's children would be counted too, ten values instead of five.
    for (int fill = 0; fill < 2; ++fill) {
        SCOPED_TRACE(fill);
        card->SetAttrList(QString(), CardLines());
        // Looked up again in each round, so the check does not depend on the fill keeping the same
        // content widget.
        QWidget* content = Child<QScrollArea>(card, "scrollArea")->widget();
        QStringList values;
        for (QLineEdit* edit : content->findChildren<QLineEdit*>()) {
            values << edit->text();
        }
        // The empty further department and the empty title are left out; the empty e-mail stays.
        EXPECT_EQ(values, (QStringList{QStringLiteral("+44 7700 900123"), QStringLiteral("- Not Filled -"),
                                       QStringLiteral("Research"), QStringLiteral("Lead"), QStringLiteral("Sales")}));
        QStringList labels;
        for (QLabel* label : content->findChildren<QLabel*>()) {
            labels << label->text();
        }
        // Six labels for five values, as the signature has a label but no line edit. "Research"
        // has "Dept.:" beside it; "Lead" and "Sales" both get an empty label, so titles and
        // further departments stand under the first department's label.
        EXPECT_EQ(labels, (QStringList{QStringLiteral("Signature:"), QStringLiteral("Cel.:"), QStringLiteral("Email:"),
                                       QStringLiteral("Dept.:"), QString(), QString()}));
        // A QLabel left at its default format would render a text that looks like markup, and
        // these labels come from data.
        for (QLabel* label : content->findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
        // The signature is the first argument of SetAttrList and not one of the lines. Empty, it
        // shows the same placeholder as the empty e-mail.
        const auto signs = content->findChildren<QPlainTextEdit*>();
        ASSERT_EQ(signs.size(), 1);
        EXPECT_EQ(signs.first()->toPlainText(), QStringLiteral("- Not Filled -"));
    }
}

TEST(CInfoDetailWnd, TogglesEmitWithFreshRequestIdsAndFollowAtOnce)
{
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    // The shared card may carry the state of an earlier test, so user and toggles are set first.
    // The spies come after that, so they count the clicks only.
    card->SetUser(kColleague, false);
    card->SetFavorite(false);
    card->SetOnlineNotify(false);
    QSignalSpy added(card, &CInfoDetailWnd::onAddFavoriteUser);
    QSignalSpy removed(card, &CInfoDetailWnd::onRemFavoriteUser);
    QSignalSpy notifyOn(card, &CInfoDetailWnd::onAddOnlineNotifyUser);
    auto* fav = Child<QPushButton>(card, "favBtn");
    fav->click();
    // Nothing answers the request here, so the button has to follow the click by itself, and the
    // next click then asks for the removal.
    EXPECT_TRUE(fav->property("ischecked").toBool());
    EXPECT_EQ(fav->toolTip(), QStringLiteral("Added Common Uses"));
    fav->click();
    EXPECT_FALSE(fav->property("ischecked").toBool());
    ASSERT_EQ(added.count(), 1);
    ASSERT_EQ(removed.count(), 1);
    // Both signals carry the request id first and the user's gid second. The ids of the two clicks
    // must differ, so that an answer can be matched to its own request.
    EXPECT_EQ(added.at(0).at(1).toLongLong(), kColleague);
    EXPECT_NE(added.at(0).at(0).toString(), removed.at(0).at(0).toString());
    EXPECT_FALSE(added.at(0).at(0).toString().isEmpty());
    Child<QPushButton>(card, "onlineBtn")->click();
    EXPECT_EQ(notifyOn.count(), 1);

    // Signed in to enterprise 7, whose people have global ids too: they keep their toggles, a
    // partner's do not.
    constexpr int32_t kOwnBuin = 7;
    // Both gids end in the same 11 and differ only in the enterprise factor, 7 against 8, so
    // nothing but the enterprise can decide about the toggles.
    constexpr qint64 kGlobalColleague = kOwnBuin * ClientUtils::kGlobalGidBase + 11;
    constexpr qint64 kPartner = 8 * ClientUtils::kGlobalGidBase + 11;
    const struct {
        qint64 gid;
        bool self;
        bool toggles;
        const char* button;
        int32_t buin;
    } cases[] = {{kColleague, false, true, "Send message", 0},
                 {kGuest, false, false, "Send message", 0},
                 {kSelf, true, false, "File transfer", 0},
                 {kGlobalColleague, false, true, "Send message", kOwnBuin},
                 {kPartner, false, false, "Send message", kOwnBuin}};
    // The current enterprise is shared by the whole process, so it is put back after the loop. The
    // loop uses EXPECT checks only, which do not leave the test before that.
    const int32_t savedBuin = ClientUtils::GetCurrentBuin();
    for (const auto& c : cases) {
        // Set before SetUser, so that the card judges the gid against this case's enterprise.
        ClientUtils::SetCurrentBuin(c.buin);
        card->SetUser(c.gid, c.self);
        // The card itself need not be on the screen: isVisibleTo tells whether the button would
        // show if the card did.
        EXPECT_EQ(fav->isVisibleTo(card), c.toggles) << c.gid;
        EXPECT_EQ(Child(card, "editBtnWidget")->isVisibleTo(card), c.self);
        EXPECT_EQ(Child<QPushButton>(card, "sendBtn")->text(), QLatin1String(c.button));
    }
    ClientUtils::SetCurrentBuin(savedBuin);
}

TEST(CInfoWndController, PlacesTheCardOnTheScreenUnderThePoint)
{
    const QSize card(300, 409);
    const QRect first(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    // A card that fits stays at the point, otherwise it moves back just far enough. At x = 1820 a
    // width of 300 would pass 1920, so x becomes 1620; at y = 900 the height gives 1080 - 409 =
    // 671. The second screen ends at 3200 and 1024, which gives 2900 and 615.
    const struct {
        QPoint at;
        QRect screen;
        QPoint expected;
    } cases[] = {
        {{100, 100}, first, {100, 100}},
        {{1820, 100}, first, {1620, 100}},
        {{500, 900}, first, {500, 671}},
        {{3100, 100}, second, {2900, 100}},
        {{2000, 800}, second, {2000, 615}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CInfoWndController::PlaceCard(c.at, card, c.screen), c.expected) << c.at.x() << "," << c.at.y();
    }

    ControllerFixture f;
    // The request carries the user and the point; the card appears only with the answer, which the
    // test delivers by calling _showUserInfo itself.
    f.controller->ShowUserInfoTip(kColleague, 3100, 100);
    f.controller->_showUserInfo(kColleague, Header(QStringLiteral("Grace")), {}, QString());
    CInfoDetailWnd* shown = CInfoDetailWnd::GetInstance();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->GetGid(), kColleague);
    // The real card's own width is used here, not the 300 of the table. 3200 is the right edge of
    // the second screen, 1920 + 1280.
    EXPECT_EQ(shown->pos().x(), 3200 - shown->width());
}

TEST(CInfoWndController, LateAnswerForAnotherUserIsDroppedAndAVisibleCardStays)
{
    ControllerFixture f;
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    f.controller->ShowUserInfoTip(kColleague, 10, 10);
    // The second request comes before any answer, so it replaces the first as the one awaited.
    f.controller->ShowUserInfoTip(kOther, 10, 10);
    f.controller->_showUserInfo(kColleague, Header(QStringLiteral("Late")), {}, QString());
    EXPECT_FALSE(card->isVisible());
    f.controller->_showUserInfo(kOther, Header(QStringLiteral("Other")), {}, QString());
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->GetGid(), kOther);
    // While it shows, a request for another user changes nothing.
    f.controller->ShowUserInfoTip(kColleague, 10, 10);
    // This time the request itself was passed over because the card is visible, so the answer has
    // no request to belong to and the card keeps its user.
    f.controller->_showUserInfo(kColleague, Header(QStringLiteral("Late")), {}, QString());
    EXPECT_EQ(card->GetGid(), kOther);
    f.controller->HideUserInfoTip();
    EXPECT_FALSE(card->isVisible());
}

TEST(CInfoWndController, AttributeMenuCopyThreeEntriesAndMore)
{
    ControllerFixture f;
    QLineEdit value;
    value.setText(QStringLiteral("+44 7700 900123"));
    const DisplayUserInfoAttr mobile = Attr(QStringLiteral("Cel.:"), value.text(), 0);

    // Without a list only "Copy"; it takes the whole value when nothing was selected.
    f.trigger = [&value](CMenu* menu) {
        // Runs while the menu is open: by then the controller must have selected the whole value,
        // as the test selected nothing.
        EXPECT_EQ(value.selectedText(), value.text());
        menu->actions().first()->trigger();
    };
    f.controller->_onUiShowUserInfoCustomMenu({}, mobile, &value, QStringLiteral("grace"));
    EXPECT_EQ(f.shown, QStringList{QStringLiteral("Copy")});
    EXPECT_EQ(QApplication::clipboard()->text(), value.text());
    // The selection made only for the menu is taken back afterwards.
    EXPECT_TRUE(value.selectedText().isEmpty());
    // Four characters from position 4 of "+44 7700 900123" are "7700". A selection that already
    // exists is copied as it is.
    value.setSelection(4, 4);
    f.trigger = [](CMenu* menu) { menu->actions().first()->trigger(); };
    f.controller->_onUiShowUserInfoCustomMenu({}, mobile, &value, QStringLiteral("grace"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("7700"));

    // A list that came for another menu type must not be taken over as the card's.
    f.controller->_onGetCustomMenuInfoListDone(QStringLiteral("chatMsgMenuCfg"), 1, {Entry(QStringLiteral("x"), QStringLiteral("mobile"))});
    EXPECT_TRUE(f.controller->GetCustomMenuInfoList().empty());
    // Of the six entries "Mail" does not apply to a mobile number. Five remain: the first three,
    // in list order, go directly into the menu and the other two under "More".
    f.controller->_onGetCustomMenuInfoListDone(
        QLatin1String(CInfoWndController::kMenuType), 2,
        {Entry(QStringLiteral("Call"), QStringLiteral("mobile,phone")), Entry(QStringLiteral("Mail"), QStringLiteral("email")),
         Entry(QStringLiteral("SMS"), QStringLiteral("mobile")), Entry(QStringLiteral("Dial"), QStringLiteral("mobile")),
         Entry(QStringLiteral("Card"), QStringLiteral("mobile")), Entry(QStringLiteral("Note"), QStringLiteral("mobile"))});
    f.trigger = [](CMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->text() == QLatin1String("SMS")) {
                action->trigger();
            }
        }
    };
    f.controller->_onUiShowUserInfoCustomMenu({}, mobile, &value, QStringLiteral("grace"));
    EXPECT_EQ(f.shown, (QStringList{QStringLiteral("Copy"), QStringLiteral("-"), QStringLiteral("Call"),
                                    QStringLiteral("SMS"), QStringLiteral("Dial"), QStringLiteral("[More]")}));
    EXPECT_EQ(f.moreEntries, (QStringList{QStringLiteral("Card"), QStringLiteral("Note")}));
    ASSERT_EQ(f.opened.size(), 1u);
    ASSERT_EQ(f.handled.size(), 1u);
    // The label "Cel.:" has been replaced by the key "mobile" in what the hooks receive. One
    // activated entry calls both hooks with the same request id, so the window and the handling of
    // the entry can be matched.
    EXPECT_EQ(f.opened[0].attr, QStringLiteral("mobile"));
    EXPECT_EQ(f.handled[0].attr, QStringLiteral("mobile/grace"));
    EXPECT_EQ(f.opened[0].reqId, f.handled[0].reqId);

    // A list of which no entry applies: "Copy" and a separator.
    f.trigger = nullptr;
    // The list from above is still set, but none of its entries names a type for a room. The
    // separator therefore depends on there being a list, not on an entry that applies.
    f.controller->_onUiShowUserInfoCustomMenu({}, Attr(QStringLiteral("Room:"), QStringLiteral("4"), 1), &value,
                                              QString());
    EXPECT_EQ(f.shown, (QStringList{QStringLiteral("Copy"), QStringLiteral("-")}));
}

// Known labels have fixed keys that can differ from their text, such as "Tel.:" and "phone". Other
// labels are their own key without colons, wherever these stand: "a:b:" becomes "ab", while the
// dot in "Employee No." stays.
TEST(CInfoWndController, LabelToKeyTable)
{
    const struct {
        const char* label;
        const char* key;
    } cases[] = {{"Cel.:", "mobile"}, {"ShortCode:", "shortCode"}, {"Email:", "email"}, {"Tel.:", "phone"},
                 {"Dept.:", "dept"},  {"Title:", "title"},         {"sign", "sign"},   {"Employee No.:", "Employee No."},
                 {"a:b:", "ab"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CInfoWndController::AttrKey(QLatin1String(c.label)), QLatin1String(c.key)) << c.label;
    }
}
