// Text from other users and servers in the tool tips and labels of every message kind and of the
// dialogs that show it: markup in every field shows as it stands, never as rich text.

#include "../message_list/msg_test_env.h"
#include "../shown_text.h"

#include "data/content_segments.h"
#include "data/display_user_info_attr.h"
#include "data/msg_type.h"
#include "ui/chat/widgets/face_wnd.h"
#include "ui/dialogs/info_detail_wnd.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/items/msg_view_wnd.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/message_list/table_view/table_view_cell.h"
#include "ui/shared/view_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Fills every text field a message or dialog takes with one marked string, lets the real widgets
// show it, and checks how the marker came out. Message builds the data, MsgListDelegate or a
// dialog turns it into widgets, and Look walks those widgets and sorts each label text and tool
// tip holding the marker into Seen. Seen gathers over many widgets, so one check for an empty
// broken list covers them all. Further checks demand that the marker was seen at all, since a
// widget that shows nothing would otherwise pass.
constexpr qint64 kSelf = 4294967296LL * 2 + 55;
// Both ids need more than 32 bits: 2 * 4294967296 + 77 cut to 32 bits would be 77, a different
// person.
constexpr qint64 kPeer = 4294967296LL * 2 + 77;
// The tags tell the two outcomes apart: text taken as rich text loses them and leaves a bare QZX,
// while literal text keeps the whole string.
const QString kMark = QStringLiteral("<b>QZX</b>");
const QString kField = kMark + QStringLiteral("<img src=\"file:///etc/hostname\">");

// Every place of widget (its children too) where the marker shows: it must show as it stands.
struct Seen {
    QStringList plain;  // where the marker showed with its tags
    QStringList broken; // where it showed as markup
};

// Adds to seen without clearing it, so one Seen can serve many roots. Each finding starts with
// "RootClass/WidgetClass#objectName", and the tests filter on that front part. Only QLabel texts
// and tool tips are read; text a widget paints itself is not looked at.
void Look(QWidget* root, Seen& seen)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren returns descendants only, so the root's own text and tool tip need this.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        QStringList shown;
        const QString where = QString::fromLatin1(root->metaObject()->className()) + QLatin1Char('/')
            + QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            shown << ShownText(label);
        }
        if (!widget->toolTip().isEmpty()) {
            shown << ShownToolTip(widget->toolTip());
        }
        for (const QString& text : shown) {
            // Fixed captions and other texts without the marker say nothing about escaping and
            // count for neither list.
            if (!text.contains(QLatin1String("QZX"))) {
                continue;
            }
            (text.contains(kMark) ? seen.plain : seen.broken) << where + QStringLiteral(": ") + text;
        }
    }
}

// Puts kField in the common fields, in the JSON content and in the segment belonging to the type,
// so the marker is there whichever of them a cell reads.
CMsgInfo Message(int type, qint64 sender)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("1-9");
    msg.msgId = 4294967296.0 * 5;
    msg.msgType = type;
    msg.sender = sender;
    msg.senderName = kField;
    msg.sendTime = 1765000000000;
    msg.sessType = 1;
    msg.text = kField;
    const QJsonObject link{{"linkType", 5}, {"title", kField + QStringLiteral(".docx")}, {"digest", kField}, {"url", "https://docs.example/p"}};
    // The JSON writer escapes the quotes of the img tag in kField; pasting the text in by hand
    // would break the document.
    msg.content = QString::fromUtf8(QJsonDocument(QJsonObject{{"text", kField},
                                                              {"title", kField},
                                                              {"displayReceivers", kField},
                                                              {"exlink", QJsonArray{link}}})
                                        .toJson(QJsonDocument::Compact));
    const auto add = [&msg](std::shared_ptr<UISegment> segment) { msg.segments.push_back(std::move(segment)); };
    switch (type) {
    case kMsgTypeFile:
    case kMsgTypeLargeFile: {
        auto file = std::make_shared<UIFileSegment>();
        // The padding makes the name long, for a card that shortens it or moves the full name to a
        // tool tip. The marker stands in front, ahead of a cut at the end.
        file->name = kField + QString(80, QLatin1Char('w')) + QStringLiteral(".txt");
        add(file);
        break;
    }
    case kMsgTypeAppNews: {
        auto news = std::make_shared<UINewsSegment>();
        for (int i = 0; i < 2; ++i) {
            NewsItem article;
            article.title = kField;
            article.digest = kField;
            article.subTitle = kField;
            news->items.push_back(article);
        }
        add(news);
        break;
    }
    case kMsgTypeChatRecord: {
        auto record = std::make_shared<UIRecordSegment>();
        record->title = kField;
        ChatRecordItem entry;
        entry.sender = kPeer;
        entry.senderName = kField;
        entry.summary = kField;
        record->records.push_back(entry);
        add(record);
        break;
    }
    case kMsgTypeOptNotice: {
        auto opt = std::make_shared<UIOptSegment>();
        opt->text = kField;
        opt->title = kField;
        add(opt);
        break;
    }
    case kMsgTypePoll: {
        auto vote = std::make_shared<UIVoteSegment>();
        vote->title = kField;
        add(vote);
        break;
    }
    case kMsgTypeRdp: {
        auto rdp = std::make_shared<UIRdpSegment>();
        rdp->senderName = kField;
        add(rdp);
        break;
    }
    case kMsgTypeNetDisk: {
        auto disk = std::make_shared<UINetDiskSegment>();
        disk->name = kField + QString(80, QLatin1Char('w'));
        add(disk);
        break;
    }
    case kMsgTypeOnlineDoc: {
        auto doc = std::make_shared<UIOnlineDocSegment>();
        doc->name = kField + QString(80, QLatin1Char('w'));
        add(doc);
        break;
    }
    case kMsgTypeEntMail: {
        auto mail = std::make_shared<UIEntMailSegment>();
        mail->title = kField;
        mail->sender = kField;
        add(mail);
        break;
    }
    // Kinds without a case of their own, such as system, recall and link card messages, get a
    // plain text segment besides the JSON content.
    default: {
        auto text = std::make_shared<UITxtSegment>();
        text->text = kField;
        add(text);
        break;
    }
    }
    return msg;
}

// Runs 17 kinds, each once from the peer and once from the user, so 34 cells feed one Seen before
// anything is checked.
TEST(UntrustedTexts, EveryMessageKindShowsMarkupInItsFieldsAsItStands)
{
    msg_test::Env env(kSelf);
    const int kinds[] = {kMsgTypeText,      kMsgTypeFile,      kMsgTypeBroadcast,  kMsgTypeSystem,   kMsgTypeRichText,
                         kMsgTypeChatRecord, kMsgTypeAppNews,   kMsgTypeLinkCard,   kMsgTypeRecall,   kMsgTypeOptNotice,
                         kMsgTypePoll,      kMsgTypeEntMail,   kMsgTypeRdp,        kMsgTypeNetDisk,  kMsgTypeLargeFile,
                         kMsgTypeOnlineDoc, kMsgTypeLocalOptNotice};
    Seen seen;
    for (const int kind : kinds) {
        for (const qint64 sender : {kPeer, kSelf}) {
            // Declared before the table so that it is destroyed after it: the table holds a
            // pointer to this delegate.
            MsgListDelegate delegate;
            delegate.SetListContext({1, 0, 0, kSelf});
            CTableView table(nullptr);
            table.resize(700, 600);
            table.SetDelegate(&delegate);
            delegate.SetMsgInfoList({Message(kind, sender)}, false);
            // Takes the message to be the last row, so rows the delegate may put ahead of it do no
            // harm: a list of 2 gives row 1.
            const int row = static_cast<int>(delegate.GetMsgInfoList().size()) - 1;
            CTableViewCell* cell = delegate.CellForRowAtIndexPath(&table, {0, row});
            ASSERT_NE(cell, nullptr) << kind;
            Look(cell, seen);
        }
    }
    EXPECT_TRUE(seen.broken.isEmpty()) << seen.broken.join(QLatin1Char('\n')).toStdString();
    // The online-document card's title and digest, the system message's title and receivers, each
    // in its label and its tool tip.
    for (const char* place : {"CMsgOnlineDocNews/", "CMsgSysItem/"}) {
        // Counts both lists, because this asks only whether the fields were shown: two fields,
        // each in a label and a tool tip, make 4. The slash ends the root's class name, so a
        // longer class name with the same start does not match.
        EXPECT_GE(seen.plain.filter(QLatin1String(place)).size() + seen.broken.filter(QLatin1String(place)).size(), 4)
            << place << " shows too few of its fields: " << seen.plain.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(UntrustedTexts, TheDialogsShowMarkupInTheirFieldsAsItStands)
{
    msg_test::Env env(kSelf);
    Seen seen;

    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    card->SetName(kField);
    card->SetAccount(kField);
    DisplayUserInfoAttrList attrs;
    // One attribute for each kind from 0 to 3, so a row laid out differently by kind is still
    // covered.
    for (const int kind : {0, 1, 2, 3}) {
        DisplayUserInfoAttr attr;
        attr.label = kField;
        attr.value = kField + QString(60, QLatin1Char('w'));
        attr.kind = kind;
        attrs.push_back(attr);
    }
    card->SetAttrList(kField, attrs);
    Look(card, seen);
    // Has to come before the viewer is looked at: its findings go into the same Seen and would
    // hide a card that showed nothing.
    EXPECT_FALSE(seen.plain.isEmpty()) << "the card shows none of its fields";

    CMsgViewWnd viewer;
    viewer.ShowMsgInfo(Message(kMsgTypeBroadcast, kPeer));
    Look(&viewer, seen);
    EXPECT_TRUE(seen.broken.isEmpty()) << seen.broken.join(QLatin1Char('\n')).toStdString();
}

TEST(UntrustedTexts, EmoticonNamesAndThePlainToolTipShowTheTextAsItStands)
{
    CFaceWnd faces;
    int named = 0;
    for (QWidget* cell : faces.findChildren<QWidget*>()) {
        if (cell->toolTip().isEmpty()) {
            continue;
        }
        ++named;
        // The guess of rich text never decides: every name goes through the one helper.
        EXPECT_TRUE(cell->toolTip().startsWith(QLatin1String("<qt>"))) << cell->toolTip().toStdString();
    }
    // Without a single tool tip the loop above would check nothing and still pass.
    EXPECT_GT(named, 0);
    // A round trip through the helper must give back the exact text, including bare < and &, a
    // line break, and a text that already begins with the helper's own <qt> tag.
    for (const QString& text : {kField, QStringLiteral("a < b && c > d"), QStringLiteral("line one\nline two"),
                                QStringLiteral("plain"), QStringLiteral("<qt>already</qt>")}) {
        EXPECT_EQ(ShownToolTip(PlainToolTip(text)), text) << text.toStdString();
    }
    // Qt shows no tool tip for an empty string, so the helper must not wrap one in tags.
    EXPECT_TRUE(PlainToolTip(QString()).isEmpty());
}

} // namespace
