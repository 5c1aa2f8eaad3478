/*
 * Draws a voice message's bubble and ties it to the shared audio player. SetReqId reads the stored
 * message and pushes file state, length and playing state into the button, so SetMsgInfo has to
 * run first. A click on the button comes back to the cell, which starts the wave and hands the
 * file to the player; the player's stop signal, matched by file path, ends the wave. The left and
 * right forms differ in their widgets, and the members a form lacks stay null.
 */
#include "msg_audio.h"

#include "ui/shared/audio_player.h"
#include "ui/shared/application_helpers.h"
#include "file_msg_forms.h"
#include "ui/shared/small_widgets.h"

#include "model/session_model.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The animated label and the still picture share this size and the same position formula, so one
// replaces the other without a jump.
constexpr int kWaveWidth = 10;
constexpr int kWaveHeight = 12;
constexpr int kVoiceMenuType = 5;

QFont BubbleFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

bool FileExists(const QString& path)
{
    // A directory at the path counts as missing, and so does an empty path.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

CAudioButton::CAudioButton(QWidget* parent) : QWidget(parent)
{
    // A plain QWidget subclass does not paint a style sheet's background without this attribute;
    // the cell's #audioWidget rule gives the bubble its colour.
    setAttribute(Qt::WA_StyledBackground);
    m_waveLabel = new QLabel(this);
    m_waveLabel->setFixedSize(kWaveWidth, kWaveHeight);
    m_waveLabel->setAttribute(Qt::WA_NoSystemBackground);
    m_waveMovie = new QMovie(QStringLiteral(":/im_wnd/17000_078.gif"), QByteArray(), this);
    m_waveMovie->setScaledSize(QSize(kWaveWidth, kWaveHeight));
    m_waveLabel->setMovie(m_waveMovie);
    m_waveLabel->hide();
}

void CAudioButton::SetIsRight(bool right)
{
    m_isRight = right;
    // Places the wave for the current size: in a bubble 60 wide and 42 high, the right form gets x
    // = 40 and y = 15. The size can change later, so SetPlaying works the position out again.
    m_waveLabel->move(right ? width() - 20 : 10, (height() - kWaveHeight) / 2);
    if (right) {
        m_waveMovie->setFileName(QStringLiteral(":/im_wnd/17000_078_2.gif"));
    }
}

void CAudioButton::SetFileState(bool fileExists, int fileState)
{
    // Call this before SetDuration, which reads m_fileState to choose between the length and the
    // expired text.
    m_fileExists = fileExists;
    m_fileState = fileState;
}

void CAudioButton::SetDuration(int seconds)
{
    m_duration = seconds;
    const QString number = QString::number(seconds);
    m_text = number + QLatin1Char('"');
    const QFontMetrics metrics(BubbleFont());
    // Measured on the digits without the seconds mark. In the right form the digits end 30 px from
    // the edge and the mark falls into the 10 px left before the wave, which starts at 20 px from
    // the edge.
    m_textWidth = metrics.horizontalAdvance(number);
    if (m_fileState == kFileExpired) {
        m_text = tr("Voice message expired");
        // The 40 px added below hold the wave and the gaps: text 130 px wide in a bubble of 60
        // makes it 170, and in the right form the words then start at x = 10. UpdateSize also
        // fixes the width, so whichever of the two runs last decides it.
        m_textWidth = metrics.horizontalAdvance(m_text);
        // The words are longer than a short recording's bubble: it grows to hold them beside the wave.
        setFixedWidth(qMax(width(), m_textWidth + 40));
    }
    // Painted, so said to screen readers (and to the whole-day test) this way.
    setAccessibleName(m_text);
}

void CAudioButton::SetPlaying(bool playing)
{
    m_playing = playing ? 1 : 0;
    // The repaint removes or restores the still wave, which paintEvent leaves out while m_playing
    // is 1. The initial -1 is painted like 0.
    update();
    if (!playing) {
        m_waveMovie->stop();
        m_waveLabel->hide();
        return;
    }
    m_waveLabel->move(m_isRight ? width() - 20 : 10, (height() - kWaveHeight) / 2);
    m_waveMovie->start();
    m_waveLabel->show();
}

bool CAudioButton::IsWaveMoving() const
{
    // isVisibleTo asks whether the label would show if the button did, so the answer also holds
    // while the cell itself is not on screen.
    return m_waveMovie->state() == QMovie::Running && m_waveLabel->isVisibleTo(this);
}

void CAudioButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit pressed();
    }
    // The base handler leaves the event ignored, so it travels on to the cell, whose own handler
    // tells the text views to drop their selection.
    QWidget::mousePressEvent(event);
}

void CAudioButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
    QWidget::mouseReleaseEvent(event);
}

void CAudioButton::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base paintEvent is called, so no painter is
        // still active on the widget by then.
        QPainter painter(this);
        painter.setFont(BubbleFont());
        painter.setPen(QColor(QStringLiteral("#5F5F5F")));
        const int w = width();
        const int h = height();
        const int y = (h - kWaveHeight) / 2;
        QImage still(QStringLiteral(":/im_wnd/17000_078.png"));
        // Both forms use one still picture; the right one turns it by 180 degrees so that the wave
        // faces the other way.
        if (m_isRight) {
            if (m_playing != 1 && !still.isNull()) {
                painter.drawImage(QRect(w - 20, y, kWaveWidth, kWaveHeight),
                                  still.transformed(QTransform().rotate(180)));
            }
            painter.drawText(QRect(w - (m_textWidth + 30), 0, w - 35, h), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        } else {
            if (m_playing != 1 && !still.isNull()) {
                painter.drawImage(QRect(10, y, kWaveWidth, kWaveHeight), still);
            }
            painter.drawText(QRect(25, 0, w - 35, h), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        }
    }
    QWidget::paintEvent(event);
}

CMsgAudio::CMsgAudio(QWidget* parent, const QString& reuseIdentifier) : CMsgFormItem(parent, reuseIdentifier)
{
    // The form is fixed for the cell's life: kLeftId builds the received form with name label and
    // unread dot, and any other identifier builds the own form with the receipt button.
    const bool left = reuseIdentifier == QLatin1String(kLeftId);
    m_senderGid = 0;
    m_multiSelectWidget = BuildCheckBoxColumn(this, "selectCheckboxWidget", &m_checkBox);
    m_avatarLabel = BuildAvatarLabel(this);
    m_audioButton = new CAudioButton(this);
    m_audioButton->setObjectName(QStringLiteral("audioWidget"));
    m_audioButton->setMinimumSize(60, 42);
    m_audioButton->setFixedHeight(42);
    m_audioButton->setCursor(Qt::PointingHandCursor);
    m_stateLabel = new CClickableLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("sendStatusLabel"));
    m_stateLabel->setFixedSize(16, 16);
    m_stateLabel->setCursor(Qt::ArrowCursor);
    // With this policy a right click on the mark ends in the label's own signal and does not reach
    // contextMenuEvent, so the voice menu does not open there.
    m_stateLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    m_stateLabel->setAlignment(Qt::AlignCenter);
    m_avatarColumn = new QVBoxLayout();
    m_avatarColumn->addWidget(m_avatarLabel);
    m_avatarColumn->addStretch();
    if (left) {
        setStyleSheet(QStringLiteral("#audioWidget{border-radius:6px;background:#E1E2E3;}"
                                     "#nameLabel{color:#717B8B;font-size:12px;background:transparent;}"));
        auto* row = new QHBoxLayout(this);
        row->setSpacing(0);
        row->setContentsMargins(20, 0, 0, 0);
        row->addWidget(m_multiSelectWidget);
        m_avatarColumn->setContentsMargins(0, 3, 0, 0);
        row->addLayout(m_avatarColumn);
        auto* content = new QVBoxLayout();
        content->setContentsMargins(9, 0, 0, 0);
        m_nameLabel = new CNameLabel(this);
        m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
        m_nameLabel->setFixedHeight(20);
        m_nameLabel->setContentsMargins(5, 0, 0, 0);
        content->addWidget(m_nameLabel);
        auto* bubbleRow = new QHBoxLayout();
        bubbleRow->addWidget(m_audioButton);
        auto* marks = new QVBoxLayout();
        marks->setContentsMargins(5, 11, 0, 5);
        m_unreadDot = new QWidget(this);
        m_unreadDot->setObjectName(QStringLiteral("readStatusRedPoint"));
        m_unreadDot->setFixedSize(8, 8);
        m_unreadDot->setAttribute(Qt::WA_StyledBackground);
        m_unreadDot->setStyleSheet(
            QStringLiteral("#readStatusRedPoint{background:red;border:1px solid red;border-radius:4px;}"));
        marks->addWidget(m_unreadDot, 0, Qt::AlignTop | Qt::AlignLeft);
        marks->addStretch();
        marks->addWidget(m_stateLabel, 0, Qt::AlignBottom | Qt::AlignRight);
        bubbleRow->addLayout(marks);
        bubbleRow->addStretch();
        content->addLayout(bubbleRow);
        row->addLayout(content, 1);
    } else {
        m_isSelf = true;
        setStyleSheet(QStringLiteral("#audioWidget{background:#B9DCFF;border-radius:6px;}"
                                     "#readStatusBtn{font-size:11px;color:#69b0f8;background:transparent;"
                                     "border:none;}#readStatusBtn:hover{text-decoration:underline;}"));
        auto* row = new QHBoxLayout(this);
        row->setSpacing(0);
        row->setContentsMargins(20, 0, 20, 0);
        row->addWidget(m_multiSelectWidget);
        row->addStretch();
        auto* marks = new QVBoxLayout();
        marks->setSpacing(5);
        marks->setContentsMargins(0, 0, 5, 4);
        marks->addStretch();
        marks->addWidget(m_stateLabel);
        auto* receipt = new QPushButton(this);
        receipt->setObjectName(QStringLiteral("readStatusBtn"));
        receipt->setFixedWidth(30);
        receipt->setCursor(Qt::PointingHandCursor);
        marks->addWidget(receipt);
        m_receiptButton = receipt;
        row->addLayout(marks);
        row->addWidget(m_audioButton);
        row->addSpacing(9);
        row->addLayout(m_avatarColumn);
    }
    m_stateLabel->hide();
    m_audioButton->SetIsRight(!left);
    connect(m_audioButton, &CAudioButton::clicked, this, &CMsgAudio::_onPlayOrStopAudio);
    // Each voice cell hears each stop of the one player, so the slot has to compare paths.
    connect(AudioPlayer::GetInstance(), &AudioPlayer::onMediaStop, this, &CMsgAudio::_onMediaStop);
}

void CMsgAudio::SetReqId(const QString& reqId)
{
    m_reqId = reqId;
    const QString& path = m_msgInfo.fileInfo.filePath;
    const bool exists = FileExists(path);
    // The order matters: SetDuration depends on the file state set here.
    m_audioButton->SetFileState(exists, m_msgInfo.fileInfo.fileState);
    m_audioButton->SetDuration(m_msgInfo.fileInfo.time);
    // A reused cell moves exactly when its own recording plays.
    m_audioButton->SetPlaying(exists && AudioPlayer::GetInstance()->GetPlayingFile() == path);
}

QSize CMsgAudio::UpdateSize(QSize size)
{
    // The size is taken as the bubble's, not the whole cell's, and is returned unchanged.
    m_audioButton->setFixedSize(size);
    return size;
}

void CMsgAudio::SetNameVisible(bool visible)
{
    // The own form has no name label and leaves here, so its avatar column keeps the margins it
    // was built with.
    if (!m_nameLabel) {
        return;
    }
    m_nameLabel->setVisible(visible);
    m_avatarColumn->setContentsMargins(0, 5, 0, 0);
}

void CMsgAudio::SetAudioPlayed(bool played)
{
    // Changes the dot alone. Whether a click reports a first play depends on readState in
    // m_msgInfo, which stays as it is.
    if (m_unreadDot) {
        m_unreadDot->setVisible(!played);
    }
}

void CMsgAudio::_onMediaStop(QString mediaPlayResourceFile)
{
    // The empty check keeps a message without a file from matching a stop signal that carries no
    // path.
    if (!mediaPlayResourceFile.isEmpty() && mediaPlayResourceFile == m_msgInfo.fileInfo.filePath) {
        m_audioButton->SetPlaying(false);
    }
}

void CMsgAudio::_onPlayOrStopAudio()
{
    const QString path = m_msgInfo.fileInfo.filePath;
    // A missing file ends the click before readState is touched, so the first play can still be
    // reported once the file is there.
    if (!FileExists(path)) {
        return;
    }
    // Set before playAudio: if the player signals a stop for this file during that call,
    // _onMediaStop has the last word. The other way round, the wave would go on moving over a
    // stopped recording.
    m_audioButton->SetPlaying(true);
    playAudio(path);
    if (m_msgInfo.readState == 0) {
        // Reported once: the item's copy now counts as played.
        m_msgInfo.readState = 1;
        if (m_unreadDot) {
            m_unreadDot->hide();
        }
        emit onAudioPlayed(m_msgInfo.reqId, m_msgInfo.sessionId, static_cast<qint64>(m_msgInfo.msgId));
    }
}

void CMsgAudio::contextMenuEvent(QContextMenuEvent* event)
{
    // Both the event position and the label's geometry are in the cell's coordinates, so they
    // compare directly. A right click on one's own avatar opens nothing, not even the message
    // menu.
    const bool onAvatar = m_avatarLabel->geometry().contains(event->pos());
    if (onAvatar) {
        if (!m_isSelf) {
            emit onAvatarMenu(m_senderGid);
        }
        return;
    }
    emit onShowMsgContextMenu(m_msgInfo, kVoiceMenuType, nullptr, event->globalPos());
}
