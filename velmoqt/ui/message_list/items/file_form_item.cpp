/*
 * Gives a file-message row its received or own form and answers the shared row interface from the
 * widgets in that form. The side chosen in the constructor stays in m_isSelf and later decides
 * heights and which path is dragged. The own form has no name or time label, so the methods that
 * touch those test for them first. Dragging, the copy key, card layout and card state are
 * protected helpers that derived items call when they need them.
 */
#include "file_form_item.h"

#include "file_widget.h"
#include "ui/shared/small_widgets.h"

#include "client_utils/file_helpers.h"
#include "client_utils/gui/clipboard_helpers.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>

CFileFormItem::CFileFormItem(QWidget* parent, const QString& reuseIdentifier, bool left)
    : IMsgBaseItem(parent, reuseIdentifier)
{
    if (left) {
        BuildFileMsgLeftForm(this, m_form);
    } else {
        BuildFileMsgRightForm(this, m_form);
        m_isSelf = true;
    }
    m_form.resendBtn->hide();
    m_form.cancelBtn->hide();
    // Mouse events on the card go to the card first, so the row watches it to catch the release
    // that toggles selection.
    m_form.fileWidget->installEventFilter(this);
    connect(m_form.fileWidget, &CFileWidget::onMultiSelectAction, this, &IMsgBaseItem::onMultiSelectAction);
}

void CFileFormItem::SetTimeText(const QString& text)
{
    if (m_form.timeLabel) {
        m_form.timeLabel->setText(text);
    }
}

QSize CFileFormItem::UpdateSize(QSize viewSize)
{
    // The row adds room around the bubble, more for a received one, which has a name line above
    // it: a bubble 74 high gives 124 received and 94 own.
    return {viewSize.width(), m_form.widget->height() + (m_isSelf ? 20 : 50)};
}

void CFileFormItem::SetAvatarVisible(bool visible)
{
    m_form.imgLabel->setVisible(visible);
}

bool CFileFormItem::IsAvatarVisible()
{
    return m_form.imgLabel->isVisible();
}

void CFileFormItem::SetNameVisible(bool visible)
{
    if (m_form.nameLabel) {
        m_form.nameLabel->setVisible(visible);
    }
}

bool CFileFormItem::IsNameVisible()
{
    return m_form.nameLabel && m_form.nameLabel->isVisible();
}

QLabel* CFileFormItem::GetStateLabel()
{
    return m_form.resendBtn;
}

QLabel* CFileFormItem::GetAvatarLabel()
{
    return m_form.imgLabel;
}

QAbstractButton* CFileFormItem::GetReceiptButton()
{
    return m_form.readStatusBtn;
}

void CFileFormItem::contextMenuEvent(QContextMenuEvent* event)
{
    // The avatar is a direct child of this row, so its geometry and the event position share one
    // coordinate system.
    if (m_senderGid != OwnGid() && m_form.imgLabel->geometry().contains(event->pos())) {
        emit onAvatarMenu(m_senderGid);
    }
}

bool CFileFormItem::eventFilter(QObject* watched, QEvent* event)
{
    // A visible checkbox column is what marks multi-select mode here.
    if (watched == m_form.fileWidget && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_form.multiSelectWidget->isVisible()) {
        _toggleRowFromChild();
        event->accept();
    }
    return QObject::eventFilter(watched, event);
}

void CFileFormItem::_startFileDrag(const CMsgInfo& fileMsg)
{
    const bool ownFolder = m_isSelf && fileMsg.fileInfo.isFolder;
    const QString path = ownFolder ? fileMsg.fileInfo.folderPath : fileMsg.fileInfo.filePath;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return;
    }
    auto* data = new QMimeData;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    data->setText(absolute);
    data->setUrls({QUrl::fromLocalFile(absolute)});
    const QByteArray copied = "copy\n" + QUrl::fromLocalFile(fileMsg.fileInfo.filePath).toEncoded(QUrl::FullyEncoded);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    data->setData(QStringLiteral("x-special/mate-copied-files"), copied);
    // The mark is a property of the object, not a format, so it can be read inside this process
    // and does not reach other programs.
    data->setProperty("isFromInner", true);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

bool CFileFormItem::_copyKeyNeedsRefresh(QEvent* event, const QString& path)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // The modifiers must be Control alone, so Ctrl+Shift+C is ignored. A false result therefore
    // means either an unrelated event or a copy already made.
    if (key->modifiers() != Qt::ControlModifier || key->key() != Qt::Key_C) {
        return false;
    }
    if (ClientUtils::IsFileExist(path)) {
        ClientUtils::CopyFileToClipboard(path);
        return false;
    }
    return true;
}

void CFileFormItem::_layoutSharedCard(const QString& name, bool group, int cardHeight, const QString& tooltip,
                                      bool hideNameLine)
{
    QFont font = QApplication::font();
    font.setPixelSize(14);
    const int nameWidth = group ? 228 : 270;
    const QString elided = QFontMetrics(font).elidedText(name, Qt::ElideMiddle, nameWidth);
    m_form.fileWidget->SetCardHeight(cardHeight);
    // The name is escaped because a tooltip may be read as rich text.
    m_form.widget->setToolTip(elided != name ? tooltip.arg(name.toHtmlEscaped()) : QString());
    const int bubbleWidth = group ? 303 : 345;
    // The name label answers for both: the received form builds the two together and the own form
    // builds neither.
    if (hideNameLine && m_form.nameLabel) {
        m_form.nameLabel->setFixedHeight(0);
        m_form.timeLabel->setFixedHeight(0);
    }
    m_form.widget->setFixedWidth(bubbleWidth);
    m_form.fileWidget->setFixedWidth(bubbleWidth - 4);
    // The bubble takes its height from the card, so SetCardHeight must come first; a CardHeight of
    // 70 makes it 75 own or 74 received.
    m_form.widget->setFixedHeight(m_form.fileWidget->CardHeight() + (m_isSelf ? 5 : 4));
    m_form.fileWidget->SetFileName(elided, QRect(60, 10, nameWidth, 22));
}

bool CFileFormItem::_showSharedCardState(const LocalFileInfo& file, bool& exists)
{
    const int s = file.fileState;
    exists = ClientUtils::IsFileExist(file.filePath);
    // A kFileSucc state without its file is not complete: the result is then false, and exists
    // tells the caller that the file is gone.
    const bool complete = s == kFileSucc && exists;
    const bool transfer =
        !complete && (s == kFileRecving || s == kFileSending || s == kFileCalcFolderSize || s == kFileZipFolder);
    m_form.fileWidget->SetState(s, false, complete, false);
    if (transfer) {
        m_form.cancelBtn->show();
    }
    return complete || transfer;
}
