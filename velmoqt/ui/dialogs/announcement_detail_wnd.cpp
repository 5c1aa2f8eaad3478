#include "announcement_detail_wnd.h"
#include "named_widget.h"

#include "ui/shared/avatar_loader.h"
#include "ui/shared/small_widgets.h"

#include "custom_message_box.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/time_text.h"
#include "model/app_model.h"
#include "model/avatar_model.h"
#include "model/login_info.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

CAnnouncementDetailWnd::CAnnouncementDetailWnd(QWidget* parent) : CCustomDialog(parent)
{
    _buildForm();
    setIconVisible(false);
    setWndTitle(tr("Group announcement details"));
    setWindowTitle(tr("Group announcement details"));
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/announcementdetailwnd.qss"), clientWidget());

    connect(m_toEditBtn, &QPushButton::clicked, this, &CAnnouncementDetailWnd::_onToEditAnnouncement);
    connect(m_postBtn, &QPushButton::clicked, this, &CAnnouncementDetailWnd::_onPostBtnClicked);
    connect(m_editTitleLineEdit, &QLineEdit::textChanged, this, &CAnnouncementDetailWnd::_onAnnounceTitleChanged);
    connect(m_editContentEdit, &QTextEdit::textChanged, this, &CAnnouncementDetailWnd::_onAnnounceContentChanged);
    connect(m_cancelBtn, &QPushButton::clicked, this, &CAnnouncementDetailWnd::_onAnnounceCancel);
    connect(m_toDeleteBtn, &QPushButton::clicked, this, &CAnnouncementDetailWnd::_onAnnounceDelete);
    connect(m_checkedNumLabel, &CClickableLabel::onClicked, this,
            [this] { emit onCheckedNumLabelClicked(m_info.sessionId, m_info.gid); });
    connect(m_toCheckBtn, &QPushButton::clicked, this, [this] { emit onCheckBtnClicked(m_info.sessionId, _selfGid()); });
    connect(m_needCheckbox, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) {
            m_notifyAllCheckbox->setChecked(true);
        }
        m_notifyAllCheckbox->setEnabled(!checked);
        if (checked != m_info.isNeedCheck) {
            m_postBtn->setEnabled(true);
        }
    });
    if (const auto loader = AvatarLoader::GetInstance()) {
        connect(loader.get(), &AvatarLoader::onAvatarChanged, this, [this](const QString&, qint64 gid) {
            if (gid == m_info.gid) {
                _showAvatar();
            }
        });
    }
}

void CAnnouncementDetailWnd::_buildForm()
{
    QWidget* form = MakeNamed<QWidget>(clientWidget(), "CAnncouncementEditWnd");
    auto* host = new QVBoxLayout(clientWidget());
    host->setContentsMargins(0, 0, 0, 0);
    host->addWidget(form);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_needCheckWidget = MakeNamed<QWidget>(form, "needCheckWidget");
    m_needCheckWidget->setFixedHeight(32);
    m_needCheckWidget->setStyleSheet(QStringLiteral("#needCheckWidget{background:#CCE8FF;}"));
    m_needCheckWidget->setAttribute(Qt::WA_StyledBackground);
    auto* banner = new QHBoxLayout(m_needCheckWidget);
    banner->setContentsMargins(20, 0, 20, 0);
    auto* icon = MakeNamed<QLabel>(m_needCheckWidget, "label");
    // The picture is drawn larger than the banner's icon: shown whole, at the icon's size.
    icon->setFixedSize(20, 20);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(QStringLiteral(":/im_wnd/ic.png")));
    auto* bannerText = MakeNamed<QLabel>(m_needCheckWidget, "label_2");
    bannerText->setText(tr("The group announcement needs to confirm the receipt"));
    banner->addWidget(icon);
    banner->addWidget(bannerText, 1);
    m_needCheckWidget->hide();
    column->addWidget(m_needCheckWidget);

    m_contentStack = MakeNamed<QStackedWidget>(form, "contentStackwidget");
    m_viewPage = MakeNamed<QWidget>(m_contentStack, "viewPage");
    auto* view = new QVBoxLayout(m_viewPage);
    view->setContentsMargins(20, 16, 20, 8);
    auto* header = new QHBoxLayout();
    m_avatarLabel = MakeNamed<QLabel>(m_viewPage, "avatarLabel");
    m_avatarLabel->setFixedSize(40, 40);
    auto* who = new QVBoxLayout();
    who->setSpacing(0);
    m_announcePoster = MakeNamed<QLabel>(m_viewPage, "announcePoster");
    m_announcePoster->setFixedHeight(22);
    m_announcePoster->setTextFormat(Qt::PlainText);
    m_announceTime = MakeNamed<QLabel>(m_viewPage, "announceTime");
    m_announceTime->setFixedHeight(22);
    who->addWidget(m_announcePoster);
    who->addWidget(m_announceTime);
    header->addWidget(m_avatarLabel);
    header->addLayout(who, 1);
    view->addLayout(header);
    m_announceTitle = MakeNamed<QLabel>(m_viewPage, "announceTitle");
    m_announceTitle->setWordWrap(false);
    m_announceTitle->setTextFormat(Qt::PlainText);
    view->addWidget(m_announceTitle);
    m_contentEdit = MakeNamed<QTextEdit>(m_viewPage, "contentEdit");
    m_contentEdit->setReadOnly(true);
    m_contentEdit->setAcceptRichText(false);
    view->addWidget(m_contentEdit, 1);
    m_contentStack->addWidget(m_viewPage);

    m_editPage = MakeNamed<QWidget>(m_contentStack, "editPage");
    auto* edit = new QVBoxLayout(m_editPage);
    edit->setContentsMargins(20, 16, 20, 8);
    auto* titleLabel = MakeNamed<QLabel>(m_editPage, "editTitleLabel");
    titleLabel->setText(tr("Announcement subject:"));
    m_editTitleLineEdit = MakeNamed<QLineEdit>(m_editPage, "editTitleLineEdit");
    m_editTitleLineEdit->setPlaceholderText(tr("Input subject (Max. 50 words)"));
    m_editTitleLineEdit->setMaxLength(kTitleMax);
    m_editTitleLineEdit->setTextMargins(4, 0, 0, 0);
    m_editTitleLineEdit->setFixedHeight(30);
    auto* contentLabel = MakeNamed<QLabel>(m_editPage, "editContentLabel");
    contentLabel->setText(tr("Announcement content:"));
    m_editContentEdit = MakeNamed<QTextEdit>(m_editPage, "editContentEdit");
    m_editContentEdit->setPlaceholderText(tr("Input content (Max. 500 words)"));
    m_editContentEdit->setAcceptRichText(false);
    m_editContentEdit->setContentsMargins(11, 0, 0, 0);
    edit->addWidget(titleLabel);
    edit->addWidget(m_editTitleLineEdit);
    edit->addWidget(contentLabel);
    edit->addWidget(m_editContentEdit, 1);
    m_contentStack->addWidget(m_editPage);
    column->addWidget(m_contentStack, 1);

    m_editStack = MakeNamed<QStackedWidget>(form, "editStackWidget");
    m_editStack->setFixedHeight(70);
    m_viewSubPage = MakeNamed<QWidget>(m_editStack, "viewSubPage");
    auto* viewButtons = new QVBoxLayout(m_viewSubPage);
    viewButtons->setContentsMargins(20, 0, 20, 10);
    m_frame2 = MakeNamed<QFrame>(m_viewSubPage, "frame_2");
    m_frame2->setFixedHeight(1);
    m_frame2->setStyleSheet(QStringLiteral("#frame_2{background:#E3E3E3;border:none;}"));
    viewButtons->addWidget(m_frame2);
    auto* viewRow = new QHBoxLayout();
    m_checkedNumLabel = MakeNamed<CClickableLabel>(m_viewSubPage, "checkedNumLabel");
    m_checkedNumLabel->setStyleSheet(QStringLiteral("color:#0066CC;"));
    m_checkedNumLabel->setCursor(Qt::PointingHandCursor);
    SetCheckedNum(0);
    m_toEditBtn = MakeNamed<QPushButton>(m_viewSubPage, "toEditBtn");
    m_toEditBtn->setText(tr("Edit"));
    m_toEditBtn->setFixedSize(90, 28);
    m_toCheckBtn = MakeNamed<QPushButton>(m_viewSubPage, "toCheckBtn");
    m_toCheckBtn->setText(tr("Received"));
    m_toCheckBtn->setFixedHeight(28);
    m_toCheckBtn->setMinimumWidth(90);
    m_toCheckBtn->setMaximumWidth(500000);
    m_toDeleteBtn = MakeNamed<QPushButton>(m_viewSubPage, "toDeleteBtn");
    m_toDeleteBtn->setText(tr("Delete"));
    m_toDeleteBtn->setFixedSize(90, 28);
    viewRow->addWidget(m_checkedNumLabel);
    viewRow->addStretch(1);
    viewRow->addWidget(m_toCheckBtn);
    viewRow->addWidget(m_toDeleteBtn);
    viewRow->addWidget(m_toEditBtn);
    viewButtons->addLayout(viewRow);
    m_editStack->addWidget(m_viewSubPage);

    m_editSubPage = MakeNamed<QWidget>(m_editStack, "editSubPage");
    auto* editButtons = new QHBoxLayout(m_editSubPage);
    editButtons->setContentsMargins(20, 0, 20, 10);
    auto* boxes = new QVBoxLayout();
    m_notifyAllCheckbox = MakeNamed<QCheckBox>(m_editSubPage, "notifyAllCheckbox");
    m_notifyAllCheckbox->setText(tr("Notify all members"));
    m_needCheckbox = MakeNamed<QCheckBox>(m_editSubPage, "needCheckbox");
    m_needCheckbox->setText(tr("Needs confirmation from member"));
    m_needCheckbox->hide();
    boxes->addWidget(m_notifyAllCheckbox);
    boxes->addWidget(m_needCheckbox);
    m_postBtn = MakeNamed<QPushButton>(m_editSubPage, "postBtn");
    m_postBtn->setText(tr("Post"));
    m_postBtn->setFixedSize(90, 28);
    m_cancelBtn = MakeNamed<QPushButton>(m_editSubPage, "cancelBtn");
    m_cancelBtn->setText(tr("Cancel"));
    m_cancelBtn->setFixedSize(90, 28);
    editButtons->addLayout(boxes, 1);
    editButtons->addWidget(m_postBtn);
    editButtons->addWidget(m_cancelBtn);
    m_editStack->addWidget(m_editSubPage);
    column->addWidget(m_editStack);
    for (QPushButton* button : {m_toEditBtn, m_toCheckBtn, m_toDeleteBtn, m_postBtn, m_cancelBtn}) {
        button->setAutoDefault(false);
    }
}

qint64 CAnnouncementDetailWnd::_selfGid() const
{
    if (m_selfGid != 0) {
        return m_selfGid;
    }
    AppModel* app = AppModel::GetInstance();
    return app ? app->GetLoginInfo().gid : 0;
}

void CAnnouncementDetailWnd::SetAnnouncement(const GroupAnnouncementInfo& info)
{
    m_info = info;
    m_announcePoster->setText(info.senderStr);
    m_announceTime->setText(tr("Updated") + QLatin1Char(' ') +
                            QDateTime::fromMSecsSinceEpoch(info.time).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
    _showAvatar();
    // Texts from the server are shown as they are, never as markup.
    m_announceTitle->setText(info.title);
    m_contentEdit->setPlainText(info.content);
    m_toCheckBtn->setVisible(info.isNeedCheck && info.gid != _selfGid());
    m_checkedNumLabel->setVisible(info.isNeedCheck);
}

void CAnnouncementDetailWnd::_showAvatar()
{
    QString path;
    if (AppModel* app = AppModel::GetInstance()) {
        if (const auto avatars = app->GetAvatarModel()) {
            path = avatars->GetSingleAvatar(m_info.gid, true);
        }
    }
    m_avatarLabel->setPixmap(AvatarLoader::GetRoundPixmap(path, 40));
}

void CAnnouncementDetailWnd::SetEditBtnVisible(bool visible) { m_toEditBtn->setVisible(visible); }
void CAnnouncementDetailWnd::SetDeleteBtnVisible(bool visible) { m_toDeleteBtn->setVisible(visible); }
void CAnnouncementDetailWnd::SetNeedCheckBoxVisible(bool visible) { m_needCheckbox->setVisible(visible); }

void CAnnouncementDetailWnd::ShowViewPage()
{
    m_contentStack->setCurrentWidget(m_viewPage);
    m_editStack->setCurrentWidget(m_viewSubPage);
    m_frame2->setVisible(!m_toCheckBtn->isHidden() || !m_toEditBtn->isHidden() || !m_toDeleteBtn->isHidden());
}

void CAnnouncementDetailWnd::_onToEditAnnouncement()
{
    m_contentStack->setCurrentWidget(m_editPage);
    m_editStack->setCurrentWidget(m_editSubPage);
    m_needCheckbox->setChecked(m_info.isNeedCheck);
    m_editContentEdit->setPlainText(m_contentEdit->toPlainText());
    m_editTitleLineEdit->setText(m_announceTitle->text());
    m_postBtn->setEnabled(false);
    setWndTitle(tr("Edit announcement"));
    setWindowTitle(tr("Edit announcement"));
}

void CAnnouncementDetailWnd::_updatePostBtn(const QString& title)
{
    const QString content = m_editContentEdit->toPlainText();
    const bool unchanged =
        title == m_info.title && content == m_info.content && m_needCheckbox->isChecked() == m_info.isNeedCheck;
    if (unchanged) {
        m_postBtn->setEnabled(false);
        return;
    }
    // An emptied announcement deletes it, so posting an empty one is allowed.
    if (!content.isEmpty() || (title.isEmpty() && content.isEmpty())) {
        m_postBtn->setEnabled(true);
    } else {
        m_postBtn->setEnabled(false);
    }
}

void CAnnouncementDetailWnd::_onAnnounceTitleChanged(const QString& title) { _updatePostBtn(title); }

void CAnnouncementDetailWnd::_onAnnounceContentChanged()
{
    const QString before = m_editContentEdit->toPlainText();
    if (before.size() > kContentMax) {
        const QSignalBlocker block(m_editContentEdit);
        QTextCursor cursor = m_editContentEdit->textCursor();
        cursor.deletePreviousChar();
        m_editContentEdit->setTextCursor(cursor);
        if (m_editContentEdit->toPlainText().size() > kContentMax) {
            m_editContentEdit->setPlainText(before.left(kContentMax));
            m_editContentEdit->moveCursor(QTextCursor::End);
        }
    }
    _updatePostBtn(m_editTitleLineEdit->text());
}

void CAnnouncementDetailWnd::_onAnnounceCancel() { close(); }

void CAnnouncementDetailWnd::_onAnnounceDelete()
{
    m_editTitleLineEdit->clear();
    m_editContentEdit->clear();
    emit onAnncouncementChanged(m_info.sessionId, false, false, false);
}

QString CAnnouncementDetailWnd::ReissueQuestion(bool storedNeedCheck, bool needCheck)
{
    if (storedNeedCheck && needCheck) {
        return tr("The new announcement will overwrite the original announcement, and the person who has already "
                  "signed for the receipt needs to sign again.");
    }
    if (storedNeedCheck) {
        return tr("The new announcement does not need to be confirmed by all employees.");
    }
    if (needCheck) {
        return tr("The new announcement needs to be confirmed by all employees.");
    }
    return QString();
}

void CAnnouncementDetailWnd::_onPostBtnClicked()
{
    const bool notifyAll = m_notifyAllCheckbox->isChecked();
    const QString title = m_editTitleLineEdit->text();
    const QString content = m_editContentEdit->toPlainText();
    const bool reissue =
        !m_info.title.isEmpty() && !m_info.content.isEmpty() && !title.isEmpty() && !content.isEmpty();
    bool lastAsk = false;
    if (reissue) {
        const QString question = ReissueQuestion(m_info.isNeedCheck, m_needCheckbox->isChecked());
        if (question.isEmpty()) {
            lastAsk = true;
        } else {
            const QPointer<CAnnouncementDetailWnd> self(this);
            const auto answer = CCustomMessageBox::showQuestion(this, tr("Are you sure to reissue the announcement?"),
                                                                question, QMessageBox::Yes | QMessageBox::No,
                                                                QMessageBox::Yes);
            if (!self || answer != QMessageBox::Yes) {
                return;
            }
        }
    }
    const bool needCheck = !m_needCheckbox->isHidden() && m_needCheckbox->isChecked();
    emit onAnncouncementChanged(m_info.sessionId, notifyAll, needCheck, lastAsk);
}

GroupAnnouncementInfo CAnnouncementDetailWnd::GetEditedAnnouncement() const
{
    GroupAnnouncementInfo edited;
    edited.sessionId = m_info.sessionId;
    edited.gid = _selfGid();
    edited.time = ClientUtils::GetCurrentMSecsSinceEpoch();
    edited.title = m_editTitleLineEdit->text();
    edited.content = m_editContentEdit->toPlainText();
    return edited;
}

void CAnnouncementDetailWnd::SetCheckedNum(int count)
{
    m_checkedNumLabel->setText(QStringLiteral("%1 ").arg(count) + tr("Checked"));
}

void CAnnouncementDetailWnd::SetCheckState(bool checked)
{
    if (checked) {
        // A disabled button hands the keys to the next one, Delete: Enter must not delete.
        const bool hadFocus = m_toCheckBtn->hasFocus();
        m_toCheckBtn->setText(tr("You have checked"));
        m_toCheckBtn->setEnabled(false);
        m_needCheckWidget->hide();
        if (hadFocus) {
            m_contentEdit->setFocus(Qt::OtherFocusReason);
        }
    } else {
        m_toCheckBtn->setText(tr("Confirm receipt"));
        m_toCheckBtn->setEnabled(true);
        m_needCheckWidget->setVisible(m_info.gid != _selfGid());
    }
}

void CAnnouncementDetailWnd::closeEvent(QCloseEvent* event)
{
    emit onAnncouncementDetailWndClose(m_info.sessionId);
    CCustomDialog::closeEvent(event);
}
