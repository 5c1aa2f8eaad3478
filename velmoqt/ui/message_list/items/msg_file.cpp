/*
 * Shows one file or folder message as a card and keeps it in step with its transfer.
 * SetFileMsgInfo copies the message into m_fileMsg and fills the card, and UpdateFileState turns
 * the file state into the one control that fits. Signals from the file model reach each connected
 * cell, so the slots first compare them with m_fileMsg and drop those of other messages. Clicks
 * travel the other way, as signals for a listener to act on. ProgressMap is shared by all cells,
 * which lets a cell that takes over a message start from the last stored progress.
 */
#include "msg_file.h"

#include "file_widget.h"

#include "ui/shared/application_helpers.h"
#include "ui/shared/avatar_loader.h"
#include "client_utils/file_helpers.h"
#include "client_utils/gui/clipboard_helpers.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "ui/message_list/delegate/msg_list_context.h"
#include "model/avatar_model.h"
#include "model/file_http_callback.h"
#include "model/file_model.h"
#include "ui/shared/small_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace {

QHash<QString, float>& ProgressMap()
{
    static QHash<QString, float> map; // main thread only
    return map;
}

bool IsGroup(const MsgListContext& context)
{
    return ClientUtils::IsGroupSessType(context.sessType);
}

} // namespace

// The reuse identifier settles the side when the cell is made: the base class gets true only for
// kLeftId.
CMsgFile::CMsgFile(QWidget* parent, const QString& reuseIdentifier)
    : CFileFormItem(parent, reuseIdentifier, reuseIdentifier == QLatin1String(kLeftId))
{
    if (m_isSelf) {
        m_form.downloadBtn->hide();
        m_form.fileWidget->SetIsSelf(true);
    }
    connect(m_form.downloadBtn, &QPushButton::clicked, this, &CMsgFile::_onDownloadBtnClicked);
    connect(m_form.cancelBtn, &QPushButton::clicked, this, &CMsgFile::_cancelBtnClicked);
    // Without a file model the cell still shows its message but receives no state or progress
    // changes.
    if (const auto model = CFileModel::GetInstance()) {
        connect(model.get(), &CFileModel::onFileChanged, this, &CMsgFile::_onFileChanged);
        connect(model->GetHttpCallback(), &CHttpCallback::onProgress, this, &CMsgFile::_onProgress);
    }
    connect(m_form.fileWidget, &CFileWidget::onItemClicked, this, &CMsgFile::_onUiOpenFile);
    connect(m_form.fileWidget, &CFileWidget::onDeleteFailedMsg, this, &CMsgFile::_onDeleteFailedMsg);
    connect(m_form.fileWidget, &CFileWidget::onShowFileContextMenu, this, &CMsgFile::_onUiShowFileContextMenu);
    connect(m_form.fileWidget, &CFileWidget::onStartDragFile, this, &CMsgFile::_onStartDragFile);
    connect(AvatarLoader::GetInstance().get(), &AvatarLoader::onAvatarChanged, this, &CMsgFile::_onAvatarChanged);
    setFixedHeight(kItemHeight);
}

// A key with no stored progress reads as 0.
float CMsgFile::StoredProgress(const QString& reqId)
{
    return ProgressMap().value(reqId, 0.0F);
}

void CMsgFile::_refreshSizeText()
{
    const LocalFileInfo& file = m_fileMsg.fileInfo;
    // An uploaded file's id ends in its size; an id in another form keeps the size the message names.
    const qint64 fromId = file.fileId.isEmpty() ? 0 : ClientUtils::GetIdFromSessId(file.fileId);
    m_form.fileWidget->SetSizeText(ClientUtils::FormatFileSize(fromId > 0 ? fromId : file.fileSize));
}

// m_fileMsg has to be set before the size text and the transfer key are taken from it. The
// controls are not chosen here; that takes UpdateFileState or UpdateFileMsgInfo.
void CMsgFile::SetFileMsgInfo(const CMsgInfo& msg)
{
    SetMsgInfo(msg);
    m_fileMsg = msg;
    SetSenderId(msg.sender);
    SetReqId(msg.reqId);
    LayoutFileName(msg.fileInfo.fileName);
    _refreshSizeText();
    m_form.fileWidget->SetIconPath(msg.fileInfo.isFolder ? QStringLiteral(":/im_wnd/400_043_40.png")
                                                         : ClientUtils::GetFileTypeIcon(msg.fileInfo.fileName));
    m_form.fileWidget->SetUploadLimit(ListContext().uploadLimitBytes);
    // The stored float loses its fraction, so 42.7 is shown as 42, and the card's present state is
    // passed back unchanged.
    m_form.fileWidget->SetProgress(static_cast<int>(StoredProgress(CFileModel::TransferKey(m_fileMsg))), QString(),
                                   QString(), m_form.fileWidget->State());
}

// Replaces m_fileMsg and the controls only. The name, icon and size text stay as SetFileMsgInfo
// laid them out.
void CMsgFile::UpdateFileMsgInfo(const CMsgInfo& msg)
{
    m_fileMsg = msg;
    UpdateFileState();
}

void CMsgFile::LayoutFileName(const QString& name)
{
    m_fileName = name;
    QFont font = QApplication::font();
    font.setPixelSize(14);
    const MsgListContext context = ListContext();
    const bool group = IsGroup(context);
    const int nameWidth = group ? kNameWidthGroup : kNameWidth;
    // Cut in the middle: the end of a name, its extension above all, says what the file is.
    const QString elided = QFontMetrics(font).elidedText(name, Qt::ElideMiddle, nameWidth);
    setFixedHeight(height());
    m_form.fileWidget->SetCardHeight(60);
    // The tooltip appears only for a name that was cut. It is rich text, so the name is escaped,
    // or a "<" in it would be read as markup.
    m_form.widget->setToolTip(
        elided != name
            ? QStringLiteral("<p style='white-space:normal;border: 1px solid #007FFF;border-radius: 1px;'>%1</p>")
                  .arg(name.toHtmlEscaped())
            : QString());
    // The name starts 60 pixels into the card, after the icon. In a group it ends at 60 + 228 =
    // 288, inside a card of 298 or 299; elsewhere at 60 + 270 = 330, inside 340 or 341.
    const int w = group ? 303 : 345;
    if (context.sessType == 0 && !m_isSelf) {
        m_form.nameLabel->setFixedHeight(0);
        m_form.timeLabel->setFixedHeight(0);
    }
    m_form.widget->setFixedWidth(w);
    m_form.fileWidget->setFixedWidth(m_isSelf ? w - 5 : w - 4);
    m_form.widget->setFixedHeight(m_form.fileWidget->CardHeight() + (m_isSelf ? 6 : 5));
    m_form.fileWidget->SetFileName(elided, QRect(60, 12, nameWidth, 22));
}

// Hides the three buttons and then shows at most one, so nothing remains from the previous state.
// A state that no branch names, such as kFileExpired, leaves the card without a button.
void CMsgFile::UpdateFileState()
{
    const int s = m_fileMsg.fileInfo.fileState;
    // The state alone is not enough: a finished file that has since left the disk is not ready,
    // and it can be downloaded again unless hasDown is set.
    const bool localReady = s == kFileSucc && ClientUtils::IsFileExist(m_fileMsg.GetLocalFilePath());
    const bool running = s == kFileRecving || s == kFileSending || s == kFileCalcFolderSize || s == kFileZipFolder;
    m_form.fileWidget->SetState(s, false, localReady, m_fileMsg.fileInfo.isFolder);
    m_form.resendBtn->hide();
    m_form.downloadBtn->hide();
    m_form.cancelBtn->hide();
    if (localReady) {
        return;
    }
    if (running) {
        m_form.cancelBtn->show();
    } else if (s == kFileNone || s == kFileSucc) {
        if (!m_fileMsg.fileInfo.hasDown) {
            m_form.downloadBtn->show();
        }
    } else if (s == kFileLocalDeleted || s == kFileRecvFailed || s == kFileRecvCancel ||
               s == kFileRecvFailedNoRetry || s == kFileSvrForbidden) {
        m_form.downloadBtn->show();
    } else if (s == kFileSendFailed || s == kFileSendCancel) {
        m_form.resendBtn->setMovie(nullptr);
        m_form.resendBtn->show();
    }
}

// Each cell hears of each avatar change, so other senders are dropped first. A null pixmap leaves
// the picture already shown.
void CMsgFile::_onAvatarChanged(QString /*sessionId*/, qint64 gid)
{
    if (gid != m_senderGid) {
        return;
    }
    if (const auto model = CAvatarSubModel::GetInstance()) {
        const QPixmap pixmap = AvatarLoader::GetRoundPixmap(model->GetSingleAvatar(gid, false), kAvatarSize);
        if (!pixmap.isNull()) {
            m_form.imgLabel->setPixmap(pixmap);
        }
    }
}

// Asks for a download unless the file is already on disk in a finished or expired state. The
// signal passes m_fileMsg by reference, so a directly connected slot can change this cell's copy.
void CMsgFile::_onDownloadBtnClicked()
{
    const int s = m_fileMsg.fileInfo.fileState;
    const QString& path = m_fileMsg.fileInfo.filePath;
    if (!path.isEmpty() && ClientUtils::IsFileExist(path) && (s == kFileSucc || s == kFileExpired)) {
        return;
    }
    emit onDownloadBtnClicked(m_fileMsg);
}

QString CMsgFile::CancelKey(const CMsgInfo& msg, bool& isSending)
{
    // A message without a positive id but with a request id is still being sent. For example, id 0
    // with "r1" gives true, while id 57 gives false whatever its request id.
    isSending = msg.msgId <= 0 && !msg.reqId.isEmpty();
    // The key the file model registered the transfer under, or the cancel would stop nothing.
    return CFileModel::TransferKey(msg);
}

void CMsgFile::_cancelBtnClicked()
{
    bool isSending = false;
    const QString key = CancelKey(m_fileMsg, isSending);
    // Set before the signal, so that the listener receives the message already marked as
    // cancelled.
    m_fileMsg.fileInfo.fileState = isSending ? kFileSendCancel : kFileRecvCancel;
    emit onCancelBtnClicked(m_fileMsg, key, isSending);
    m_form.fileWidget->SetProgress(0, QString(), QString(), 0);
}

void CMsgFile::_onProgress(QString reqId, QString /*fileId*/, int percent, QString speedSize,
                           QString evaluateSpentTime, bool isUpload, int kind)
{
    // The empty check matters: an empty id would otherwise match a message whose own key is empty.
    if (reqId.isEmpty() || reqId != CFileModel::TransferKey(m_fileMsg)) {
        return;
    }
    const bool folder = m_fileMsg.fileInfo.isFolder;
    CFileWidget* card = m_form.fileWidget;
    // The order of the branches counts: compressing a folder has a state of its own and must be
    // caught before the later branch that treats compressing as part of sending.
    if (kind == CHttpCallback::kProgressZip && folder) {
        card->SetProgress(percent, QString(), QString(), kFileZipFolder);
    } else if (kind == 2) {
        card->SetProgress(percent, QString(), QString(), kFileCalcFolderSize);
    } else if (kind == CHttpCallback::kProgressZip || kind == CHttpCallback::kProgressHash) {
        // A file read or compressed before its upload: a step of the sending, with its own words.
        card->SetProgress(percent, QString(), QString(), kFileSending);
        card->SetProgressPhase(kind == CHttpCallback::kProgressZip ? tr("Compressing...") : tr("Preparing..."));
    } else {
        card->SetProgress(percent, speedSize, evaluateSpentTime, isUpload ? kFileSending : kFileRecving);
        // Clears the words of an earlier phase, or "Compressing..." would stay beside the speed of
        // the real transfer.
        card->SetProgressPhase(QString());
    }
    // A finished step drops its entry, so a cell filled later starts at 0. Otherwise the value the
    // card itself holds is stored, not the raw percent.
    if (percent == 100) {
        ProgressMap().remove(reqId);
    } else {
        ProgressMap().insert(reqId, card->Progress());
    }
}

void CMsgFile::_onFileChanged(QString sessId, qint64 msgId, qint64 forwardSubMsgId, QString fileId,
                              QString filePath, int state, QString reqId, qint64 fileSize)
{
    const auto ownId = static_cast<qint64>(m_fileMsg.msgId);
    // A folder's size can arrive separately from its state, so the text is refreshed here, ahead
    // of the wider match below.
    if (static_cast<double>(msgId) == m_fileMsg.msgId && sessId == m_fileMsg.sessionId && reqId == m_fileMsg.reqId &&
        m_fileMsg.fileInfo.isFolder) {
        m_form.fileWidget->SetSizeText(ClientUtils::FormatFileSize(fileSize));
    }
    bool concerns = false;
    // Picks the way to match. A forwarded sub-message goes by request id alone; a positive message
    // id needs the session as well; without one the request id decides. So id 57 in session "a"
    // reaches only cells showing message 57 of "a".
    if (forwardSubMsgId != 0) {
        concerns = reqId == m_fileMsg.reqId;
    } else {
        concerns = (msgId > 0 && msgId == ownId && sessId == m_fileMsg.sessionId) ||
                   (msgId <= 0 && reqId == m_fileMsg.reqId);
    }
    if (!concerns) {
        return;
    }
    // State and path go in before UpdateFileState, which reads both to decide whether the local
    // file is ready.
    m_fileMsg.fileInfo.fileState = state;
    m_fileMsg.fileInfo.filePath = filePath;
    UpdateFileState();
    if (forwardSubMsgId == 0 && state == kFileSucc) {
        m_fileMsg.fileInfo.fileId = fileId;
        // An id that yields no positive size leaves the known fileSize in place.
        if (const qint64 fromId = ClientUtils::GetIdFromSessId(fileId); fromId > 0) {
            m_fileMsg.fileInfo.fileSize = fromId;
        }
        _refreshSizeText();
    }
}

void CMsgFile::_onUiOpenFile()
{
    const int s = m_fileMsg.fileInfo.fileState;
    const QString path = m_fileMsg.GetLocalFilePath();
    const bool running = s == kFileRecving || s == kFileSending;
    if (!ClientUtils::IsFileExist(path)) {
        // With no local file, a failed or running download only refreshes the controls, a running
        // upload does nothing, and other states act like a press on the download button.
        if (s == kFileRecvFailed || s == kFileRecving) {
            UpdateFileState();
        } else if (!running) {
            _onDownloadBtnClicked();
        }
        return;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        openFolderAndSelect(info.absoluteFilePath());
    } else {
        ClientUtils::OpenDesktopServicesUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
}

void CMsgFile::_onDeleteFailedMsg()
{
    emit onDeleteFailedMsg(m_msgInfo);
}

void CMsgFile::_onUiShowFileContextMenu(int fileState)
{
    emit onShowMsgFileWidgetContextMenu(m_msgInfo, fileState, m_form.fileWidget);
}

// Uses m_fileMsg, since _onFileChanged keeps the path current there.
void CMsgFile::_onStartDragFile()
{
    _startFileDrag(m_fileMsg);
}

// The state is checked against the disk again before the base class handles the key, so a copy
// works from the file's present state. The event itself is always passed on.
bool CMsgFile::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form.fileWidget && _copyKeyNeedsRefresh(event, m_fileMsg.fileInfo.filePath)) {
        UpdateFileState();
    }
    return CFileFormItem::eventFilter(watched, event);
}
