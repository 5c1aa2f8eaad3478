#include "notify_popup_card.h"

#include "ui/shared/avatar_loader.h"

#include "client_utils/gui/rich_text_render.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

constexpr int kCardWidth = 300;
constexpr int kPictureSize = 20;
constexpr int kBroadcastType = 2;
constexpr int kSystemType = 3;

} // namespace

CNotifyPopupCard::CNotifyPopupCard(QWidget* parent, const RecentSessShowInfo& info, const CMsgInfo& msg)
    : QWidget(parent), m_showInfo(info), m_msgInfo(msg)
{
    setWindowFlags(windowFlags() | Qt::CoverWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setObjectName(QStringLiteral("CNotifyPopupCard"));
    resize(kCardWidth, 221);
    setFixedWidth(kCardWidth);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWindowTitle(tr("New message"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    grid->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setObjectName(QStringLiteral("verticalLayout"));

    auto* head = new QHBoxLayout();
    head->setObjectName(QStringLiteral("horizontalLayout"));
    head->setSpacing(5);
    m_picLabel = new QLabel(frame);
    m_picLabel->setObjectName(QStringLiteral("picLabel"));
    m_msgTypeLabel = new QLabel(frame);
    m_msgTypeLabel->setObjectName(QStringLiteral("msgTypeLabel"));
    m_msgTypeLabel->setContextMenuPolicy(Qt::NoContextMenu);
    m_closeBtn = new QPushButton(frame);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(32, 32);
    head->addWidget(m_picLabel);
    head->addWidget(m_msgTypeLabel);
    head->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    head->addWidget(m_closeBtn);
    column->addLayout(head);

    auto* titleRow = new QHBoxLayout();
    titleRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    titleRow->setContentsMargins(3, 0, 0, 0);
    m_msgTitleLabel = new QLabel(frame);
    m_msgTitleLabel->setObjectName(QStringLiteral("msgTitleLabel"));
    QFont bold = m_msgTitleLabel->font();
    bold.setBold(true);
    m_msgTitleLabel->setFont(bold);
    m_msgTitleLabel->setContextMenuPolicy(Qt::NoContextMenu);
    // Titles come from the server and other users.
    m_msgTitleLabel->setTextFormat(Qt::PlainText);
    titleRow->addWidget(m_msgTitleLabel);
    titleRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(titleRow);

    // Stands in for the chat window's read-only rich text area until it exists; links go to the owner.
    m_msgTextEdit = new QTextBrowser(frame);
    m_msgTextEdit->setObjectName(QStringLiteral("msgTextEdit"));
    m_msgTextEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_msgTextEdit->setFixedHeight(105);
    m_msgTextEdit->setContextMenuPolicy(Qt::NoContextMenu);
    m_msgTextEdit->setReadOnly(true);
    m_msgTextEdit->setOpenLinks(false);
    m_msgTextEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                           Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    column->addWidget(m_msgTextEdit);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_viewDetailsBtn = new QPushButton(tr("Show detail"), frame);
    m_viewDetailsBtn->setObjectName(QStringLiteral("viewDetailsBtn"));
    m_viewDetailsBtn->setCursor(Qt::PointingHandCursor);
    m_markAsReadBtn = new QPushButton(tr("Mark as read"), frame);
    m_markAsReadBtn->setObjectName(QStringLiteral("markAsReadBtn"));
    m_markAsReadBtn->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_viewDetailsBtn);
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_markAsReadBtn);
    column->addLayout(buttons);
    setStyleSheet(QStringLiteral(
        "#frame{border:1px solid #409fff;border-radius:1px;background:white;}QWidget{background:white;}"
        "#msgTypeLabel{font-size:12px;}#msgTextEdit{border:none;font-size:14px;}#msgTitleLabel{font-size:14px;}"
        "QPushButton#closeBtn{border-image:url(:/common_res/20000_006_1x.png) 0 0 60 60 no-repeat;background-position:top;}"
        "QPushButton#closeBtn:hover{border-image:url(:/common_res/20000_006_1x.png) 30 0 30 60 no-repeat;}"
        "QPushButton#closeBtn:pressed{border-image:url(:/common_res/20000_006_1x.png) 60 0 0 60 no-repeat;}"
        "QPushButton{color:#0066CC;background:transparent;border:none;}"
        "QPushButton:hover{color:#0050a0;text-decoration:underline;}QPushButton:pressed{color:#0a3561;}"));

    m_picLabel->setPixmap(AvatarLoader::GetRoundPixmap(info.avatarPath, kPictureSize));
    m_msgTitleLabel->setText(info.title);
    QTextCursor cursor = m_msgTextEdit->textCursor();
    ClientUtils::InsertMsgContentToCursor(cursor, m_msgInfo, false);
    m_msgTypeLabel->setText(info.sessType == kBroadcastType ? tr("broadcast msg")
                            : info.sessType == kSystemType  ? tr("system msg")
                                                            : tr("unknown msg"));

    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &QObject::deleteLater);
    m_closeTimer.start(info.int5 * 1000);
    connect(m_closeBtn, &QPushButton::clicked, this, &QObject::deleteLater);
    connect(m_viewDetailsBtn, &QPushButton::clicked, this, [this] {
        emit onViewDetails(m_showInfo.sessionId, static_cast<qint64>(m_showInfo.lastMsgId));
        _finish();
    });
    connect(m_markAsReadBtn, &QPushButton::clicked, this, [this] {
        emit onMarkAsRead(m_showInfo.sessionId, static_cast<qint64>(m_showInfo.lastMsgId));
        _finish();
    });
    m_msgTextEdit->viewport()->installEventFilter(this);
    connect(m_msgTextEdit, &QTextBrowser::anchorClicked, this, &CNotifyPopupCard::_onAnchorClicked);
}

bool CNotifyPopupCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_msgTextEdit->viewport() && event->type() == QEvent::MouseButtonRelease) {
        m_releasedAt = static_cast<QMouseEvent*>(event)->pos();
    }
    return QWidget::eventFilter(watched, event);
}

void CNotifyPopupCard::_onAnchorClicked(const QUrl& url)
{
    // A link card carries its kind, open mode and application on its format, as in the chat's
    // message view: it signs on with the user's identity; a plain link opens as it stands.
    QTextCursor cursor = m_msgTextEdit->cursorForPosition(m_releasedAt);
    for (int step = 0; step < 2; ++step) {
        const QTextCharFormat format = cursor.charFormat();
        if (format.isAnchor() && QUrl(format.anchorHref()) == url &&
            format.property(ClientUtils::kRichTextProperty1).toUInt() != 0) {
            emit onUIMsgLinkSingleSignOn(int(format.property(ClientUtils::kRichTextProperty2).toUInt()),
                                         url.toString(),
                                         int(format.property(ClientUtils::kRichTextLinkAppProperty).toUInt()));
            return;
        }
        cursor.movePosition(QTextCursor::NextCharacter);
    }
    emit onOpenLinkAction(url.toString());
}

void CNotifyPopupCard::_finish()
{
    m_closeTimer.stop();
    deleteLater();
}
