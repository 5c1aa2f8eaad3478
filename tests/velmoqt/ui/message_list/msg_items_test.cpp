// The message items on a real table and delegate, painted offscreen.

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/items/file_widget.h"
#include "ui/message_list/items/flow_layout_list_view.h"
#include "ui/message_list/items/history_items.h"
#include "ui/message_list/items/msg_base_item.h"
#include "ui/message_list/items/msg_center.h"
#include "ui/message_list/items/msg_file.h"
#include "ui/message_list/items/msg_history_tip.h"
#include "ui/message_list/items/msg_img_label.h"
#include "ui/message_list/items/msg_vote.h"
#include "ui/message_list/table_view/table_view.h"

#include "ui/shared/small_widgets.h"

#include "model/file_http_callback.h"
#include "model/file_model.h"
#include "client_utils/time_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextLayout>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Both user ids lie above 32 bits: 2 x 4294967296 + 55 is 8589934647, which an int would cut to
// 55. An id narrowed on its way through an item therefore comes out different and breaks the
// comparisons.
constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;
// Message ids travel as doubles. 5 x 4294967296 is 21474836480, far below 2^53, so this value and
// the small offsets the tests add to it stay exact; cut to 32 bits it would be 0.
constexpr double kId = 4294967296.0 * 5;

// A list of the given session type with an empty delegate: items get their context from it.
struct List {
    explicit List(int sessType = 1, qint64 uploadLimit = 100 * 1048576LL)
    {
        // The context is set before a test creates its items on the table, because receipt wording
        // and file name widths depend on the session type given here.
        delegate.SetListContext({sessType, 0, uploadLimit, kSelf});
        table.resize(700, 600);
        table.SetDelegate(&delegate);
    }
    // Members are destroyed in reverse order, so the delegate, declared first, outlives the table
    // that was given a pointer to it. Swapping the two would leave the table pointing at a dead
    // delegate during its own destruction.
    MsgListDelegate delegate;
    CTableView table{nullptr};
};

// Builds a file message from kPeer, and the tests then change just the fields they examine. An
// empty reqId stands for a received file, whose transfer key is made from session and message id
// instead; a test that reports progress under a request id passes one of its own, since the model
// and its callback are shared by the whole process.
CMsgInfo FileMsg(double id, int state, const QString& reqId = QStringLiteral("{req}"))
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("1-9");
    msg.msgId = id;
    msg.msgType = kMsgTypeFile;
    msg.sender = kPeer;
    msg.sendState = 0;
    msg.reqId = reqId;
    msg.fileInfo.fileState = state;
    msg.fileInfo.fileName = QStringLiteral("report.pdf");
    msg.fileInfo.fileId = QStringLiteral("abc-2048");
    return msg;
}

// Renders a widget that need not be on screen. An unshown widget may still have its style and
// layout pending, so both are forced first; otherwise children could be drawn at outdated
// positions.
QImage Paint(QWidget* widget)
{
    widget->ensurePolished();
    if (widget->layout()) {
        widget->layout()->activate();
    }
    QImage image(widget->size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels. The white fill gives transparent parts a fixed
    // value, so two renders can be compared and a pixel's colour means something.
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

} // namespace

// Runs UpdateSendState over combinations of message id, send state, file state and type, with a
// fresh item per row so that no label state leaks from one case to the next.
TEST(MsgItems, SendStateTable)
{
    List list;
    struct Case {
        double id;
        int sendState;
        int fileState;
        int type;
        const char* shows; // "hidden", "sending", "failed", "file-failed", "unchanged"
    };
    // The id matters as much as the states: send state 0 with no file state is hidden under kId
    // but failed under -5. The type matters too: a file that is being sent hides the label, while
    // the same send state on type 0 shows the running animation.
    const Case cases[] = {
        {0, 1, kFileNone, 0, "sending"},
        {0, 1, kFileSending, kMsgTypeFile, "hidden"}, // the card shows the upload
        {kId, 0, kFileNone, 0, "hidden"}, // a received message
        {kId, 2, kFileNone, 0, "failed"},
        {-5, 2, kFileNone, 0, "failed"},
        {-5, 1, kFileNone, 0, "sending"},
        {-5, 0, kFileNone, 0, "failed"},
        {kId, 0, kFileSendFailed, kMsgTypeFile, "file-failed"},
        {kId, 0, kFileSendCancel, kMsgTypeFile, "file-failed"},
        {kId, 0, kFileRecving, kMsgTypeFile, "hidden"},
        {kId, 0, kFileSucc, kMsgTypeFile, "hidden"}, // a file id: hidden
    };
    for (const Case& c : cases) {
        CMsgFile item(&list.table, QStringLiteral("CMsgFileRight"));
        CMsgInfo msg = FileMsg(c.id, c.fileState);
        msg.msgType = c.type;
        msg.sendState = c.sendState;
        item.SetMsgInfo(msg);
        QLabel* label = item.GetStateLabel();
        // The label is forced visible first, so a "hidden" row passes only if UpdateSendState
        // really hides it, not because it was hidden from the start.
        label->setVisible(true);
        item.UpdateSendState();
        const QString what = QString::fromLatin1(c.shows);
        const std::string where = QStringLiteral("id %1 send %2 file %3 type %4")
                                      .arg(c.id).arg(c.sendState).arg(c.fileState).arg(c.type).toStdString();
        // The item is never shown, so isVisible() would be false for its children in every case.
        // isVisibleTo asks whether the label would appear if the item did.
        EXPECT_EQ(label->isVisibleTo(&item), what != QLatin1String("hidden")) << where;
        if (what == QLatin1String("sending")) {
            EXPECT_EQ(label->movie()->state(), QMovie::Running) << where;
        }
        // The substring matches both "failed" and "file-failed": the two share the red mark and
        // the resend click. They differ in IsSendFailed, which is true when the message itself
        // failed and false when just its file did.
        if (what.contains(QLatin1String("failed"))) {
            EXPECT_TRUE(label->styleSheet().contains(QLatin1String("20000_002_2x.png"))) << where;
            EXPECT_EQ(item.IsSendFailed(), what == QLatin1String("failed")) << where;
            QSignalSpy resend(&item, &IMsgBaseItem::onResendMsg);
            QTest::mouseClick(label, Qt::LeftButton);
            EXPECT_EQ(resend.count(), 1) << where;
        }
    }
}

// The red mark's tool tip holds the server's words as text, in lines that fit a screen, bounded.
TEST(MsgItems, AFailedMarkTellsTheServersReasonAsTextInLinesThatFit)
{
    List list;
    CMsgFile item(&list.table, QStringLiteral("CMsgFileRight"));
    QLabel* label = item.GetStateLabel();
    // Sets a reason on the one shared item and reads the tip back as a user would see it.
    // QTextDocument parses the tip as HTML, so properly escaped markup returns as the typed
    // characters, while unescaped tags would vanish from the plain text. Splitting at either kind
    // of line break gives the visible lines.
    const auto TipOf = [&](const QString& reason, int sendState) {
        CMsgInfo msg = FileMsg(-5, kFileNone);
        msg.msgType = 0;
        msg.sendState = sendState;
        msg.failReason = reason;
        item.SetMsgInfo(msg);
        item.UpdateSendState();
        QTextDocument shown;
        shown.setHtml(label->toolTip());
        return shown.toPlainText().split(QRegularExpression(QStringLiteral("[\\n\\x{2028}]")));
    };
    // The first character, U+202E, reverses the display order of the text after it. mid(1) is the
    // same reason without that character, which is what the tip has to show.
    const QString markup = QStringLiteral("\u202Erefused: <b>quota</b> & <img src=x>");
    EXPECT_EQ(TipOf(markup, 2), QStringList{markup.mid(1)}) << "as text, without its direction mark";

    // Two ways to be too long: one word of 5000 characters has to be broken inside, while 1000
    // short words can be broken at spaces.
    const QStringList words = TipOf(QStringLiteral("no room ") + QString(5000, QLatin1Char('x')), 2);
    const QStringList spaced = TipOf(QStringLiteral("word ").repeated(1000), 2);
    for (const QStringList& tip : {words, spaced}) {
        int chars = 0;
        for (const QString& line : tip) {
            // A line may hold 60 characters and the whole tip 500. The split has removed the line
            // breaks, so the sum counts text alone, including the ellipsis at the end.
            EXPECT_LE(line.size(), 60) << line.toStdString();
            chars += static_cast<int>(line.size());
        }
        EXPECT_LE(chars, 500);
        EXPECT_TRUE(tip.back().endsWith(QChar(0x2026))) << "cut, and says so";
    }
    // The first line ends at the space before the long word: a word that does not fit starts on a
    // line of its own and leaves the short ones whole.
    EXPECT_EQ(words.front(), QStringLiteral("no room"));

    // The item still carries the previous reason's tip at this point, so this proves that a new
    // send state clears it. Splitting an empty text gives one empty string, hence a list of one
    // element rather than an empty list.
    EXPECT_EQ(TipOf(QString(), 1), QStringList{QString()}) << "sending again: no reason left";
    EXPECT_TRUE(label->toolTip().isEmpty());
}

// Session type 1 counts the false entries of the receipt map: one true and two false give "2
// unread", and no false entry gives the all-read text. Session type 0 has one other reader and
// says just "Read" or "Unread". Blue marks the texts where somebody has yet to read.
TEST(MsgItems, ReceiptTextAndColour)
{
    struct Case {
        int sessType;
        QMap<qint64, bool> receipts;
        QString text;
        bool blue;
    };
    const Case cases[] = {
        {1, {{1, true}, {2, false}, {3, false}}, QStringLiteral("2 unread"), true},
        {1, {{1, true}}, QStringLiteral("All members have read"), false},
        {0, {{1, false}}, QStringLiteral("Unread"), true},
        {0, {{1, true}}, QStringLiteral("Read"), false},
    };
    for (const Case& c : cases) {
        List list(c.sessType);
        CMsgFile item(&list.table, QStringLiteral("CMsgFileRight"));
        CMsgInfo msg = FileMsg(kId, kFileSucc);
        msg.receiptMap = c.receipts;
        item.SetMsgInfo(msg);
        QAbstractButton* button = item.GetReceiptButton();
        EXPECT_EQ(button->text(), c.text);
        EXPECT_EQ(button->styleSheet().contains(QLatin1String("rgb(0,102,204)")), c.blue) << c.text.toStdString();
    }
    // The message-history window's list leaves the button alone.
    List history;
    // The object name is set before the item is created and filled, so the item can tell this
    // table from an ordinary one. The receipt map holds an unread entry, yet the button's text
    // stays empty.
    history.table.setObjectName(QStringLiteral("toalMsgTableView_1"));
    CMsgFile item(&history.table, QStringLiteral("CMsgFileRight"));
    CMsgInfo msg = FileMsg(kId, kFileSucc);
    msg.receiptMap = {{1, false}};
    item.SetMsgInfo(msg);
    EXPECT_TRUE(item.GetReceiptButton()->text().isEmpty());
}

// Repeats on one item what reuse does to it: new message, then InitItemConnections again. If each
// round added a connection, a single tick of the box would emit the signal three times.
TEST(MsgItems, CheckBoxConnectedOnceAfterReuses)
{
    List list;
    CMsgFile item(&list.table, QStringLiteral("CMsgFileLeft"));
    for (int i = 0; i < 3; ++i) {
        item.SetMsgInfo(FileMsg(kId + i, kFileSucc));
        item.InitItemConnections();
    }
    QSignalSpy changed(&item, &IMsgBaseItem::onMsgSelectStateChange);
    item.GetCheckBox()->setCheckState(Qt::Checked);
    ASSERT_EQ(changed.count(), 1);
    // Argument 1 is the check state, where 2 is Qt::Checked. Argument 0 has to be the message set
    // last, kId + 2; a connection that had captured the message of the first round would report
    // kId.
    EXPECT_EQ(changed.at(0).at(1).toInt(), 2);
    EXPECT_EQ(changed.at(0).at(0).value<CMsgInfo>().msgId, kId + 2);
}

TEST(MsgItems, ASenderNameHoldingHtmlShowsAsText)
{
    List list;
    CMsgFile item(&list.table, QStringLiteral("CMsgFileLeft"));
    // The label's text is rich text, so both the name and the suffix after it have to be escaped
    // before they are put into the markup. Otherwise a member could insert images or formatting
    // through a name.
    item.SetNameAndTime(QStringLiteral("<img src=x>Eve"), QStringLiteral(" · <b>Ent</b>"));
    QLabel probe;
    probe.setText(item.GetNameLabel()->text());
    EXPECT_FALSE(item.GetNameLabel()->text().contains(QLatin1String("<img")));
    EXPECT_TRUE(item.GetNameLabel()->text().contains(QLatin1String("&lt;img src=x&gt;Eve")));
    EXPECT_TRUE(item.GetNameLabel()->text().contains(QLatin1String("&lt;b&gt;Ent&lt;/b&gt;")));
}

// The name label keeps its size hints across labels: each label's hints stay the ones a plain label
// of the same name, font and box computes, however the names, fonts and margins follow each other.
TEST(MsgItems, NameLabelsSizeAsPlainLabels)
{
    struct Step {
        QString name;
        int pixels;
        int margin;
    };
    // The order of the steps is the test. Going back to "Member 1" may reuse a remembered hint,
    // and the steps after it change the font and then the margins while the name stays: a hint
    // remembered by text alone would be wrong there.
    const Step steps[] = {
        {QStringLiteral("Member 1"), 12, 0},
        {QStringLiteral("Member 2"), 12, 0},
        {QStringLiteral("Member 1"), 12, 0},
        {QStringLiteral("Member 1"), 18, 0}, // the same name in another font
        {QStringLiteral("Member 1"), 12, 7}, // and in another box
        {QStringLiteral("A much longer sender name &lt;with&gt; an entity in it"), 12, 0},
        {QString(), 12, 0},
    };
    // These two labels live through all the steps and so meet every earlier name, font and margin,
    // while the plain label they are compared with is new in each step and has nothing to
    // remember.
    CNameLabel first;
    CNameLabel second;
    for (const Step& step : steps) {
        QFont font = QApplication::font();
        font.setPixelSize(step.pixels);
        const QString text = QStringLiteral("<font color = #7F7F7F >%1</font>").arg(step.name);
        QLabel plain;
        // The cast gives the list one element type; CNameLabel* and QLabel* together would not
        // deduce. All three labels get the same calls in the same order, so a difference in the
        // hints can come only from CNameLabel.
        for (QLabel* label : {static_cast<QLabel*>(&first), static_cast<QLabel*>(&second), &plain}) {
            label->setTextFormat(Qt::RichText);
            label->setFixedHeight(20);
            label->setFont(font);
            label->setContentsMargins(step.margin, 0, step.margin, 0);
            label->setText(text);
        }
        const std::string name = step.name.toStdString() + " " + std::to_string(step.pixels);
        for (const CNameLabel* label : {&first, &second}) {
            EXPECT_EQ(label->sizeHint(), plain.sizeHint()) << name;
            EXPECT_EQ(label->minimumSizeHint(), plain.minimumSizeHint()) << name;
        }
    }
}

// Walks the file states and checks, for each, the state text, which of the three buttons are
// offered and whether the file counts as ready on disk.
TEST(MsgItems, FileCardStatesShowTheirTextsAndButtons)
{
    QTemporaryDir dir;
    // This file really exists, unlike "gone.pdf" further down. The success state alone does not
    // make a card ready: with a path that leads nowhere the badge stays off, and the file, already
    // downloaded once, gets no download button either.
    const QString present = dir.filePath(QStringLiteral("present.pdf"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    struct Case {
        int state;
        bool hasDown;
        QString path;
        QString text;
        const char* buttons; // d download, c cancel, r resend
        bool badge;
    };
    const Case cases[] = {
        {kFileNone, false, QString(), QString(), "d", false},
        {kFileSucc, false, present, QString(), "", true},
        {kFileSucc, true, dir.filePath(QStringLiteral("gone.pdf")), QString(), "", false},
        {kFileExpired, false, QString(), QStringLiteral("Server files expired"), "", false},
        {kFileLocalDeleted, false, QString(), QStringLiteral("Local files has deleted"), "d", false},
        {kFileSendFailed, false, QString(), QStringLiteral("Upload failed"), "r", false},
        {kFileRecvFailed, false, QString(), QStringLiteral("Download failed"), "d", false},
        {kFileRecvCancel, false, QString(), QStringLiteral("Download cancelled"), "d", false},
        {kFileSvrForbidden, false, QString(), QStringLiteral("Download failed"), "d", false},
        {kFileRecving, false, QString(), QString(), "c", false},
        {kFileSending, false, QString(), QString(), "c", false},
        {kFileSendCancel, false, QString(), QStringLiteral("Upload cancelled"), "r", false},
        {kFileOverLimit, false, QString(), QStringLiteral("The file size exceeds 100M"), "", false},
        {kFileZipFolder, false, QString(), QStringLiteral("Compressing folder..."), "c", false},
        {kFileGroupSpaceFull, false, QString(), QStringLiteral("The group space is full"), "", false},
    };
    // The limit reaches the over-limit text: 100 x 1048576 bytes are shown as "100M". StateText is
    // given the same number below.
    List list(1, 100 * 1048576LL);
    for (const Case& c : cases) {
        CMsgFile item(&list.table, QStringLiteral("CMsgFileLeft"));
        CMsgInfo msg = FileMsg(kId, c.state);
        msg.fileInfo.hasDown = c.hasDown;
        msg.fileInfo.filePath = c.path;
        // The order used throughout these tests: SetFileMsgInfo gives the card its message, then
        // UpdateFileMsgInfo brings the buttons in line with the file state.
        item.SetFileMsgInfo(msg);
        item.UpdateFileMsgInfo(msg);
        const FileMsgForm& form = item.Form();
        const std::string where = std::to_string(c.state);
        EXPECT_EQ(CFileWidget::StateText(c.state, false, 100 * 1048576LL), c.text) << where;
        const QString b = QString::fromLatin1(c.buttons);
        EXPECT_EQ(form.downloadBtn->isVisibleTo(&item), b.contains(QLatin1Char('d'))) << where;
        EXPECT_EQ(form.cancelBtn->isVisibleTo(&item), b.contains(QLatin1Char('c'))) << where;
        EXPECT_EQ(form.resendBtn->isVisibleTo(&item), b.contains(QLatin1Char('r'))) << where;
        EXPECT_EQ(form.fileWidget->IsLocalReady(), c.badge) << where;
    }
    // With the second argument true the same state speaks of a directory instead of files. The
    // limit plays no part in this text, so 0 will do.
    EXPECT_EQ(CFileWidget::StateText(kFileLocalDeleted, true, 0), QStringLiteral("The local directory has been deleted"));
}

TEST(MsgItems, FortyFivePercentFillsOneHundredFiftyThreePixelsAndCarriesOver)
{
    List list;
    // On the heap so that it can be deleted halfway: the second half needs the first card gone, to
    // show that the progress outlives the card that displayed it.
    auto* item = new CMsgFile(&list.table, QStringLiteral("CMsgFileLeft"));
    item->SetFileMsgInfo(FileMsg(kId, kFileRecving, QStringLiteral("{carry}")));
    item->UpdateFileMsgInfo(FileMsg(kId, kFileRecving, QStringLiteral("{carry}")));
    // The report goes through the callback object shared by all cards, which find their own by the
    // key "{carry}". No event loop runs before the checks, so the card has to take the report
    // while the signal is being emitted.
    emit CFileModel::GetInstance()->GetHttpCallback()->onProgress(QStringLiteral("{carry}"), QStringLiteral("abc-2048"),
                                                                 45, QStringLiteral("1.00MB/s"),
                                                                 QStringLiteral("00:00:03"), false, 0);
    CFileWidget* card = item->Form().fileWidget;
    // The fixed width makes the pixel arithmetic hold: 45% of 340 is 153, so pixels 0 to 152 are
    // filled. The checks look at 152 and 154, one on each side of the edge.
    card->setFixedSize(345, 60);
    const QImage image = Paint(card);
    const QColor fill(204, 232, 255);
    const int y = 2;
    EXPECT_EQ(image.pixelColor(10, y), fill);
    EXPECT_EQ(image.pixelColor(152, y), fill); // 45 / 100 x 340 = 153 pixels
    EXPECT_NE(image.pixelColor(154, y), fill);
    EXPECT_EQ(card->Progress(), 45.0F);
    delete item;

    // A new card for the same transfer starts where the last one was.
    CMsgFile again(&list.table, QStringLiteral("CMsgFileRight"));
    // SetFileMsgInfo alone restores the progress, before a further report comes in. That keeps a
    // card rebuilt by scrolling from falling back to zero until the next report.
    again.SetFileMsgInfo(FileMsg(kId, kFileRecving, QStringLiteral("{carry}")));
    EXPECT_EQ(again.Form().fileWidget->Progress(), 45.0F);
    EXPECT_EQ(CMsgFile::StoredProgress(QStringLiteral("{carry}")), 45.0F);
    // A report of 100 ends the transfer and drops the stored value. If it stayed, a later card
    // under the same key would start from the old figure.
    emit CFileModel::GetInstance()->GetHttpCallback()->onProgress(QStringLiteral("{carry}"), QString(), 100, QString(),
                                                                 QString(), false, 0);
    EXPECT_EQ(CMsgFile::StoredProgress(QStringLiteral("{carry}")), 0.0F);
}

// Cancelling has to name the key under which the transfer was started, or nothing would be found
// to stop. One item is used first for a download and then for an upload, so the second click also
// shows that no key is left over from the first message.
TEST(MsgItems, CancelNamesTheKeyTheTransferRunsUnder)
{
    List list;
    CMsgFile item(&list.table, QStringLiteral("CMsgFileLeft"));
    // A received file has no request id of its own: its key comes from its session and whole id.
    CMsgInfo download = FileMsg(12345678901.0, kFileRecving, QString());
    item.SetFileMsgInfo(download);
    item.UpdateFileMsgInfo(download);
    std::vector<std::pair<QString, bool>> cancelled;
    QObject::connect(&item, &CMsgFile::onCancelBtnClicked,
                     [&](CMsgInfo&, QString key, bool isSending) { cancelled.emplace_back(key, isSending); });
    item.Form().cancelBtn->click();
    ASSERT_EQ(cancelled.size(), 1U);
    // The id 12345678901 is above 32 bits and has to appear digit by digit; the default text form
    // of a double would be 1.23457e+10 and match no transfer.
    EXPECT_EQ(cancelled[0], std::make_pair(QStringLiteral("1-9/12345678901"), false));
    EXPECT_EQ(cancelled[0].first, CFileModel::TransferKey(download));

    // An upload has a request id, and that is its key, even though the message id is still 0. The
    // flag turns true because the file is being sent.
    CMsgInfo upload = FileMsg(0, kFileSending, QStringLiteral("{up}"));
    item.SetFileMsgInfo(upload);
    item.UpdateFileMsgInfo(upload);
    item.Form().cancelBtn->click();
    ASSERT_EQ(cancelled.size(), 2U);
    EXPECT_EQ(cancelled[1], std::make_pair(QStringLiteral("{up}"), true));
    EXPECT_EQ(item.Form().fileWidget->Progress(), 0.0F);
}

TEST(MsgItems, FileChangedReachesOnlyItsOwnCard)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is left empty on purpose of the later size check: the card is to show the 4096
    // bytes announced by the signal, not the 0 bytes on disk.
    file.close();
    List list;
    CMsgFile item(&list.table, QStringLiteral("CMsgFileLeft"));
    item.SetFileMsgInfo(FileMsg(kId, kFileNone));
    item.UpdateFileMsgInfo(FileMsg(kId, kFileNone));
    auto model = CFileModel::GetInstance();
    // Same session, same path and a success state, but a message id one higher. The card has to
    // ignore it and keep its download button.
    emit model->onFileChanged(QStringLiteral("1-9"), static_cast<qint64>(kId) + 1, 0, QStringLiteral("x-1"), path,
                              kFileSucc, QString(), 1);
    EXPECT_TRUE(item.Form().downloadBtn->isVisibleTo(&item));
    // This one carries the card's own id, so the button goes, the file counts as ready, and the
    // size follows the new file id and size rather than the values the card started with.
    emit model->onFileChanged(QStringLiteral("1-9"), static_cast<qint64>(kId), 0, QStringLiteral("abc-4096"), path,
                              kFileSucc, QString(), 4096);
    EXPECT_FALSE(item.Form().downloadBtn->isVisibleTo(&item));
    EXPECT_TRUE(item.Form().fileWidget->IsLocalReady());
    EXPECT_EQ(item.Form().fileWidget->SizeText(), ClientUtils::FormatFileSize(4096));
}

TEST(MsgItems, FileSizeFromItsIdElseFromTheMessage)
{
    struct Case {
        const char* fileId;
        qint64 size;
        qint64 shown;
    };
    // A number after a dash is not enough to be a size: the second id ends in 12, yet the
    // message's 27 is shown. In the first row both sources give a size, and the one in the id wins
    // over 27.
    const Case cases[] = {
        {"0cc175b9c0f1b6a831c399e269772661-4096", 27, 4096}, // an uploaded file's id holds its size
        {"demo-file-000000000012", 27, 27},                   // an id in another form: the message's size
        {"", 1536, 1536},
    };
    for (const Case& c : cases) {
        List list;
        CMsgFile item(&list.table, QStringLiteral("CMsgFileLeft"));
        CMsgInfo msg = FileMsg(kId, kFileNone);
        msg.fileInfo.fileId = QString::fromLatin1(c.fileId);
        msg.fileInfo.fileSize = c.size;
        item.SetFileMsgInfo(msg);
        EXPECT_EQ(item.Form().fileWidget->SizeText(), ClientUtils::FormatFileSize(c.shown)) << c.fileId;
        // Guards against a size that could not be read being shown as zero, which the comparison
        // above would miss if both sides formatted alike.
        EXPECT_NE(item.Form().fileWidget->SizeText(), ClientUtils::FormatFileSize(0)) << c.fileId;
    }
}

TEST(MsgItems, LongFileNamesAreCutToTheSessionsWidthInTheMiddle)
{
    // 70 characters, wide enough to exceed both limits, with the recognisable part at the end so
    // that the position of the cut can be seen.
    const QString longName = QString(60, QLatin1Char('n')) + QStringLiteral("-final.txt");
    for (int sessType : {0, 1}) {
        List list(sessType);
        CMsgFile item(&list.table, QStringLiteral("CMsgFileLeft"));
        item.LayoutFileName(longName);
        const QString shown = item.Form().fileWidget->FileName();
        // The extension and the end of the name stay: they say what the file is.
        EXPECT_TRUE(shown.endsWith(QStringLiteral("final.txt"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << sessType;
        QFont font = QApplication::font();
        // The limits below are in pixels of a 14 pixel font, so the shown name has to be measured
        // in that size.
        font.setPixelSize(14);
        // Session type 1 allows 228 pixels for the name and type 0 allows 270. The card widths,
        // 303 and 345, differ by the same 42 pixels. The full name stays reachable through the
        // tool tip.
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(shown), sessType == 1 ? 228 : 270);
        EXPECT_TRUE(item.Form().widget->toolTip().contains(longName));
        EXPECT_EQ(item.Form().widget->width(), sessType == 1 ? 303 : 345);
    }
}

TEST(MsgItems, EachCardFollowsTheProgressOfItsOwnTransferOnly)
{
    List list;
    // Two received files, neither with a request id of its own (as the store reads them).
    CMsgFile first(&list.table, QStringLiteral("CMsgFileLeft"));
    CMsgFile second(&list.table, QStringLiteral("CMsgFileLeft"));
    const CMsgInfo a = FileMsg(kId, kFileRecving, QString());
    const CMsgInfo b = FileMsg(kId + 1, kFileRecving, QString());
    for (auto [item, msg] : {std::make_pair(&first, a), std::make_pair(&second, b)}) {
        item->SetFileMsgInfo(msg);
        item->UpdateFileMsgInfo(msg);
    }
    // With empty request ids the keys come from session and message id, "1-9/21474836480" and
    // "1-9/21474836481". If they were equal, the rest of the test would prove nothing, so it stops
    // here.
    ASSERT_NE(CFileModel::TransferKey(a), CFileModel::TransferKey(b));
    emit CFileModel::GetInstance()->GetHttpCallback()->onProgress(CFileModel::TransferKey(a), QStringLiteral("abc-2048"),
                                                                 37, QStringLiteral("1.50MB/s"),
                                                                 QStringLiteral("00:00:09"), false, 0);
    EXPECT_EQ(first.Form().fileWidget->ProgressText(), QStringLiteral("37%  1.50MB/s  00:00:09"));
    // The accessible description follows the visible text, so a screen reader hears the progress
    // during the transfer and the size once it is over.
    EXPECT_EQ(first.Form().fileWidget->accessibleDescription(), first.Form().fileWidget->ProgressText());
    EXPECT_EQ(second.Form().fileWidget->Progress(), 0.0F) << "another file's download";
    // A report without a key (a transfer that names none) reaches no card.
    emit CFileModel::GetInstance()->GetHttpCallback()->onProgress(QString(), QString(), 80, QString(), QString(),
                                                                 false, 0);
    EXPECT_EQ(second.Form().fileWidget->Progress(), 0.0F);
    // Done: the card says its size again.
    emit CFileModel::GetInstance()->onFileChanged(a.sessionId, static_cast<qint64>(a.msgId), 0, a.fileInfo.fileId,
                                                  QString(), kFileSucc, QString(), 2048);
    EXPECT_TRUE(first.Form().fileWidget->ProgressText().isEmpty());
    EXPECT_EQ(first.Form().fileWidget->accessibleDescription(), ClientUtils::FormatFileSize(2048));
}

TEST(MsgItems, TheWorkBeforeAnUploadIsNamedForWhatIsSent)
{
    struct Case {
        int kind;
        bool folder;
        int percent;
        const char* text;
    };
    // The kind chooses the wording, and the folder flag changes it just for compressing: hashing a
    // folder still says "Preparing...". Compressing a folder at 0 percent leaves the number out;
    // at 30 it is appended.
    const Case cases[] = {
        {CHttpCallback::kProgressHash, false, 40, "Preparing... 40%"},
        {CHttpCallback::kProgressZip, false, 65, "Compressing... 65%"},
        {CHttpCallback::kProgressZip, true, 0, "Compressing folder..."},
        {CHttpCallback::kProgressZip, true, 30, "Compressing folder... 30%"},
        {CHttpCallback::kProgressHash, true, 10, "Preparing... 10%"},
        {CHttpCallback::kProgressTransfer, false, 55, "55%  2.00MB/s  00:00:04"},
    };
    for (const Case& c : cases) {
        List list;
        CMsgFile item(&list.table, QStringLiteral("CMsgFileRight"));
        CMsgInfo msg = FileMsg(-1700000000000.0, kFileSending, QStringLiteral("{prep}"));
        msg.sender = kSelf;
        msg.fileInfo.isFolder = c.folder;
        item.SetFileMsgInfo(msg);
        item.UpdateFileMsgInfo(msg);
        // Speed and remaining time are passed only for a transfer. The two kinds of preparation
        // get empty strings, and their texts show the percentage alone.
        const bool transfer = c.kind == CHttpCallback::kProgressTransfer;
        emit CFileModel::GetInstance()->GetHttpCallback()->onProgress(
            QStringLiteral("{prep}"), QString(), c.percent, transfer ? QStringLiteral("2.00MB/s") : QString(),
            transfer ? QStringLiteral("00:00:04") : QString(), true, c.kind);
        EXPECT_EQ(item.Form().fileWidget->ProgressText(), QString::fromLatin1(c.text)) << c.kind << " " << c.folder;
        // Cancel has to be offered during preparation as well, not just once bytes are moving.
        EXPECT_TRUE(item.Form().cancelBtn->isVisibleTo(&item)) << c.text;
    }
}

TEST(MsgItems, NoticeWidths)
{
    List list;
    CMsgCenter item(&list.table, QStringLiteral("CMsgCenterRevoke"));
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString shortText = QStringLiteral("You recalled a message");
    item.SetNoticeText(shortText);
    item.GetReEditButton()->show();
    // The flag says that the button is part of the bubble, so its text counts towards the width:
    // notice plus "Re-edit" plus 5 plus 22 pixels, measured in the 12 pixel font.
    item.SetNoticeBubble(shortText, true);
    const int w = metrics.horizontalAdvance(shortText);
    EXPECT_EQ(item.CenterWidget()->width(), w + metrics.horizontalAdvance(QStringLiteral("Re-edit")) + 5 + 22);
    // The text and the label's 6-pixel paddings: nothing of the text is cut off.
    EXPECT_EQ(item.MessageLabel()->width(), w + 12);
    EXPECT_GE(item.MessageLabel()->contentsRect().width(), w);
    EXPECT_EQ(item.CenterLayout()->contentsMargins(), QMargins(5, 0, 10, 0));

    const QString longText = QString(80, QLatin1Char('w'));
    // Font widths vary between machines, so the test first makes sure that the text is past the
    // limit. From there the bubble stays at 400 pixels, the label at 380, and the text wraps
    // instead of widening the row.
    ASSERT_GT(metrics.horizontalAdvance(longText), 360);
    item.SetNoticeBubble(longText, false);
    EXPECT_EQ(item.CenterWidget()->width(), 400);
    EXPECT_EQ(item.MessageLabel()->width(), 380);
    EXPECT_TRUE(item.MessageLabel()->wordWrap());

    // Re-edit of a recall notice; the vote button of a vote notice.
    CMsgInfo recall;
    item.SetMsgInfo(recall);
    QSignalSpy reedit(&item, &CMsgCenter::onReEditMsg);
    QSignalSpy vote(&item, &IMsgBaseItem::onVoteWidgetClick);
    static_cast<QPushButton*>(item.GetReEditButton())->click();
    EXPECT_EQ(reedit.count(), 1);
    // The same button serves both kinds of notice. Once the message has a segment with a vote id,
    // a click emits the vote signal, and the re-edit count has to stay at 1.
    auto segment = std::make_shared<UIOptSegment>();
    segment->voteId = 12;
    recall.segments.push_back(segment);
    item.SetMsgInfo(recall);
    static_cast<QPushButton*>(item.GetReEditButton())->click();
    EXPECT_EQ(vote.count(), 1);
    EXPECT_EQ(reedit.count(), 1);

    // A divider's text is plain: markup shows as typed.
    item.SetNoticeText(QStringLiteral("<b>10:00</b>"));
    EXPECT_EQ(item.MessageLabel()->textFormat(), Qt::PlainText);
}

// The "[Poll]" mark is removed only at the start, along with at most one space: of the two spaces
// in the third case one remains. A mark at the end or another word in brackets leaves the summary
// as it is.
TEST(MsgItems, VoteTitlePatternAndCard)
{
    EXPECT_EQ(CMsgVote::TitleFromSummary(QStringLiteral("[Poll] Lunch")), QStringLiteral("Lunch"));
    EXPECT_EQ(CMsgVote::TitleFromSummary(QStringLiteral("[Poll]Lunch")), QStringLiteral("Lunch"));
    EXPECT_EQ(CMsgVote::TitleFromSummary(QStringLiteral("[Poll]  Lunch")), QStringLiteral(" Lunch"));
    EXPECT_EQ(CMsgVote::TitleFromSummary(QStringLiteral("Lunch [Poll]")), QStringLiteral("Lunch [Poll]"));
    EXPECT_EQ(CMsgVote::TitleFromSummary(QStringLiteral("[Vote] Lunch")), QStringLiteral("[Vote] Lunch"));

    List list;
    CMsgVote item(&list.table, QStringLiteral("CMsgVoteLeft"));
    item.SetTitle(QStringLiteral("Lunch"));
    EXPECT_EQ(item.Form().fileWidget->height(), 63);
    // Too long for two lines, so the card takes its taller form, h + 67 instead of 63, and the
    // item is 8 pixels higher than the card. The text is cut with an ellipsis rather than given a
    // third line.
    item.SetTitle(QString(90, QLatin1Char('w')));
    QFont font = QApplication::font();
    font.setPixelSize(14);
    const int h = QFontMetrics(font).height();
    EXPECT_EQ(item.Form().fileWidget->height(), h + 67);
    EXPECT_EQ(item.height(), h + 75);
    EXPECT_TRUE(item.Form().fileWidget->FileName().endsWith(QChar(0x2026)));
    // The card is the file widget in another role: its file name holds the title and its size text
    // holds the deadline.
    item.SetDeadline(QStringLiteral("2026-12-31 18:00"));
    EXPECT_EQ(item.Form().fileWidget->SizeText(), QStringLiteral("Deadline:2026-12-31 18:00"));

    QSignalSpy clicked(&item, &IMsgBaseItem::onVoteWidgetClick);
    QTest::mouseClick(item.Form().fileWidget, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(MsgItems, VoteTitleIsLaidOutAsItIsDrawn)
{
    QFont font = QApplication::font();
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    // Titles that broke the card: short enough for two boxes side by side, but wrapped at words into a
    // third line; words longer than the box; line breaks from outside; a long Chinese title.
    const QString cases[] = {
        QStringLiteral("Where shall we go for the team lunch on Friday after the quarterly review meeting"),
        QStringLiteral("Supercalifragilisticexpialidocious antidisestablishmentarianism pneumonoultramicroscopic"),
        QStringLiteral("Lunch\nor\ndinner\nor\nboth"),
        QStringLiteral("周五季度评审会议之后我们团队一起去哪里吃午饭比较好呢大家投票决定吧谢谢"),
        QStringLiteral("Lunch"),
    };
    // One item takes all the titles in turn. The short one comes last, so the card also has to
    // shrink back from its two-line height to 63.
    List list;
    CMsgVote item(&list.table, QStringLiteral("CMsgVoteRight"));
    for (const QString& title : cases) {
        const QStringList lines = CMsgVote::TitleLines(title);
        ASSERT_FALSE(lines.isEmpty()) << title.toStdString();
        EXPECT_LE(lines.size(), CMsgVote::kTitleMaxLines) << title.toStdString();
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), CMsgVote::kTitleBoxWidth) << line.toStdString();
        }
        // The card draws what the item gives it in its box: the painter's own breaking makes the same
        // lines, so nothing runs below the box into the deadline.
        item.SetTitle(title);
        const CFileWidget* card = item.Form().fileWidget;
        QTextLayout drawn(card->FileName(), font);
        QTextOption option(Qt::AlignLeft);
        // Breaks at words where it can and inside a word where it must, which the second title
        // needs because a long word may be wider than the box.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        drawn.setTextOption(option);
        drawn.beginLayout();
        int drawnLines = 0;
        // createLine returns an invalid line once the text is used up. The width has to be set
        // before the next call, since it decides how much text the current line takes.
        for (QTextLine line = drawn.createLine(); line.isValid(); line = drawn.createLine()) {
            line.setLineWidth(CMsgVote::kTitleBoxWidth);
            ++drawnLines;
        }
        drawn.endLayout();
        EXPECT_EQ(drawnLines, lines.size()) << title.toStdString();
        EXPECT_EQ(card->height(), CMsgVote::CardHeightFor(title)) << title.toStdString();
        EXPECT_EQ(card->height(), lines.size() > 1 ? metrics.height() + 67 : 63) << title.toStdString();
    }
    // A title that goes on past two lines ends the second with an ellipsis.
    EXPECT_TRUE(CMsgVote::TitleLines(cases[0]).last().endsWith(QChar(0x2026)));
    EXPECT_EQ(CMsgVote::TitleLines(QStringLiteral("Lunch")), QStringList{QStringLiteral("Lunch")});
}

TEST(MsgItems, DurationText)
{
    // 75 seconds are 1 x 60 + 15, shown as "01:15". Minutes are padded to two digits but never
    // turned into hours, so 6000 seconds become "100:00".
    const std::pair<int, const char*> cases[] = {{0, "00:00"}, {75, "01:15"}, {599, "09:59"}, {6000, "100:00"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(CMsgImgLabel::DurationText(seconds), QString::fromLatin1(text)) << seconds;
    }
}

TEST(MsgItems, ThumbnailClicksOnlyOnAReleaseInside)
{
    CMsgImgLabel label;
    label.resize(100, 80);
    QSignalSpy clicked(&label, &CMsgImgLabel::onImgClicked);
    // No press is sent: a release inside the 100 x 80 label is enough for a click. The second
    // release, at x = 150, is outside and must not count, so the total stays at 1.
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(50, 40));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(150, 40));
    EXPECT_EQ(clicked.count(), 1);
    // With both overlays off it paints like a plain transparent label.
    label.setPixmap(QPixmap(100, 80));
    const QImage plain = Paint(&label);
    label.SetVideo(true);
    label.SetDuration(75);
    const QImage video = Paint(&label);
    EXPECT_NE(plain, video);
    // The images differ as a whole, but the pixel at the top middle is the same in both: the
    // overlays leave that part of the picture alone.
    EXPECT_EQ(plain.pixelColor(50, 10), video.pixelColor(50, 10));
}

TEST(MsgItems, FlowListTilesAndIds)
{
    CFlowLayoutListView view;
    view.resize(700, 300);
    EXPECT_TRUE(view.GetUserIdList().empty());
    view.AddUserItem(kPeer, QStringLiteral("A very long member name that cannot fit in a tile"), QString());
    view.AddUserItem(kSelf, QStringLiteral("Bo"), QString());
    view.AddUserItem(kPeer + 1, QStringLiteral("Cy"), QString());
    // A row put straight into the model carries no user id. It still takes its place in the list,
    // as 0, so the result stays in step with the rows.
    view.Model()->appendRow(new QStandardItem(QStringLiteral("not a member")));
    EXPECT_EQ(view.GetUserIdList(), (std::vector<qint64>{kPeer, kSelf, kPeer + 1, 0}));
    view.show();
    // Tiles are placed while events are handled. Without this, visualRect would be asked before
    // the view has laid them out; the same holds after the resize below.
    QApplication::processEvents();
    const QRect first = view.visualRect(view.Model()->index(0, 0));
    const QRect third = view.visualRect(view.Model()->index(2, 0));
    EXPECT_EQ(first.size(), QSize(195, 50));
    EXPECT_EQ(third.top(), first.top()); // three tiles in a row of 700 pixels
    // Three tiles of 195 pixels need 585 and fit into 700, but 400 has room for two at most (390),
    // so the third has to move to a lower row.
    view.resize(400, 300);
    QApplication::processEvents();
    EXPECT_GT(view.visualRect(view.Model()->index(2, 0)).top(), first.top()); // rewrapped
    view.Clear();
    EXPECT_TRUE(view.GetUserIdList().empty());
}

TEST(MsgItems, HistoryCellsShowNamesAsText)
{
    CHistoryMsgFileItem cell(nullptr, QStringLiteral("typeFile"));
    cell.SetSenderName(QStringLiteral("<i>Eve</i>"));
    cell.SetTimeText(QStringLiteral("2026/12/14 10:00"));
    cell.SetOwnMessageStyle();
    // The name goes into the label unescaped, so the plain format is what makes the markup show as
    // typed.
    EXPECT_EQ(cell.NameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(cell.DownloadStatusLabel()->text(), QStringLiteral("Not downloaded"));
    EXPECT_EQ(cell.ProgressBar()->value(), 24);
    EXPECT_EQ(cell.height(), 112);

    List list;
    CMsgHistoryTip tip(&list.table, QStringLiteral("CMsgHistoryTip"));
    // The offered width is kept, but the height is fixed: 10 becomes 35.
    EXPECT_EQ(tip.UpdateSize(QSize(500, 10)), QSize(500, 35));
    EXPECT_TRUE(tip.GetReqId().isEmpty());
    // A tip cannot be selected, so code that handles items through their common interface has to
    // expect a null check box.
    EXPECT_EQ(tip.GetCheckBox(), nullptr);
}

// Cells are reused while scrolling, and each reuse gives the delegate an occasion to connect its
// signals again. The test scrolls first and then counts how often one click arrives.
TEST(MsgItems, AReusedCellReachesTheDelegateOnce)
{
    List list(1);
    list.table.resize(700, 130); // one file row in view at a time
    std::vector<CMsgInfo> rows;
    for (int i = 0; i < 6; ++i) {
        CMsgInfo msg = FileMsg(kId + i, kFileNone, QStringLiteral("{reuse-%1}").arg(i));
        msg.sendTime = 1765000000000 + i * 1000;
        rows.push_back(msg);
    }
    list.delegate.SetMsgInfoList(rows, false);
    list.table.ReloadData();
    // Scroll through every row and back: the same few cells are handed out again and again.
    for (int pass = 0; pass < 3; ++pass) {
        list.table.ScrollToBottom();
        // Ending at the top matters: the cell fetched below has to be the one that shows the first
        // message.
        list.table.SetScrollValue(0);
    }
    std::vector<double> downloads;
    // Connected after the scrolling, so the list holds nothing but the result of the click below.
    QObject::connect(&list.delegate, &MsgListDelegate::onDownloadBtnClicked,
                     [&](CMsgInfo& msg) { downloads.push_back(msg.msgId); });
    QSignalSpy selected(&list.delegate, &MsgListDelegate::onMultiSelectAction);
    auto* cell = qobject_cast<CMsgFile*>(list.table.CellForIndexPath({0, 1}));
    // The cast gives null when no cell is in view there or when it is of another class; the test
    // stops here instead of using it.
    ASSERT_NE(cell, nullptr);
    cell->Form().downloadBtn->click();
    // The exact list catches two errors at once: a doubled connection would give kId twice, and a
    // cell still tied to an earlier row would give another id.
    EXPECT_EQ(downloads, (std::vector<double>{kId}));
    emit cell->Form().fileWidget->onMultiSelectAction(QPoint(1, 1));
    EXPECT_EQ(selected.count(), 1);
    // Six rows were scrolled through three times, yet the pool stays small: cells are taken from
    // it again instead of being created anew for each appearance.
    EXPECT_LE(list.table.PooledCellCount(), 4);
}
