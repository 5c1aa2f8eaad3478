/*
 * Shows one picture or video message as a chat row, in a cell that is reused for other rows.
 * SetImagePath, ShowImageLoading and ShowImageFailed replace what the picture label shows, and
 * each raises m_shownPicture so that a thumbnail still being read for an earlier call is dropped
 * on arrival. A video also has a ring on top of the label, fed by download reports that are
 * matched to the row by request id. The size, ring, click and menu code reads m_msgInfo, so it has
 * to hold the row's message before these run.
 */
#include "msg_media.h"

#include "data/json_read.h"

#include "file_msg_forms.h"
#include "msg_img_label.h"
#include "ui/shared/popup_menu.h"
#include "ui/shared/progress_bar_round.h"
#include "ui/shared/small_widgets.h"

#include "ui/message_list/delegate/msg_list_context.h"

#include "client_utils/file_helpers.h"
#include "client_utils/gui/clipboard_helpers.h"
#include "client_utils/gui/image_reader.h"
#include "client_utils/gui/picture_animation.h"
#include "client_utils/gui/picture_loader.h"
#include "client_utils/gui/link_helpers.h"
#include "model/file_http_callback.h"
#include "model/file_model.h"
#include "model/file_names.h"
#include "model/model_hub.h"

#include <picture_reader.h>
#include <picvue.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QMovie>
#include <QPixmapCache>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

const QSize CMsgMedia::kThumbnailBox(340, 200);
const QSize CMsgMedia::kGroupThumbnailBox(272, 160);

namespace {

constexpr int kRingSize = 44;
constexpr int kPictureMenuType = 1;

// Empty while there is no model context.
QString ImageDir()
{
    const auto context = GetModelContext();
    return context ? context->GetImageDir() : QString();
}

// True only for an existing regular file. A folder fails isFile(), and an empty path is turned
// away first, so the empty result of GetPicturePath can be passed in.
bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

// The reuse identifier alone picks the layout: kLeftId builds the side with a sender name, and
// another value builds the own side and sets m_isSelf. The name label and m_leftColumn are made
// only on the left and the receipt button only on the right, so code shared by both sides has to
// allow for null.
CMsgMedia::CMsgMedia(QWidget* parent, const QString& reuseIdentifier) : CMsgFormItem(parent, reuseIdentifier)
{
    const bool left = reuseIdentifier == QLatin1String(kLeftId);
    m_multiSelectWidget = BuildCheckBoxColumn(this, "selectCheckboxWidget", &m_checkBox);
    m_avatarLabel = BuildAvatarLabel(this);
    m_pictureLabel = new CMsgImgLabel(this);
    m_pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    // These limits hold until the first setFixedSize, which replaces both the minimum and the
    // maximum.
    m_pictureLabel->setMinimumSize(180, 180);
    m_pictureLabel->setMaximumSize(340, 220);
    // Ctrl+C in eventFilter needs the label to have the keyboard focus, and a click gives it.
    m_pictureLabel->setFocusPolicy(Qt::ClickFocus);
    m_pictureLabel->setCursor(Qt::PointingHandCursor);
    m_pictureLabel->setStyleSheet(QStringLiteral("#pictureLabel{border:none;margin:0;background:#F1F4F6;}"
                                                 "#pictureLabel:focus{border:1px solid #007fff;}"));
    m_stateLabel = new CClickableLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("sendStatusLabel"));
    m_stateLabel->setFixedSize(16, 16);
    m_stateLabel->setCursor(Qt::ArrowCursor);
    m_stateLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    m_stateLabel->setAlignment(Qt::AlignCenter);

    auto* stateColumn = new QVBoxLayout();
    stateColumn->setSpacing(5);
    stateColumn->addStretch();
    stateColumn->addWidget(m_stateLabel);
    auto* avatarColumn = new QVBoxLayout();
    avatarColumn->addWidget(m_avatarLabel);
    avatarColumn->addStretch();
    if (left) {
        auto* outer = new QVBoxLayout(this);
        outer->setSpacing(0);
        outer->setContentsMargins(20, 0, 0, 0);
        // Kept for SetNameVisible, which changes the top margin.
        m_leftColumn = outer;
        auto* row = new QHBoxLayout();
        row->setSpacing(0);
        outer->addLayout(row);
        row->addWidget(m_multiSelectWidget);
        row->addLayout(avatarColumn);
        auto* content = new QVBoxLayout();
        content->setContentsMargins(7, 0, 0, 0);
        m_nameLabel = new CNameLabel(this);
        m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
        m_nameLabel->setFixedHeight(20);
        m_nameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_nameLabel->setStyleSheet(QStringLiteral("#nameLabel{color:#717B8B;font-size:12px;background:transparent;"
                                                  "margin-left:2px;}"));
        content->addWidget(m_nameLabel);
        auto* pictureRow = new QHBoxLayout();
        pictureRow->setContentsMargins(1, 0, 0, 0);
        pictureRow->addWidget(m_pictureLabel);
        stateColumn->setContentsMargins(5, 0, 0, 5);
        pictureRow->addLayout(stateColumn);
        pictureRow->addStretch();
        content->addLayout(pictureRow);
        row->addLayout(content, 1);
    } else {
        m_isSelf = true;
        auto* row = new QHBoxLayout(this);
        row->setSpacing(0);
        row->setContentsMargins(20, 0, 20, 0);
        row->addWidget(m_multiSelectWidget);
        row->addStretch();
        m_receiptButton = new QPushButton(this);
        m_receiptButton->setFocusPolicy(Qt::NoFocus);
        m_receiptButton->setObjectName(QStringLiteral("readStatusBtn"));
        static_cast<QWidget*>(m_receiptButton)->setFixedSize(30, 12);
        m_receiptButton->setCursor(Qt::PointingHandCursor);
        m_receiptButton->setStyleSheet(QStringLiteral("#readStatusBtn{color:#69b0f8;background:transparent;"
                                                      "border:none;font-size:11px;}"
                                                      "#readStatusBtn:hover{text-decoration:underline;}"));
        m_receiptButton->hide();
        stateColumn->setContentsMargins(0, 0, 5, 2);
        stateColumn->addWidget(m_receiptButton);
        row->addLayout(stateColumn);
        row->addWidget(m_pictureLabel);
        row->addSpacing(5);
        row->addLayout(avatarColumn);
    }
    // The filter sees the label's events before the label does, which is how Ctrl+C and row
    // selection are caught here.
    m_pictureLabel->installEventFilter(this);
    connect(m_pictureLabel, &CMsgImgLabel::onImgClicked, this, &CMsgMedia::_onImgClicked);
    connect(m_pictureLabel, &CMsgImgLabel::onMenuShow, this, &CMsgMedia::_onMenuShow);
    // The callback reports on other rows' downloads as well, so the slot filters by request id.
    // With this as the context, the connection ends when the cell is deleted. Without a file model
    // the cell still works but shows no progress.
    if (const auto model = CFileModel::GetInstance()) {
        connect(model->GetHttpCallback(), &CHttpCallback::onProgress, this,
                [this](QString reqId, QString fileId, int percent, QString speed, QString spent, bool, int) {
                    _onDownloadVideoProgress(reqId, fileId, percent, speed, spent);
                });
    }
    m_menu = new CMenu(this);

    // A child of the picture label, so it is drawn over the thumbnail and moved in the label's
    // coordinates. It stays hidden until UpdateSize or SetImagePath finds that the message is a
    // video.
    m_progressRing = new ProgressBarRound(m_pictureLabel);
    m_progressRing->setFixedSize(kRingSize, kRingSize);
    QPalette palette = m_progressRing->palette();
    palette.setColor(QPalette::Highlight, QColor(QStringLiteral("#4C000000")));
    palette.setBrush(QPalette::Base, QColor(255, 107, 107));
    palette.setColor(QPalette::Text, QColor(250, 250, 250));
    palette.setColor(QPalette::Shadow, QColor(QStringLiteral("#4C000000")));
    m_progressRing->setPalette(palette);
    m_progressRing->setNullPosition(90);
    m_progressRing->setBarStyle(ProgressBarRound::BarStyle_Pie);
    m_progressRing->setRange(0, 100);
    m_progressRing->setValue(0);
    m_progressRing->setStyleSheet(
        QStringLiteral("QWidget {border-image: url(:/im_wnd/17000_071.png);background: transparent;}"));
    connect(m_progressRing, &QPushButton::clicked, this, &CMsgMedia::_onDownloadVideo);
    m_progressRing->hide();
    m_animation = new CPictureAnimation(m_pictureLabel);
}

// Besides storing the id, picks the ring's image from the file state: expired, failed on receipt
// and forbidden by the server share one image, and the other states use the usual one. The state
// comes from m_msgInfo, so the message must be set first.
void CMsgMedia::SetReqId(const QString& reqId)
{
    m_reqId = reqId;
    const int state = m_msgInfo.fileInfo.fileState;
    const bool broken = state == kFileExpired || state == kFileRecvFailed || state == kFileSvrForbidden;
    const QString sheet = broken ? QStringLiteral("QWidget {border-image: url(:/im_wnd/17000_081.png);"
                                                  "background: transparent;}")
                                 : QStringLiteral("QWidget {border-image: url(:/im_wnd/17000_071.png);"
                                                  "background: transparent;}");
    // Setting a sheet polishes the ring again even when it is the same one; a reused cell mostly
    // keeps its sheet.
    if (m_progressRing->styleSheet() != sheet) {
        m_progressRing->setStyleSheet(sheet);
    }
}

// Fits the label to the thumbnail and returns the size to report. In a session of type 1 the
// reported size is recalculated for the 272 x 160 box, but only when the width is over 272: a
// thumbnail 340 wide is recalculated, one 272 wide is returned unchanged.
QSize CMsgMedia::UpdateSize(QSize thumbnail)
{
    QSize reported = thumbnail;
    if (ListContext().sessType == 1 && thumbnail.width() > kGroupThumbnailBox.width()) {
        reported = ClientUtils::CalcThumbnailSize(thumbnail, kGroupThumbnailBox);
    }
    m_pictureLabel->setAlignment(Qt::AlignCenter);
    m_pictureLabel->setFixedSize(thumbnail);
    // Cleared first, because a reused cell may have shown a video before.
    m_pictureLabel->SetVideo(false);
    if (_isVideo()) {
        m_progressRing->setParent(m_pictureLabel);
        // Centres the 44 pixel ring. For a reported size of 272 x 160 it goes to x = (272 - 44) /
        // 2 = 114 and y = (160 - 44) / 2 = 58.
        m_progressRing->move((reported.width() - kRingSize) / 2, (reported.height() - kRingSize) / 2);
        m_progressRing->show();
        m_pictureLabel->SetVideo(true);
        m_pictureLabel->SetCornerMarkVisible(false);
        m_pictureLabel->SetDuration(m_msgInfo.fileInfo.time);
    } else {
        m_progressRing->hide();
    }
    return reported;
}

// The own side has neither a name label nor m_leftColumn, so the one null check covers both.
void CMsgMedia::SetNameVisible(bool visible)
{
    if (!m_nameLabel) {
        return;
    }
    m_nameLabel->setVisible(visible);
    m_leftColumn->setContentsMargins(20, visible ? 10 : 0, 0, 0);
}

// Tries the cases in order: a card for a picture over the budget, an animation for a gif, a cached
// thumbnail, and last a read that finishes later. The label gets its size within this call in all
// four, so a picture that arrives late does not change the layout.
void CMsgMedia::SetImagePath(const QString& path)
{
    m_progressRing->setVisible(_isVideo());
    // The spinner or an animation from an earlier row would otherwise keep running behind the new
    // picture.
    if (m_movie) {
        m_movie->stop();
    }
    m_animation->Stop();
    ++m_shownPicture; // a picture still being read for the last row this cell showed is dropped
    m_pictureLabel->SetCornerMarkVisible(false);
    // The header says how large the picture is; nothing is decoded here (the picture pool reads it).
    const picvue::PictureFacts facts = picvue::ReadPictureFacts(path);
    if (facts.IsOverBudget()) {
        // Never decoded for the list: a card with its size, and the viewer reads it scaled.
        const QSize size = ClientUtils::CalcThumbnailSize(facts.size, kThumbnailBox);
        m_pictureLabel->setPixmap(QPixmap::fromImage(ClientUtils::TooLargePicture(size, facts.size)));
        m_pictureLabel->setFixedSize(size);
        return;
    }
    // A header that cannot be read is laid out as 100 x 100. Unless it is a gif, such a file still
    // goes to the loader, and a null image from there ends in the broken mark.
    const QSize size = ClientUtils::CalcThumbnailSize(facts.IsReadable() ? facts.size : QSize(100, 100), kThumbnailBox);
    m_pictureLabel->setFixedSize(size);
    // Only a lower-case ".gif" animates.
    if (ClientUtils::GetFileSuffix(path) == QLatin1String("gif")) {
        m_pictureLabel->setPixmap(QPixmap());
        m_animation->Start(path, size);
        return;
    }
    // A picture scrolled back into view is not read and scaled again while its file is unchanged.
    const QFileInfo file(path);
    // The key holds what decides the pixels: path, byte size, modification time and target size. A
    // file rewritten under the same name gets another time or size and so another key, and the old
    // entry is left for QPixmapCache to evict.
    const QString key = QStringLiteral("velmo-thumbnail:%1:%2:%3:%4x%5")
                            .arg(path)
                            .arg(file.size())
                            .arg(file.lastModified().toMSecsSinceEpoch())
                            .arg(size.width())
                            .arg(size.height());
    QPixmap thumbnail;
    if (QPixmapCache::find(key, &thumbnail)) {
        m_pictureLabel->setPixmap(thumbnail);
        return;
    }
    // Takes the earlier row's picture off the label while the new one is being read.
    m_pictureLabel->setPixmap(QPixmap());
    // If this call raised the counter to 5 and the cell is then given another row, the counter is
    // 6 when the image for 5 arrives. The numbers differ, so the image is dropped and not cached
    // either.
    const int shown = m_shownPicture;
    ClientUtils::LoadPictureLater(path, size, this, [this, shown, size, key](const QImage& image) {
        if (shown == m_shownPicture) {
            _showThumbnail(image, size, key);
        }
    });
}

// Runs only for the picture the cell still wants, as the caller has compared the counter. A null
// image shows the broken mark and is not cached, so the next SetImagePath for the file tries to
// read it again.
void CMsgMedia::_showThumbnail(const QImage& image, const QSize& size, const QString& key)
{
    if (image.isNull()) {
        m_pictureLabel->setPixmap(QPixmap(QLatin1String(kBrokenPicture)));
        return;
    }
    // Keeping the ratio can leave the result smaller than size: 400 x 200 fitted into 340 x 200
    // becomes 340 x 170.
    const QImage fitted = image.size() == size ? image : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QPixmap thumbnail = QPixmap::fromImage(fitted);
    QPixmapCache::insert(key, thumbnail);
    m_pictureLabel->setPixmap(thumbnail);
}

// Raising the counter keeps a late thumbnail from replacing the broken mark. The label's size
// comes from the width and height in the message, because no file is read here.
void CMsgMedia::ShowImageFailed()
{
    if (m_movie) {
        m_movie->stop();
    }
    m_animation->Stop();
    ++m_shownPicture;
    // A video's ring is left as it was, so a click on a visible ring can still start the download.
    if (!_isVideo()) {
        m_progressRing->hide();
    }
    m_pictureLabel->setFixedSize(ClientUtils::CalcThumbnailSize(
        QSize(m_msgInfo.fileInfo.imgWidth, m_msgInfo.fileInfo.imgHeight), kThumbnailBox));
    m_pictureLabel->SetCornerMarkVisible(false);
    m_pictureLabel->setScaledContents(false);
    m_pictureLabel->setPixmap(QPixmap(QLatin1String(kBrokenPicture)));
    m_pictureLabel->setAlignment(Qt::AlignCenter);
}

// The raised counter matters here too: a late thumbnail would reach setPixmap, which takes the
// movie off the label.
void CMsgMedia::ShowImageLoading()
{
    m_animation->Stop();
    ++m_shownPicture;
    m_pictureLabel->setFixedSize(ClientUtils::CalcThumbnailSize(
        QSize(m_msgInfo.fileInfo.imgWidth, m_msgInfo.fileInfo.imgHeight), kThumbnailBox));
    m_pictureLabel->setScaledContents(false);
    m_pictureLabel->setAlignment(Qt::AlignCenter);
    // The movie's parent is the cell, so without this delete each loading state would leave one
    // more movie alive until the cell goes.
    delete m_movie;
    m_movie = new QMovie(QLatin1String(kSendingMovie), QByteArray(), this);
    m_pictureLabel->setMovie(m_movie);
    m_movie->start();
}

QString CMsgMedia::GetVideoPath(const CMsgInfo& msg)
{
    QString name = msg.fileInfo.fileName;
    if (name.isEmpty()) {
        name = JsonText(msg.ContentObject().value(QLatin1String("name")), ClientUtils::OutsideField::FileName);
    }
    return file_names::PathInFolder(ImageDir(), name, msg.fileInfo.fileId);
}

// A path in the record is returned without checking that the file exists. Otherwise the first
// segment names the file, by its id and the suffix of its name: id "a1" with name "cat.png" gives
// "a1.png", and a name without a suffix gives "a1". Empty when there are no segments or the first
// is not an image.
QString CMsgMedia::GetPicturePath(const CMsgInfo& msg)
{
    if (!msg.fileInfo.filePath.isEmpty()) {
        return msg.fileInfo.filePath;
    }
    if (msg.segments.empty()) {
        return {};
    }
    const auto segment = SegmentAs<UIImageSegment>(msg.segments.front());
    if (!segment) {
        return {};
    }
    const QString suffix = ClientUtils::GetFileSuffix(segment->name);
    return file_names::PathInFolder(ImageDir(),
                                    suffix.isEmpty() ? segment->id : segment->id + QLatin1Char('.') + suffix);
}

// A click on a picture whose file is not on disk yet does nothing. A click on a video does the
// same as one on its ring.
void CMsgMedia::_onImgClicked()
{
    if (_isVideo()) {
        _onDownloadVideo();
        return;
    }
    const QString path = GetPicturePath(m_msgInfo);
    if (FileExists(path)) {
        Picvue::showPicture(path.toStdString(), m_msgInfo.msgId, m_msgInfo.sessionId.toStdString(), true);
    }
}

// Opens the local copy if there is one, else asks the file model to download it. The target path
// is set in a copy, so m_msgInfo does not name a file that has not arrived. The progress handler
// looks for the video through GetVideoPath too, so both must keep using the same path.
void CMsgMedia::_onDownloadVideo()
{
    const QString path = GetVideoPath(m_msgInfo);
    if (FileExists(path)) {
        ClientUtils::OpenDesktopServicesUrl(QUrl::fromLocalFile(path));
        return;
    }
    CMsgInfo copy = m_msgInfo;
    copy.fileInfo.filePath = path;
    if (const auto model = CFileModel::GetInstance()) {
        model->DownloadVideo(copy);
    }
}

// The check for an empty id is needed because a row without a request id would otherwise match a
// report without one.
void CMsgMedia::_onDownloadVideoProgress(QString reqId, QString /*fileId*/, int percent, QString /*speedSize*/,
                                         QString /*evaluateSpentTime*/)
{
    if (reqId.isEmpty() || reqId != m_msgInfo.reqId) {
        return;
    }
    // A value outside 0 to 100 leaves the ring as it was.
    if (percent >= 0 && percent <= 100) {
        m_progressRing->setValue(percent);
    }
    if (percent > 99 && _isVideo()) {
        m_progressRing->show();
        _openVideoOnce(GetVideoPath(m_msgInfo));
    }
}

void CMsgMedia::_openVideoOnce(const QString& path)
{
    // A finished download opens its video once, and only a video that is there.
    if (m_openedReqId == m_msgInfo.reqId || !FileExists(path)) {
        return;
    }
    // The detected type has to start with "video/", as "video/mp4" does; another type is not
    // opened by itself when its download ends.
    if (!QMimeDatabase().mimeTypeForFile(path).name().startsWith(QLatin1String("video/"))) {
        return;
    }
    // Set only after the checks, so a report that comes before the file is in place does not use
    // up the one opening. A repeated report of 100 for the same request then stops at the first
    // check.
    m_openedReqId = m_msgInfo.reqId;
    ClientUtils::OpenDesktopServicesUrl(QUrl::fromLocalFile(path));
}

// A message that did not fail to send leaves its menu to the receiver of onShowMsgContextMenu; a
// failed one gets the short menu built here. The delete and resend actions read m_msgInfo when
// they are chosen, not when the menu opens.
void CMsgMedia::_onMenuShow(QPoint pos)
{
    if (!IsSendFailed()) {
        emit onShowMsgContextMenu(m_msgInfo, kPictureMenuType, nullptr, pos);
        return;
    }
    // The menu object is kept between calls, so its entries would pile up without this.
    m_menu->clear();
    m_menu->addAction(tr("Delete selected message"), this, [this] { emit onDeleteFailedMsg(m_msgInfo); });
    m_menu->addAction(tr("Resend selected message"), this, [this] { emit onResendMsg(m_msgInfo); });
    m_menu->addAction(tr("Multi-select"), this, [this, pos] { emit onMultiSelectAction(pos); });
    m_menu->exec(pos);
}

// The file is preferred because the label holds only a scaled thumbnail; the shown pixmap is the
// fallback when the file is gone.
void CMsgMedia::_onCopyImgAction()
{
    const QString path = m_msgInfo.fileInfo.filePath;
    const QPixmap shown = m_pictureLabel->pixmap(Qt::ReturnByValue);
    if (!FileExists(path) && !shown.isNull()) {
        QApplication::clipboard()->setPixmap(shown);
        return;
    }
    ClientUtils::CopyFileToClipboard(path);
}

// Handles only the avatar of another person's message. The picture's own menu comes through
// _onMenuShow.
void CMsgMedia::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_isSelf) {
        return;
    }
    if (m_avatarLabel->geometry().contains(event->pos())) {
        emit onAvatarMenu(m_senderGid);
    }
}

// Returns false for each event of the label, so the label still handles it after the work done
// here.
bool CMsgMedia::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pictureLabel) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The modifiers must be exactly Ctrl, so Ctrl+Shift+C does not copy.
            if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_C) {
                _onCopyImgAction();
            }
        } else if (event->type() == QEvent::MouseButtonRelease && m_multiSelectWidget->isVisible()) {
            // While the check box column is visible, a left release on the picture toggles the
            // row's selection.
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                _toggleRowFromChild();
                event->accept();
            }
        }
        return false;
    }
    return CMsgFormItem::eventFilter(watched, event);
}
