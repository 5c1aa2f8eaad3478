// The chat window's header and side panel: titles, person card, announcement, members, banner, and
// the header's and panel's buttons.

#include "im_wnd.h"
#include "ui_im_wnd.h"

#include "ui/shared/avatar_loader.h"
#include "ui/shared/niuniuscreenshot.h"
#include "ui/chat/widgets/participant_list.h"
#include "ui/shared/remind_banner.h"
#include "sess_title_line_edit.h"
#include "ui/shared/view_text.h"

#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "client_utils/gui/widget_helpers.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QListWidgetItem>
#include <QTimer>

namespace {
constexpr int kRenameRight = 0x1;

QString Elided(const QWidget* w, const QString& text, int width)
{
    return w->fontMetrics().elidedText(text, Qt::ElideRight, width);
}
} // namespace

void CIMWnd::SetMainTitle(const QString& title)
{
    const bool editable = m_isOwner || (m_right & kRenameRight) != 0;
    CSessTitleLineEdit* line = ui->titleLabel;
    line->SetTitle(title);
    line->SetEditable(editable);
    line->setCursor(editable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    line->setToolTip(editable ? tr("Click to edit the chat session name") : QString());
}

void CIMWnd::SetTitleEditable(const QString& title, bool clickable)
{
    CSessTitleLineEdit* line = ui->titleLabel;
    line->SetTitle(title);
    line->SetEditable(false);
    line->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    line->setToolTip(QString());
}

void CIMWnd::SetSubTitle(const QString& text)
{
    ui->subTitleLabel->setStyleSheet(QString());
    ui->subTitleLabel->setTextFormat(Qt::PlainText);
    ui->subTitleLabel->setText(text);
}

void CIMWnd::SetSubTitleVisible(bool visible)
{
    ui->subTitleLabel->setVisible(visible);
}

void CIMWnd::SetInviteBtnVisible(bool visible)
{
    ui->inviteBtn->setVisible(visible);
}

void CIMWnd::SetShakeBtnVisible(bool visible)
{
    ui->shakeBtn->setVisible(visible);
}

void CIMWnd::SetGroupFilesBtnVisible(bool visible)
{
    ui->groupFilesBtn->setVisible(visible);
}

void CIMWnd::SetVoteBtnVisible(bool visible)
{
    ui->voteBtnTool->setVisible(visible);
}

void CIMWnd::SetVoteBtnEnabled(bool enabled)
{
    ui->voteBtnTool->setEnabled(enabled);
}

void CIMWnd::SetAppToolBtnVisible(bool visible)
{
    ui->appToolBtn->setVisible(visible);
}

void CIMWnd::SetSettingBtnVisible(bool visible)
{
    ui->settingBtn->setVisible(visible);
    ui->historyMsgBtn->setVisible(visible);
}

void CIMWnd::SetSidePage(int page)
{
    if (page < 0 || page >= ui->historyStackedWidget->count())
        return;
    ui->historyStackedWidget->setCurrentIndex(page);
    // The history page is wider than the cards.
    ui->historyStackedWidget->setFixedWidth(page == 2 ? 300 : 180);
}

void CIMWnd::ShowSidePanel(bool visible)
{
    ui->historyStackedWidget->setVisible(visible);
    ui->frame_2->setVisible(visible);
}

void CIMWnd::SetPersonInfo(const IMShowInfo& info)
{
    ui->userNameText->setText(Elided(ui->userNameText, info.title, 165));
    ui->userNameText->setToolTip(PlainToolTip(info.title));
    ui->userNameText->setProperty("account", info.peerAccount);
    SetPeerState(info.peerState);
    QLabel* sub = ui->subTitleLabel;
    sub->show();
    sub->setTextFormat(Qt::PlainText);
    if (info.peerDeleted && info.peerLeft) {
        sub->setStyleSheet(QStringLiteral(
            "background-color:#ededed;padding-left:4px;margin-right:292px;color: #7f7f7f;height:22px;border-radius:2px"));
        sub->setText(tr("Dimission"));
    } else if (info.peerOtherEnt) {
        // The enterprise name is the peer's data: escaped before it goes into markup.
        sub->setStyleSheet(QString());
        sub->setTextFormat(Qt::RichText);
        sub->setText(QStringLiteral("<html><head/><body><p><img style=\"vertical-align:middle;\" "
                                    "src=\":/main_wnd/20000b_059.png\"/> <span style=\"font-size:10pt;\">%1</span>"
                                    "</p></body></html>")
                         .arg(QLatin1Char(' ') + info.peerEntName.toHtmlEscaped()));
    } else {
        sub->setStyleSheet(QString());
        sub->setText(info.peerDeptText);
    }
    const std::tuple<QLineEdit*, const char*, QString> fields[] = {{ui->userTelText, "phone", info.peerPhone},
        {ui->userEmailText, "email", info.peerEmail}, {ui->userCelText, "mobile", info.peerMobile},
        {ui->positionText, "title", info.peerPositionText}};
    for (const auto& [field, key, value] : fields) {
        if (value.isEmpty()) {
            field->setStyleSheet(QStringLiteral("color:#7f7f7f"));
            field->setText(tr("Not Filled"));
        } else {
            field->setStyleSheet(QStringLiteral("color:black"));
            field->setText(Elided(field, value, 156));
        }
        DisplayUserInfoAttr attr;
        attr.id = QLatin1String(key);
        attr.value = value;
        field->setProperty("attr", QVariant::fromValue(attr));
    }
}

void CIMWnd::SetUserSign(const QString& text)
{
    QPlainTextEdit* sign = ui->worknoteTextEdit;
    sign->clear();
    sign->setReadOnly(true);
    sign->setStyleSheet(text.isEmpty() ? QStringLiteral("color:#7f7f7f") : QStringLiteral("color:black"));
    sign->appendPlainText(text.isEmpty() ? tr("Not Filled") : text);
    DisplayUserInfoAttr attr;
    attr.id = QStringLiteral("sign");
    attr.value = text;
    sign->setProperty("attr", QVariant::fromValue(attr));
}

void CIMWnd::SetPeerState(int state)
{
    ui->userStatusText->setText(ClientUtils::GetStateText(state));
    ClientUtils::SetStateButtonIcon(state, ui->statusBtn);
}

void CIMWnd::_wireCardMenu(QWidget* field)
{
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(field, &QWidget::customContextMenuRequested, this, [this, field](const QPoint& pos) {
        emit onUiShowUserInfoCustomMenu(field->mapToGlobal(pos), field->property("attr").value<DisplayUserInfoAttr>(),
            field, ui->userNameText->property("account").toString());
    });
}

void CIMWnd::SetAnnouncement(const QString& heading, const GroupAnnouncementInfo& info)
{
    ui->announcementTitle->setText(Elided(ui->announcementTitle, heading, 135));
    const bool hasText = !info.title.isEmpty() || !info.content.isEmpty();
    if (hasText) {
        m_banner->SetTipText(info.title + QLatin1Char(' ') + info.content);
        ui->noticeContentStackedWidget->setCurrentWidget(ui->noticeContentPage);
    } else {
        ui->noticeContentStackedWidget->setCurrentWidget(ui->defaultAnnoucePage);
    }
    QFont font = QApplication::font();
    font.setPixelSize(12);
    QTextEdit* content = ui->announcementContentEdit;
    content->setFont(font);
    content->setPlainText(QFontMetrics(font).elidedText(info.content, Qt::ElideRight, 870));
    content->setProperty("announcementInfo", QVariant::fromValue(info));
}

void CIMWnd::SetAnnounceEditable(bool editable)
{
    const bool allowed = editable && m_sessInfo.type != 10 && m_sessInfo.type != 11;
    ui->announceEditableBtn->setVisible(allowed);
    ui->announcementContentEdit->setProperty("isEditable", allowed);
}

void CIMWnd::ShowDefaultAnnouncePage(bool show)
{
    ui->noticeContentStackedWidget->setCurrentWidget(show ? ui->defaultAnnoucePage : ui->noticeContentPage);
}

void CIMWnd::SetRemindBannerVisible(const QString& sessId, bool visible)
{
    if (sessId != m_sessionId || !m_banner)
        return;
    m_banner->setVisible(visible);
    if (visible)
        m_banner->raise();
}

void CIMWnd::HideRemindBanner()
{
    if (m_banner)
        m_banner->hide();
}

void CIMWnd::RepaintRemindBanner()
{
    if (m_banner)
        m_banner->update();
}

void CIMWnd::SetMemberCount(int memberCount, int secondCount)
{
    ui->subTitleLabel->show();
    SetSubTitle(tr("%1 members").arg(memberCount));
    ui->memberNumLabel->setText(QStringLiteral("(%1/%2)").arg(secondCount).arg(memberCount));
}

void CIMWnd::SetMemberCountInfo(int enterpriseCount, int memberCount, int otherEnterpriseCount, int secondCount)
{
    QLabel* sub = ui->subTitleLabel;
    sub->show();
    sub->setStyleSheet(QString());
    sub->setTextFormat(Qt::RichText);
    const QString grey = tr("enterprise | total%1user,include%2RcaUsers").arg(memberCount).arg(otherEnterpriseCount);
    sub->setText(QStringLiteral("<font color = #0066CC >%1</font><font color = #7F7F7F>%2</font>")
                     .arg(enterpriseCount)
                     .arg(grey.toHtmlEscaped()));
    ui->memberNumLabel->setText(QStringLiteral("(%1/%2)").arg(secondCount).arg(memberCount));
}

void CIMWnd::ClearParticipantList()
{
    if (auto* model = ui->paritcipantListView->model())
        model->removeRows(0, model->rowCount());
}

void CIMWnd::_addParticipantRow(const ParticipantItemInfo& row, int index)
{
    CParticipantListView* list = ui->paritcipantListView;
    if (!list->model() || list->RowCount() < 0)
        return;
    if (index < 0)
        list->AddItem(row);
    else
        list->InsertItem(row, index);
}

void CIMWnd::AddParticipantItem(const QString& avatarPath, const QString& name, qint64 gid, int index, int role)
{
    _addParticipantRow(MemberParticipantRow(avatarPath, name, gid, role), index);
}

void CIMWnd::AddParticipantGroupItem(const QString& groupText, int count, bool highlighted, int index)
{
    _addParticipantRow(HeadingParticipantRow(groupText, count, highlighted), index);
}

void CIMWnd::ShowParticipantSearchPage(bool show)
{
    ui->participantStackWidget->setCurrentWidget(show ? ui->searchPage : ui->participantPage);
}

void CIMWnd::SetAppSessInfo(const IMShowInfo& info)
{
    ui->appSessTitle->setText(info.title);
    ui->appSessIntro->setPlainText(info.appText);
    ui->appSessAvatar->setPixmap(AvatarLoader::GetRoundPixmap(info.avatarPath, 100));
}

void CIMWnd::_onAvatarChanged(QString sessionId, int64_t gid)
{
    const bool mine = m_sessInfo.type == 0 ? ClientUtils::GetPeerGidFromSessId(sessionId, m_myGid) == gid
                                           : sessionId == m_sessInfo.sessionId;
    if (!mine)
        return;
    // Loading the round picture refreshes the loader's cache for the next paint.
    if (auto loader = AvatarLoader::GetInstance())
        AvatarLoader::GetRoundPixmap(loader->GetSessAvatarPath(m_sessInfo, 130), 130);
}

// ---- header, side panel and simple relays

void CIMWnd::_openShownAnnouncement()
{
    const auto info = ui->announcementContentEdit->property("announcementInfo").value<GroupAnnouncementInfo>();
    const bool isEdit = ui->announcementContentEdit->property("isEditable").toBool() && ui->inputTextEdit->isEnabled();
    if (!info.title.isEmpty() || !info.content.isEmpty())
        emit onShowGroupAnnouncementDetail(info, isEdit, false);
}

void CIMWnd::_onUiGroupFilesBtnClicked()
{
    emit onUIOpenGroupFilesWnd(m_sessionId);
}

void CIMWnd::_onUiCaptureBtnClicked()
{
    if (auto* shot = CNiuNiuScreenshotInstance::GetInstance())
        shot->Shot(ui->inputTextEdit);
}

void CIMWnd::_onHideWndScreenShotClicked()
{
    if (m_hideMainWnd)
        m_hideMainWnd();
    QTimer::singleShot(500, this, [this] {
        // A capture brings the window back as it ends (a running one too); one that cannot start
        // gives it back at once.
        auto* shot = CNiuNiuScreenshotInstance::GetInstance();
        if (shot && shot->IsCapturing())
            return;
        if ((!shot || !shot->Shot(ui->inputTextEdit)) && m_raiseMainWnd)
            m_raiseMainWnd();
    });
}

void CIMWnd::_onUiVoteBtnClicked()
{
    emit onUiVoteBtnClick(m_sessInfo.sessionId, sender() == ui->voteBtnTool ? 1 : 0);
}

void CIMWnd::_onCloseBtnClicked()
{
    emit onUICloseWnd(m_sessInfo.sessionId);
    close();
}

void CIMWnd::_onWindowCloseClicked()
{
    _onCloseBtnClicked();
}

void CIMWnd::_onShowSmall()
{
    showMinimized();
}

void CIMWnd::_onShowMaxRestore()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}



void CIMWnd::_onUiSearchTextChange(QString text)
{
    if (text.isEmpty())
        ui->participantStackWidget->setCurrentWidget(ui->participantPage);
    else
        emit onUISearchEditTextChange(m_sessionId);
}

void CIMWnd::_onUITreeNodeDbClick(QModelIndex index)
{
    if (!index.isValid())
        return;
    const auto info = index.data(kParticipantInfoRole).value<ParticipantItemInfo>();
    if (!info.isGroup)
        emit onParticipantListDbClicked(info.userId);
}

void CIMWnd::_onParticipantClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    const auto info = index.data(kParticipantInfoRole).value<ParticipantItemInfo>();
    if (!info.isGroup)
        emit onParticipantClicked(info.userId, QCursor::pos());
}


void CIMWnd::_onhighlightChecked(QListWidgetItem* item)
{
    if (item)
        item->setBackground(item->checkState() == Qt::Checked ? QColor(0xff, 0xff, 0xb2) : QColor(Qt::white));
}

void CIMWnd::_onAvatarMenuShow(int64_t gid)
{
    emit onAvatarMenuShow(m_sessionId, gid);
}

void CIMWnd::_onOutputScrollBar(int)
{
    if (m_atTip && m_atTip->isVisible())
        m_atTip->raise();
    emit onUIOutputRichEditScrollChanged(m_sessionId);
}


void CIMWnd::_onForwardOneMsg(CMsgInfo msg)
{
    emit onForwardMsgList(m_sessionId, CMsgInfoList{msg}, false);
}

void CIMWnd::_onSettingBtnClicked()
{
    emit onUIOpenSessionSettingWnd(m_sessionId);
}

void CIMWnd::_onHistoryMsgBtnClicked()
{
    emit onUIOpenHistoryMsgWnd(m_sessionId);
}


void CIMWnd::_onUiOpenRemoteDesktop()
{
    emit onUiOpenRemoteDesktop();
}
