/*
 * Shows an online document as a file card with up to four text buttons in a strip at its foot.
 * SetMsgInfo fills the card, and SetOnlineDocBtnInfoList supplies the buttons and lays the card
 * out again, because its height depends on them. File and progress signals reach the item for any
 * file, so the handlers compare request ids before changing anything. Clicks on the card or its
 * buttons leave as signals, except that a downloaded file is opened directly.
 */
#include "msg_online_doc.h"

#include "file_widget.h"
#include "msg_news.h"
#include "ui/shared/small_widgets.h"
#include "ui/shared/styled_buttons.h"

#include "client_utils/file_helpers.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/user_lookup.h"
#include "core/log_message.h"
#include "ui/message_list/delegate/msg_list_context.h"
#include "model/file_http_callback.h"
#include "model/file_model.h"
#include "platform/log_stream_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

namespace {

// Equals the height of a card without buttons. On a 100 pixel card the 40 pixel strip starts here.
constexpr int kStripTop = 60;

QFont PixelFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

} // namespace

CMsgOnlineDoc::CMsgOnlineDoc(QWidget* parent, const QString& reuseIdentifier)
    : CFileFormItem(parent, reuseIdentifier, reuseIdentifier == QLatin1String(kLeftId))
{
    m_form.downloadBtn->hide();
    m_form.fileWidget->setObjectName(reuseIdentifier + QStringLiteral("Widget"));
    m_form.fileWidget->SetIsSelf(m_isSelf);
    m_form.fileWidget->setMouseTracking(true);
    const char* names[] = {"onlinePreviewBtn", "onlineEditBtn", "saveToNetdiskBtn", nullptr};
    // All four buttons are created once and stay hidden; _layoutButtons later shows as many as the
    // list needs. A button's position in this loop is its index in m_buttonList. The slot captures
    // i by value, since the loop variable is gone when a click comes.
    for (int i = 0; i < 4; ++i) {
        auto* button = new CBlueTextButton(m_form.fileWidget);
        if (names[i]) {
            button->setObjectName(QLatin1String(names[i]));
        }
        button->SetFontPixelSize(14);
        button->setFixedHeight(40);
        button->SetPadding(0);
        button->setCursor(Qt::PointingHandCursor);
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, i] { _onButton(i); });
        m_buttons[static_cast<size_t>(i)] = button;
    }
    connect(m_form.cancelBtn, &QPushButton::clicked, this, &CMsgOnlineDoc::_cancelBtnClicked);
    // Without a file model the item still works but gets no state or progress changes. Passing
    // this as the context ends the connections when the item is destroyed.
    if (const auto model = CFileModel::GetInstance()) {
        connect(model.get(), &CFileModel::onFileChanged, this, &CMsgOnlineDoc::_onFileChanged);
        connect(model->GetHttpCallback(), &CHttpCallback::onProgress, this,
                [this](QString reqId, QString, int percent, QString speed, QString spent, bool, int kind) {
                    _onProgress(reqId, percent, speed, spent, kind);
                });
    }
    connect(m_form.fileWidget, &CFileWidget::onItemClicked, this, [this] { emit onOpenOnlineDocLink(m_fileMsg); });
    connect(m_form.fileWidget, &CFileWidget::onDeleteFailedMsg, this, [this] { emit onDeleteFailedMsg(m_msgInfo); });
    connect(m_form.fileWidget, &CFileWidget::onShowFileContextMenu, this,
            [this](int state) { emit onShowMsgFileWidgetContextMenu(m_msgInfo, state, m_form.fileWidget); });
}

// Adds 20 pixels around the user's own card and 50 around another's: a form 120 high gives 140 or
// 170.
QSize CMsgOnlineDoc::UpdateSize(QSize viewSize)
{
    return {viewSize.width(), m_form.widget->height() + (m_isSelf ? 20 : 50)};
}

// Hands out the widget hidden, disabled and grey on each call, so the getter also undoes a state
// set in between.
QWidget* CMsgOnlineDoc::GetMultiSelectWidget()
{
    m_form.multiSelectWidget->hide();
    m_form.multiSelectWidget->setEnabled(false);
    m_form.multiSelectWidget->setStyleSheet(QStringLiteral("color: gray;"));
    return m_form.multiSelectWidget;
}

QCheckBox* CMsgOnlineDoc::GetCheckBox()
{
    m_form.checkBox->hide();
    m_form.checkBox->setChecked(false);
    return m_form.checkBox;
}

// A session id of exactly two parts joined by "-" has no name label: "12-34" gives null, while
// "12" and "1-2-3" give the label. Callers have to expect null.
QLabel* CMsgOnlineDoc::GetNameLabel()
{
    return m_fileMsg.sessionId.split(QLatin1Char('-')).size() == 2 ? nullptr : m_form.nameLabel;
}

void CMsgOnlineDoc::SetMsgInfo(const CMsgInfo& msg)
{
    IMsgBaseItem::SetMsgInfo(msg);
    // Stored before the calls below, because the layout, the state handling and the signals work
    // from this copy.
    m_fileMsg = msg;
    SetSenderId(msg.sender);
    SetReqId(msg.reqId);
    // A document's title, not a path: a "/" in it stays; only its last extension goes.
    const QString& title = msg.fileInfo.fileName;
    const int dot = title.lastIndexOf(QLatin1Char('.'));
    // "Plan.v2.docx" is shown as "Plan.v2", and a title without a dot is kept whole.
    SetFileName(dot < 0 ? title : title.left(dot));
    const QFileInfo name(title);
    // The link card's icons, on the lower-case suffix; OFD documents read as PDF ones.
    QString icon = CMsgOnlineDocNews::IconForTitle(name.fileName().toLower());
    if (name.suffix().toLower().endsWith(QLatin1String("ofd"))) {
        icon = QStringLiteral(":/im_wnd/19000_046.png");
    }
    m_form.fileWidget->SetIconPath(icon);
    const auto doc = msg.segments.empty() ? nullptr : SegmentAs<UIOnlineDocSegment>(msg.segments.front());
    QString owner = doc ? doc->ownerName : QString();
    // The name in the segment is preferred. If it is empty, the owner's id is looked up, with 0
    // when the message has no document segment.
    if (owner.isEmpty()) {
        owner = ClientUtils::GetUserNameByGid(doc ? doc->owner : 0);
    }
    m_form.fileWidget->SetSizeText(tr("%1 create").arg(owner));
    // Without a file id no buttons are offered, so a list left from an earlier call is dropped and
    // the strip hidden.
    if (msg.fileInfo.fileId.isEmpty()) {
        m_buttonList.clear();
        _layoutButtons();
    }
}

void CMsgOnlineDoc::SetOnlineDocBtnInfoList(const std::vector<OnlineDocBtnInfo>& list)
{
    m_buttonList = list;
    // Runs the whole layout again with the kept name: the card is 60 high without buttons and 100
    // with them.
    SetFileName(m_docName);
}

void CMsgOnlineDoc::SetFileName(const QString& name)
{
    m_docName = name;
    const bool group = ListContext().sessType == 1;
    // The card must be laid out before the buttons, which read its width and height to place
    // themselves.
    _layoutSharedCard(name, group, m_buttonList.empty() ? 60 : 100,
                      QStringLiteral("<p style='white-space:normal;border: 1px solid #007FFF;border-radius: 1px;'>"
                                     "%1</p>"),
                      !group);
    _layoutButtons();
}

// Splits the card's width evenly among one to four buttons; an empty list or one longer than four
// hides them all. With a width of 300 and three buttons each cell is 100 wide, and they start at x
// = 0, 102 and 202.
void CMsgOnlineDoc::_layoutButtons()
{
    const int n = static_cast<int>(m_buttonList.size());
    const bool shown = n >= 1 && n <= 4;
    m_form.fileWidget->SetButtonStrip(shown ? n : 0);
    const int width = m_form.fileWidget->width();
    const int cell = shown ? width / n : 0;
    // Has to match the 14 pixel font given to the buttons in the constructor, or the padding below
    // would not centre the text: 40 pixels of text in a cell of 100 get 30 of padding.
    const QFontMetrics metrics(PixelFont(14));
    for (int i = 0; i < 4; ++i) {
        CBlueTextButton* button = m_buttons[static_cast<size_t>(i)];
        if (!shown || i >= n) {
            button->hide();
            continue;
        }
        const QString& text = m_buttonList[static_cast<size_t>(i)].name;
        button->SetText(text);
        button->SetPadding((cell - metrics.horizontalAdvance(text)) / 2);
        button->setGeometry(i == 0 ? 0 : i * cell + 2, m_form.fileWidget->CardHeight() - 40, cell, 40);
        button->show();
    }
}

void CMsgOnlineDoc::UpdateFileState()
{
    // Both buttons are hidden first, so each early return leaves neither of them over from the
    // state before.
    m_form.resendBtn->hide();
    m_form.cancelBtn->hide();
    const LocalFileInfo& file = m_fileMsg.fileInfo;
    if (file.isFolder) {
        return;
    }
    bool exists = false;
    if (_showSharedCardState(file, exists)) {
        return;
    }
    const int s = file.fileState;
    if (s == kFileLocalDeleted) {
        // Offered for a received file that was not downloaded; the user's own card does not show
        // it in this state.
        m_form.cancelBtn->setVisible(!m_isSelf && !file.hasDown);
    } else if (s == kFileSendFailed || s == kFileSendCancel) {
        m_form.resendBtn->show();
    }
}

// For a kind of 0 or less the bar follows the report but does not go back: 40 with a report of 30
// stays 40. A cancel returns it to 0. Other kinds ignore the reported number and creep up by one
// to 35, so 34 becomes 35, and 35 or 60 stay.
int CMsgOnlineDoc::NextPercent(int current, int reported, int kind)
{
    if (kind <= 0) {
        return qMax(current, reported);
    }
    if (kind == kProgressCancel) {
        return 0;
    }
    return current < 35 ? current + 1 : current;
}

void CMsgOnlineDoc::_onProgress(QString reqId, int percent, QString speedSize, QString evaluateSpentTime, int kind)
{
    if (reqId != m_msgInfo.reqId) {
        return;
    }
    m_percent = NextPercent(m_percent, percent, kind);
    m_form.fileWidget->SetProgress(m_percent, speedSize, evaluateSpentTime, m_fileMsg.fileInfo.fileState);
}

void CMsgOnlineDoc::_cancelBtnClicked()
{
    // A message without a positive id that has a request id counts as still being sent, and the
    // receiver of the signal is told so.
    const bool sending = m_fileMsg.msgId <= 0 && !m_fileMsg.reqId.isEmpty();
    emit onCancelBtnClicked(m_fileMsg, m_fileMsg.reqId, sending);
    m_percent = NextPercent(m_percent, 0, kProgressCancel);
    m_form.fileWidget->SetProgress(m_percent, QString(), QString(), m_fileMsg.fileInfo.fileState);
}

void CMsgOnlineDoc::_onFileChanged(QString sessId, qint64 msgId, qint64 forwardSubMsgId, QString fileId,
                                   QString filePath, int state, QString reqId, qint64 fileSize)
{
    if (reqId != m_fileMsg.reqId) {
        return;
    }
    LocalFileInfo& file = m_fileMsg.fileInfo;
    if (state == kFileSucc) {
        file.fileId = fileId;
        file.fileSize = fileSize;
    }
    // The path and state are taken for a forwarded sub-message, for a change without a positive
    // message id, or when message id and session both match. The file id and size above depend on
    // the request id and success alone.
    if (forwardSubMsgId != 0 || msgId <= 0 ||
        (static_cast<double>(msgId) == m_fileMsg.msgId && sessId == m_fileMsg.sessionId)) {
        file.filePath = filePath;
        file.fileState = state;
        UpdateFileState();
    }
}

void CMsgOnlineDoc::_onButton(int index)
{
    if (index >= static_cast<int>(m_buttonList.size()) || index > 2) {
        return; // the fourth button, and buttons beyond the list, do nothing
    }
    const OnlineDocBtnInfo& info = m_buttonList[static_cast<size_t>(index)];
    // The configured action alone decides; the button's display text does not.
    if (m_fileMsg.fileInfo.hasDown && info.extra == QLatin1String(kDownloadAction)) {
        const QString& path = m_fileMsg.fileInfo.filePath;
        if (ClientUtils::IsFileExist(path)) {
            ClientUtils::OpenDesktopServicesUrl(QUrl::fromLocalFile(path));
        } else {
            SetFileName(m_docName);
            ZLOG_INFO << "file not exist, file path is:" << path;
        }
        return;
    }
    switch (index) {
    case 0:
        emit onFirstBtnClicked(m_fileMsg);
        break;
    case 1:
        emit onSecondBtnClicked(m_fileMsg);
        break;
    default:
        emit onThirdBtnClicked(m_fileMsg);
        break;
    }
}

bool CMsgOnlineDoc::eventFilter(QObject* watched, QEvent* event)
{
    // The button strip is the buttons' own: no card click from there.
    if (watched == m_form.fileWidget && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->pos().y() >= kStripTop && !m_buttonList.empty()) {
        return true;
    }
    return CFileFormItem::eventFilter(watched, event);
}
