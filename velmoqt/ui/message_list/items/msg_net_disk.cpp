/*
 * Shows a network disk file or folder as a card and keeps its buttons in step with the transfer.
 * SetMsgInfo fills the card's texts and icon from the message, while SetFileInfo stores m_fileMsg,
 * the copy that the state, download, open and drag code works on. Both have to be given the same
 * message, since progress is matched against m_msgInfo but drawn with the state in m_fileMsg.
 * Reports from the file model update m_fileMsg and then run UpdateFileState to choose the buttons
 * again.
 */
#include "msg_net_disk.h"

#include "file_widget.h"
#include "ui/shared/small_widgets.h"

#include "client_utils/file_helpers.h"
#include "client_utils/gui/clipboard_helpers.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "ui/message_list/delegate/msg_list_context.h"
#include "model/file_http_callback.h"
#include "model/file_model.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QUrl>

CMsgNetDisk::CMsgNetDisk(QWidget* parent, const QString& reuseIdentifier)
    : CFileFormItem(parent, reuseIdentifier, reuseIdentifier == QLatin1String(kLeftId))
{
    if (m_isSelf) {
        m_form.downloadBtn->hide();
    }
    // The object name follows the identifier, for example "CMsgNetDiskLeftWidget".
    m_form.fileWidget->setObjectName(reuseIdentifier + QStringLiteral("Widget"));
    m_form.fileWidget->SetIsSelf(m_isSelf);
    m_form.fileWidget->SetFooter(tr("Network disk"), QStringLiteral(":/im_wnd/17000_115.png"));
    connect(m_form.downloadBtn, &QPushButton::clicked, this, &CMsgNetDisk::_onDownloadBtnClicked);
    connect(m_form.cancelBtn, &QPushButton::clicked, this, &CMsgNetDisk::_cancelBtnClicked);
    // Reports about other messages arrive here as well, so both handlers compare ids before they
    // touch the card.
    if (const auto model = CFileModel::GetInstance()) {
        connect(model.get(), &CFileModel::onFileChanged, this, &CMsgNetDisk::_onFileChanged);
        connect(model->GetHttpCallback(), &CHttpCallback::onProgress, this,
                [this](QString reqId, QString fileId, int percent, QString speed, QString spent, bool, int) {
                    _onProgress(reqId, fileId, percent, speed, spent);
                });
    }
    connect(m_form.fileWidget, &CFileWidget::onItemClicked, this, &CMsgNetDisk::_onUiOpenFile);
    connect(m_form.fileWidget, &CFileWidget::onDeleteFailedMsg, this, [this] { emit onDeleteFailedMsg(m_msgInfo); });
    connect(m_form.fileWidget, &CFileWidget::onShowFileContextMenu, this,
            [this](int state) { emit onShowMsgFileWidgetContextMenu(m_msgInfo, state, m_form.fileWidget); });
    connect(m_form.fileWidget, &CFileWidget::onStartDragFile, this, [this] { _startFileDrag(m_fileMsg); });
}

// Adds room around the card, 20 pixels on the own side and 50 on the other: a form 100 high gives
// 120 or 150. The width is passed through.
QSize CMsgNetDisk::UpdateSize(QSize viewSize)
{
    return {viewSize.width(), m_form.widget->height() + (m_isSelf ? 20 : 50)};
}

bool CMsgNetDisk::_inGroup() const
{
    return ClientUtils::IsGroupSessType(ListContext().sessType);
}

void CMsgNetDisk::SetMsgInfo(const CMsgInfo& msg)
{
    IMsgBaseItem::SetMsgInfo(msg);
    SetSenderId(msg.sender);
    SetReqId(msg.reqId);
    SetFileName(msg.fileInfo.fileName);
    // A folder gets no size text here; _onFileChanged sets it when the folder reaches kFileSucc.
    if (!msg.fileInfo.isFolder) {
        m_form.fileWidget->SetSizeText(ClientUtils::FormatFileSize(msg.fileInfo.fileSize));
    }
    m_form.fileWidget->SetIconPath(msg.fileInfo.isFolder ? QStringLiteral(":/im_wnd/400_043_40.png")
                                                         : ClientUtils::GetFileTypeIcon(msg.fileInfo.fileName));
}

void CMsgNetDisk::SetFileInfo(const CMsgInfo& msg)
{
    m_fileMsg = msg;
    UpdateFileState();
}

void CMsgNetDisk::SetFileName(const QString& name)
{
    _layoutSharedCard(name, _inGroup(), 85, QStringLiteral("<span 'white-space:normal'>%1</span>"),
                      ListContext().sessType == 0);
}

// Hides the three buttons first, so none is left over from an earlier state or row, and then shows
// those the state calls for. A folder ends with none. When _showSharedCardState returns true the
// state is already dealt with.
void CMsgNetDisk::UpdateFileState()
{
    const LocalFileInfo& file = m_fileMsg.fileInfo;
    m_form.resendBtn->hide();
    m_form.downloadBtn->hide();
    m_form.cancelBtn->hide();
    if (file.isFolder) {
        return;
    }
    bool exists = false;
    if (_showSharedCardState(file, exists)) {
        return;
    }
    const int s = file.fileState;
    // For example, a received file with no local copy and hasDown false gets the download button;
    // once hasDown is true it gets none.
    if (s == kFileNone || s == kFileSucc) {
        if (!exists && !m_isSelf && !file.hasDown) {
            m_form.downloadBtn->show();
        }
    } else if (s == kFileLocalDeleted) {
        if (!m_isSelf && !file.hasDown) {
            m_form.downloadBtn->show();
            m_form.cancelBtn->show();
        }
    } else if (s == kFileSendFailed || s == kFileSendCancel) {
        m_form.resendBtn->show();
    } else if (s == kFileRecvFailed || s == kFileRecvCancel || s == kFileSvrForbidden) {
        m_form.downloadBtn->show();
    }
}

// Reached from the button and, through _onUiOpenFile, from a click on the card, so these checks
// hold for both.
void CMsgNetDisk::_onDownloadBtnClicked()
{
    const LocalFileInfo& file = m_fileMsg.fileInfo;
    if (file.isFolder || file.fileState == kFileExpired || file.fileState == kFileLocalDeleted || file.hasDown) {
        return;
    }
    emit onDownloadBtnClicked(m_fileMsg);
}

void CMsgNetDisk::_cancelBtnClicked()
{
    // A message with no positive id but with a request id counts as still being sent: id 0 with
    // request "r1" is sending, id 57 is not.
    const bool sending = m_fileMsg.msgId <= 0 && !m_fileMsg.reqId.isEmpty();
    emit onCancelBtnClicked(m_fileMsg, m_fileMsg.reqId, sending);
    m_form.fileWidget->SetProgress(0, QString(), QString(), m_fileMsg.fileInfo.fileState);
}

void CMsgNetDisk::_onProgress(QString reqId, QString /*fileId*/, int percent, QString speedSize,
                              QString evaluateSpentTime)
{
    if (reqId == m_msgInfo.reqId) {
        m_form.fileWidget->SetProgress(percent, speedSize, evaluateSpentTime, m_fileMsg.fileInfo.fileState);
    }
}

// Reports name a message in two ways. With a positive msgId the id and session must match;
// otherwise the request id decides.
void CMsgNetDisk::_onFileChanged(QString sessId, qint64 msgId, qint64 forwardSubMsgId, QString fileId,
                                 QString filePath, int state, QString reqId, qint64 fileSize)
{
    LocalFileInfo& file = m_fileMsg.fileInfo;
    // Ids are compared as doubles, which hold whole numbers exactly up to 2^53.
    const bool sameMessage = static_cast<double>(msgId) == m_fileMsg.msgId && sessId == m_fileMsg.sessionId;
    if (sameMessage && reqId == m_fileMsg.reqId) {
        m_form.fileWidget->SetSizeText(ClientUtils::FormatFileSize(fileSize));
    }
    // With a sub-message id only the request id is compared, and the return keeps the report from
    // also being matched by message id below.
    if (forwardSubMsgId != 0) {
        if (reqId == m_fileMsg.reqId) {
            file.filePath = filePath;
            file.fileState = state;
            UpdateFileState();
        }
        return;
    }
    if ((msgId > 0 && sameMessage) || (msgId <= 0 && reqId == m_fileMsg.reqId)) {
        file.filePath = filePath;
        file.fileState = state;
        UpdateFileState();
        if (state == kFileSucc && file.isFolder) {
            file.fileId = fileId;
            // A finished folder takes its size from the number GetIdFromSessId reads out of
            // fileId, not from the fileSize argument, so this text replaces one set above.
            file.fileSize = ClientUtils::GetIdFromSessId(fileId);
            m_form.fileWidget->SetSizeText(ClientUtils::FormatFileSize(file.fileSize));
        }
    }
}

void CMsgNetDisk::_onUiOpenFile()
{
    if (m_fileMsg.fileInfo.isFolder) {
        emit onOpenNetDiskShareLink(m_fileMsg);
        return;
    }
    const QFileInfo info(m_fileMsg.fileInfo.filePath);
    if (!m_fileMsg.fileInfo.filePath.isEmpty() && info.exists()) {
        ClientUtils::OpenDesktopServicesUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
        return;
    }
    // A click during a running transfer must not start a second one.
    if (m_fileMsg.fileInfo.fileState != kFileRecving && m_fileMsg.fileInfo.fileState != kFileSending) {
        _onDownloadBtnClicked();
    }
}

// The state is refreshed before the base class handles the key, so it works with the current state
// of the file.
bool CMsgNetDisk::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form.fileWidget && _copyKeyNeedsRefresh(event, m_fileMsg.fileInfo.filePath)) {
        UpdateFileState();
    }
    return CFileFormItem::eventFilter(watched, event);
}
