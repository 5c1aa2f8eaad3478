// The main window's self panel and menus, contact pages and embedded application pages.

#include "main_wnd.h"

#include "ui/shared/avatar_loader.h"
#include "browser.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "crashdump/thread_start.h"
#include "data/session_info.h"
#include "ui/contacts/favorite_sessions_list_view.h"
#include "main_dialog.h"
#include "main_wnd_form.h"
#include "model/session_header_info.h"
#include "model/session_model_admin_rules.h"
#include "ui/contacts/org_item_data.h"
#include "platform/app_paths.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"
#include "ui/shared/popup_menu.h"
#include "ui/shared/small_widgets.h"
#include "ui/shared/styled_buttons.h"
#include "tab_buttons.h"
#include "ui/shared/tip_wnd.h"
#include "ui/shared/view_text.h"
#include "win_titlebar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>


namespace {

// 256 * 1024 * 1024 bytes, the limit given to the disk cache of both the document and the
// workbench profile.
constexpr qint64 kBrowserCacheBytes = 268435456;
const char* const kStateIconOnline = ":/common_res/status/hd/10000_035.png";
const char* const kStateIconLeave = ":/common_res/status/hd/10000_021.png";
const char* const kStateIconOther = ":/common_res/status/hd/10000_036.png";
const char* const kDetailLabelSheet = "QLabel { font-size: 13px; color: #717b8b;} QToolTip {background:white;} ";
// Pixels, measured in the 13-pixel detail font; a longer value is cut with an ellipsis and stays
// whole in its tooltip.
constexpr int kDetailElideWidth = 410;
constexpr int kDetailLabelMinWidth = 65;

// State 1 gives the online icon and 7 the leave icon; any other number, 0 for offline included,
// falls through to the third.
QString StateIcon(int state)
{
    return QString::fromLatin1(state == 1 ? kStateIconOnline : state == 7 ? kStateIconLeave : kStateIconOther);
}

// Changes a copy of the application font, so the size reaches only the caller.
QFont AppFont(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

// A departments line keeps its label only as the first after a built-in or custom line; the flag is
// the process's, as the detail rows were always built.
bool g_deptLabelNext = true;

} // namespace

// --- self panel and menus

void CMainWnd::_buildStateMenu()
{
    // _onLoginStatusChanged tells these actions apart by their text, so they must be built from
    // the same three members it compares with.
    m_stateMenu = new CMenu(this);
    m_stateMenu->addAction(QIcon(QStringLiteral(":/common_res/status/hd/10000_020.png")), m_onlineText);
    m_stateMenu->addAction(QIcon(QStringLiteral(":/common_res/status/hd/10000_021.png")), m_leaveText);
    m_stateMenu->addAction(QIcon(QStringLiteral(":/common_res/status/hd/10000_022.png")), m_offlineText);
    // setMenu does not take ownership of the menu; the window frees it as its parent.
    m_stateBtn->setMenu(m_stateMenu);
}

void CMainWnd::_buildSettingsMenu()
{
    m_settingsMenu = new CMenu(this);
    const auto add = [this](const QString& text) {
        QAction* action = m_settingsMenu->addAction(text);
        action->setShortcut(QKeySequence());
        return action;
    };
    connect(add(tr("SMS Records")), &QAction::triggered, this, &CMainWnd::onUIOpenSMSRecordsBtnClick);
    m_settingsMenu->addSeparator();
    connect(add(tr("Settings")), &QAction::triggered, this, &CMainWnd::onUISettingBtnClick);
    m_settingsMenu->addSeparator();
    QAction* about = add(tr("About Velmo"));
    // The action is its own context object, so the connection goes when the action does; the
    // lambda only forwards to the window's signal.
    connect(about, &QAction::triggered, about, [this] { emit onUiShowAboutWnd(); });
    QAction* feedback = add(tr("feedback"));
    connect(feedback, &QAction::triggered, feedback, [this] {
        // Read at each click, not when the menu is built. An unset or empty variable gives an
        // empty address, which ends in the first toast; the second is for an address that could
        // not be opened.
        const QUrl page(qEnvironmentVariable("VELMO_FEEDBACK_URL"));
        if (page.isEmpty()) {
            ShowToast(this, tr("No feedback page is set up for this client"), QStringLiteral(":/common_res/10000_001.png"));
        } else if (!ClientUtils::OpenDesktopServicesUrl(page)) {
            ShowToast(this, tr("The feedback page could not be opened: no web browser took it"),
                      QStringLiteral(":/common_res/10000_001.png"));
        }
    });
    QAction* switchAccount = add(tr("Switch Account"));
    connect(switchAccount, &QAction::triggered, switchAccount, [this] { emit onUISwitchAccount(); });
    // The hook is optional; without it the entry does nothing.
    connect(add(tr("Sign out")), &QAction::triggered, this, [this] {
        if (m_hooks.signOut) {
            m_hooks.signOut();
        }
    });
}

void CMainWnd::_onLoginStatusChanged(QAction* action)
{
    // -1 stands for "no match" because 0 is a real state, offline. An action with any other text
    // returns below without touching the icon or emitting.
    int state = -1;
    if (action->text() == m_onlineText) {
        state = 1;
    } else if (action->text() == m_leaveText) {
        state = 7;
    } else if (action->text() == m_offlineText) {
        state = 0;
    }
    if (state < 0) {
        return;
    }
    m_stateBtn->setIcon(QIcon(StateIcon(state)));
    emit onUIStateChanged(state);
}

// Changes the icon only. Unlike a choice from the menu it emits nothing, so a state set from
// outside does not come back as a user's change.
void CMainWnd::SetMyState(int state)
{
    m_stateBtn->setIcon(QIcon(StateIcon(state)));
}

void CMainWnd::SetSignature(const QString& text)
{
    // The edit is given the full signature apart from the text it displays, which is cut to the
    // width it has at this moment. Reading text() back would therefore yield the shortened form;
    // the tooltip shows the whole.
    m_signEdit->SetSign(text);
    m_signEdit->setText(QFontMetrics(m_signEdit->font()).elidedText(text, Qt::ElideRight, m_signEdit->width()));
    m_signEdit->setToolTip(PlainToolTip(text));
}

void CMainWnd::SetSmsRecordsVisible(bool visible)
{
    m_smsVisible = visible;
    // The entry is looked up by its translated text, so this relies on the menu having been built
    // in the language now in effect. If nothing matches, only m_smsVisible changes.
    const QString sms = tr("SMS Records");
    for (QAction* action : m_settingsMenu->actions()) {
        if (action->text().contains(sms)) {
            action->setVisible(visible);
            break;
        }
    }
}

void CMainWnd::SetSysMsgUnreadCount(int count)
{
    ui->unreadLabel->setText(tr("%1 unread messages").arg(count, 0, 10));
    // Kept as a number for GetSysMsgUnreadCount, which would otherwise have to parse a translated
    // sentence: a count of 12 shows "12 unread messages" and reads back as 12.
    ui->unreadLabel->setProperty("unreadcount", count);
    ui->markAllRead->setEnabled(count > 0);
}

int CMainWnd::GetSysMsgUnreadCount() const
{
    // Before the first SetSysMsgUnreadCount the property is missing and toInt gives 0.
    return ui->unreadLabel->property("unreadcount").toInt();
}

void CMainWnd::ShowSysMsgPage()
{
    // Both stacks have to be switched: the outer one to defaultWnd, the inner one to the page.
    // There is no check of the contact tab here, unlike in the contact pages below.
    ui->contentWidget->setCurrentWidget(ui->defaultWnd);
    ui->defaultStacked->setCurrentWidget(ui->systemMessagePage);
}

void CMainWnd::SetSysMsgPageTitle(const QString& sessId, const QString& title)
{
    // A label guesses the format by default, so a title containing tags would be rendered as
    // markup; plain text shows it literally.
    ui->sysSessionTitle->setTextFormat(Qt::PlainText);
    ui->sysSessionTitle->setText(title);
    // The button carries the session it applies to, so title and id have to change together.
    ui->markAllRead->setProperty("markAllReadBtnSessId", sessId);
}

void CMainWnd::RefreshSelfAvatar()
{
    const std::shared_ptr<AvatarLoader> loader = AvatarLoader::GetInstance();
    // The connection is made once, on the first call; without the flag each refresh would add
    // another and set the pixmap once more per answer. It comes before the request, so even an
    // answer emitted straight away is received.
    if (!m_avatarConnected) {
        m_avatarConnected = true;
        connect(loader.get(), &AvatarLoader::onGetUserAvatarPathDone, this, [this](qint64 gid, const QString& path) {
            // The loader is shared and its signal can report any user, so a path is used only when
            // its gid is the client's own.
            if (m_hooks.ownGid && gid == m_hooks.ownGid()) {
                ui->imageLabel->setPixmap(AvatarLoader::GetRoundPixmap(path, 45));
            }
        });
    }
    // With no ownGid hook the request goes out for gid 0, and the slot above ignores whatever
    // comes back.
    loader->GetUserAvatarPath(m_hooks.ownGid ? m_hooks.ownGid() : 0, 45);
}

void CMainWnd::OnAvatarChanged(const QString& /*sessionId*/, qint64 gid)
{
    // Other people's avatar changes are dropped; only the client's own picture is shown in this
    // panel.
    if (m_hooks.ownGid && gid == m_hooks.ownGid()) {
        RefreshSelfAvatar();
    }
}

// --- contact pages

void CMainWnd::ShowUserInfoPage()
{
    // Acts only while the contact tab is checked. Otherwise details that arrive after the user has
    // moved to another tab would switch the content beneath it.
    if (ui->contactBtn->isChecked()) {
        ui->defaultStacked->setCurrentWidget(ui->listClickedInfoPage);
        ui->contentWidget->setCurrentWidget(ui->defaultWnd);
    }
}

void CMainWnd::ShowSessInfoPage()
{
    if (ui->contactBtn->isChecked()) {
        ui->defaultStacked->setCurrentWidget(ui->sessInfoPage);
        ui->contentWidget->setCurrentWidget(ui->defaultWnd);
    }
}

void CMainWnd::ShowDeptInfoPage()
{
    if (ui->contactBtn->isChecked()) {
        ui->defaultStacked->setCurrentWidget(ui->deptInfoPage);
        ui->contentWidget->setCurrentWidget(ui->defaultWnd);
    }
}

void CMainWnd::_setFavBtnState(bool on, QAbstractButton* button)
{
    // A null button means the user page's favBtn; the session page passes its own sessFavBtn.
    QAbstractButton* target = button ? button : ui->favBtn;
    // This property is the state itself: the click handlers read it to decide between adding and
    // removing. Icon and tooltip only mirror it, so change them through this method and not one by
    // one.
    target->setProperty("ischecked", static_cast<uint>(on ? 1 : 0));
    target->setToolTip(on ? tr("Added Common Uses") : tr("Add to Common"));
    target->setIconSize(QSize(16, 16));
    target->setIcon(QIcon(on ? QStringLiteral(":/orguserinfotip/18000_010.png")
                             : QStringLiteral(":/orguserinfotip/18000_008.png")));
    target->setStyleSheet(QStringLiteral("QToolTip{background:white;color:#000000;}"));
}

void CMainWnd::_setOnlineBtnState(bool on)
{
    // Same rule as for the favourite button: _onOnlineBtnClicked decides from this property, not
    // from the icon.
    ui->onlineBtn->setProperty("ischecked", static_cast<uint>(on ? 1 : 0));
    ui->onlineBtn->setToolTip(on ? tr("Has been set as online reminder") : tr("Set as online reminder"));
    ui->onlineBtn->setIconSize(QSize(16, 16));
    ui->onlineBtn->setIcon(QIcon(on ? QStringLiteral(":/orguserinfotip/18000_011.png")
                                    : QStringLiteral(":/orguserinfotip/18000_009.png")));
    ui->onlineBtn->setStyleSheet(QStringLiteral("QToolTip{background:white;color:#000000;}"));
}

void CMainWnd::SetUserBasicInfo(const IMShowInfo& info)
{
    // Used only to measure the name, not set on the edit, so it has to agree with the font the
    // edit is drawn in. A name 80 pixels wide gives a field of 85.
    const QFont font = AppFont(16);
    // Plain text: a line edit never interprets markup.
    ui->nameLineEdit->setText(info.title);
    ui->nameLineEdit->setFixedWidth(QFontMetrics(font).horizontalAdvance(info.title) + 5);
    ShowGenderSign(ui->genderIcon, info.int1);
    // SetUserDetail copies this text for its context menus, so the account must be set before the
    // detail rows are built.
    ui->accountLineEdit->setText(info.peerAccount);
    ui->accountLineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    // Both marks start off for the new user. UpdateFavUserState and UpdateOnlineNotifyState have
    // to come after this call, or their result is wiped.
    _setFavBtnState(false);
    _setOnlineBtnState(false);
}

void CMainWnd::SetUserHeadImg(const QString& path)
{
    ui->headImgLabel->setPixmap(AvatarLoader::GetRoundPixmap(path, 60));
}

void CMainWnd::SetUserState(int state)
{
    ui->statusText->setText(ClientUtils::GetStateText(state));
    ClientUtils::SetStateButtonIcon(state, ui->statusIcon);
}

void CMainWnd::SetUserSendBtn(qint64 gid, bool fileTransfer)
{
    // The gid of the user on display. The send, favourite and online handlers read it, and so does
    // UpdateFavUserState, which therefore needs this call first.
    ui->sendBtn->setProperty("sendBtnGid", gid);
    if (fileTransfer) {
        ui->sendBtn->setText(tr("File transfer"));
        // A file transfer entry can be neither a favourite nor watched for coming online, so both
        // buttons go and the return skips the enterprise test.
        ui->favBtn->hide();
        ui->onlineBtn->hide();
        return;
    }
    ui->sendBtn->setText(tr("Send messages"));
    const bool otherEnterprise = ClientUtils::IsConnectedEnterpriseGid(gid);
    // Sets visibility both ways, so the buttons return when an ordinary user follows a file
    // transfer entry or someone from a connected enterprise.
    ui->favBtn->setVisible(!otherEnterprise);
    ui->onlineBtn->setVisible(!otherEnterprise);
}

void CMainWnd::UpdateFavUserState(const std::set<qint64>& favourites)
{
    // Only ever switches the mark on. A user missing from the set keeps the present state, which
    // is off after SetUserBasicInfo.
    if (favourites.count(ui->sendBtn->property("sendBtnGid").toLongLong()) != 0) {
        _setFavBtnState(true);
    }
}

void CMainWnd::UpdateOnlineNotifyState(bool on)
{
    // Takes no gid: the answer is applied to whichever user is on display, so the caller must make
    // sure it belongs to that one.
    _setOnlineBtnState(on);
}

void CMainWnd::SetUserDetail(const QString& signature, const std::vector<DisplayUserInfoAttr>& lines)
{
    // The whole card is rebuilt for each user. Deleting the old container removes its rows,
    // layouts and menu connections with it; on the first call the pointer is null and delete does
    // nothing.
    delete m_userDetail;
    m_userDetail = new QWidget(this);
    m_userDetail->setStyleSheet(QStringLiteral("QWidget{border:none;}"));
    auto* column = new QVBoxLayout(m_userDetail);
    column->setSpacing(0);

    const QFont font = AppFont(13);
    const QString account = ui->accountLineEdit->text();
    // Attribute and account are captured by value because a menu may be asked for long after this
    // method has returned and its arguments are gone. The raw edit pointer is fine, as the edit is
    // the sender and exists whenever the lambda runs. The point arrives in the edit's own
    // coordinates and is mapped to the screen.
    const auto contextMenu = [this, account](QWidget* edit, const DisplayUserInfoAttr& attr) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this, [this, edit, attr, account](const QPoint& p) {
            emit onUiShowUserInfoCustomMenu(edit->mapToGlobal(p), attr, edit, account);
        });
    };

    auto* signRow = new QHBoxLayout();
    signRow->setSpacing(0);
    auto* signLabel = new QLabel(tr("Signature:"), m_userDetail);
    signLabel->setTextFormat(Qt::PlainText);
    // Collects the name labels of all rows, so that FitLabelColumn can give them one width at the
    // end.
    std::vector<QLabel*> labels{signLabel};
    signLabel->setStyleSheet(QString::fromLatin1(kDetailLabelSheet));
    signLabel->setContentsMargins(0, 5, 0, 0);
    signRow->addWidget(signLabel, 0, Qt::AlignTop);
    auto* signEdit = new QPlainTextEdit(m_userDetail);
    signEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    signEdit->setMinimumWidth(380);
    signEdit->setReadOnly(true);
    signEdit->setFont(font);
    const bool emptySign = signature.isEmpty();
    // The placeholder is only displayed; the attribute passed to the context menu below keeps the
    // real, empty signature.
    signEdit->setPlainText(emptySign ? QCoreApplication::translate("QScrollArea", "- Not Filled -") : signature);
    signEdit->setStyleSheet(emptySign ? QStringLiteral("color:#717b8b; border:none;padding-top:2px;")
                                      : QStringLiteral("color:#000000; border:none;padding-top:2px;"));
    // Estimates the wrapped height by dividing the one-line width by the edit's width, rounding
    // up. With an edit of 380 and a text of 900 pixels, (900 + 379) / 380 is 3 lines, so the
    // height is 20 * 3 + 12 = 72. The first qMax prevents a division by zero, the second keeps one
    // line for a text of no width.
    const int editWidth = qMax(1, signEdit->width());
    const int textWidth = QFontMetrics(font).boundingRect(signEdit->toPlainText()).width();
    const int lineCount = qMax(1, (textWidth + editWidth - 1) / editWidth);
    signEdit->setFixedHeight(20 * lineCount + 12);
    DisplayUserInfoAttr signAttr;
    // A fixed, untranslated label, so whoever receives the menu signal can recognise the signature
    // in any language.
    signAttr.label = QStringLiteral("sign");
    signAttr.value = signature;
    contextMenu(signEdit, signAttr);
    signRow->addWidget(signEdit, 1);
    column->addLayout(signRow, 32);

    // True until the rule is drawn: one line at most, ahead of the first row of kind 2 or 3.
    bool separator = true;
    for (const DisplayUserInfoAttr& attr : lines) {
        const int type = attr.kind;
        if (separator && (type == 2 || type == 3)) {
            column->addSpacing(5);
            auto* lineRow = new QHBoxLayout();
            lineRow->addSpacing(15);
            auto* frame = new QFrame(m_userDetail);
            frame->setFrameShape(QFrame::HLine);
            frame->setFrameShadow(QFrame::Sunken);
            frame->setStyleSheet(QStringLiteral("QFrame {background-color: #e8e8e8; border:none; max-height:1px;}"));
            lineRow->addWidget(frame);
            column->addLayout(lineRow);
            separator = false;
        }
        // Which rows keep their label depends on kind and order. Kinds 0 and 1 keep theirs and
        // re-arm the department label; kind 2 uses it once; kind 3 has none. So the filled kinds
        // 0, 2, 2, 3 show label, label, blank, blank.
        QString label = attr.label;
        if (type == 3) {
            label.clear();
            // Empty rows of kinds 2 and 3 are left out, while an empty row of another kind stays
            // and shows the "- Not Filled -" text.
            if (attr.value.isEmpty()) {
                continue;
            }
        } else if (type == 2) {
            if (g_deptLabelNext) {
                g_deptLabelNext = false;
            } else {
                label.clear();
            }
            if (attr.value.isEmpty()) {
                continue;
            }
        } else if (type == 0 || type == 1) {
            g_deptLabelNext = true;
        }
        auto* row = new QHBoxLayout();
        row->setSpacing(0);
        auto* name = new QLabel(label, m_userDetail);
        // Labels come from the data, so they are shown literally and never as markup.
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QString::fromLatin1(kDetailLabelSheet));
        name->setToolTip(PlainToolTip(label));
        // A blank label is added too: it still takes the common width, which keeps its value in
        // line with those above.
        labels.push_back(name);
        row->addWidget(name, 0, Qt::AlignLeft);
        auto* value = new QLineEdit(m_userDetail);
        value->setFont(font);
        value->setReadOnly(true);
        // Black is for a filled value; the placeholder and each row of kind 3 are grey.
        const bool dark = !attr.value.isEmpty() && type != 3;
        value->setStyleSheet(dark ? QStringLiteral("QLineEdit { font-size: 13px;border:none; color:#000000;padding-top:-3px;} "
                                                   "QToolTip {background:white;}")
                                  : QStringLiteral("QLineEdit { font-size: 13px;border:none; color:#717b8b;padding-top:-3px;} "
                                                   "QToolTip {background:white;}"));
        value->setText(attr.value.isEmpty()
                           ? tr("- Not Filled -")
                           : QFontMetrics(font).elidedText(attr.value, Qt::ElideRight, kDetailElideWidth));
        // Carries the full value, as the text above may have been cut at 410 pixels.
        value->setToolTip(PlainToolTip(attr.value));
        contextMenu(value, attr);
        row->addWidget(value);
        // The column's own spacing is 0, so this is the gap between entries. A row of kind 3 gets
        // none and sits directly under the row it follows.
        if (type != 3) {
            column->addSpacing(15);
        }
        column->addLayout(row);
    }
    // The card's rule: one label column as wide as the widest label ("Department:" in English).
    FitLabelColumn(labels, kDetailLabelMinWidth);
    column->setContentsMargins(0, 0, 0, 0);
    // Takes up the spare height, so a few rows stay at the top instead of spreading over the page.
    column->addStretch();
    // Comes last, since a scroll area expects its widget's layout to be in place already. It also
    // becomes the owner, replacing the window as parent.
    ui->orgUserInfoWIdget_2->setWidget(m_userDetail);
}

void CMainWnd::SetSessInfo(const QString& sessId, const CSessionInfo& session)
{
    // Sending, the favourite button and UpdateFavSessState all take the session from this
    // property.
    ui->sessInfoTabSendBtn->setProperty("sessId", sessId);
    ui->sessTipTitle->setText(session.title);
    ui->sessNumberLabel->setText(tr("%1 members").arg(session.members.size()));
    // Starts as "not a favourite", so UpdateFavSessState has to be called after this method.
    _setFavBtnState(false, ui->sessFavBtn);
}

void CMainWnd::UpdateFavSessState(const QStringList& favourites)
{
    // Like its user counterpart, this can only switch the mark on; a session missing from the list
    // leaves the button as it is.
    if (favourites.contains(ui->sessInfoTabSendBtn->property("sessId").toString())) {
        _setFavBtnState(true, ui->sessFavBtn);
    }
}

void CMainWnd::SetSessHeadImg(const QString& path)
{
    ui->sessHeadImg->setPixmap(AvatarLoader::GetRoundPixmap(path, 60));
}

void CMainWnd::SetSessAnnouncement(const GroupAnnouncementInfo& info)
{
    ui->announcementTitleEdit->setText(info.title);
    ui->announcementContentEdit->setPlainText(info.content);
}

void CMainWnd::SetDeptName(const QString& name)
{
    ui->deptLabel->setTextFormat(Qt::PlainText);
    ui->deptLabel->setText(name);
}

void CMainWnd::SetDeptUserCount(int count)
{
    // A negative count clears the label, while 0 is a real count and is shown. 12 becomes "-
    // 12person -".
    ui->deptUserNumLabel->setText(count < 0 ? QString() : tr("- %1person -").arg(count));
}

void CMainWnd::_onOrgUserInfoSendMsg()
{
    // If no user has been set yet the property is missing and the signal carries gid 0.
    emit onSendMsgBtnClicked(ui->sendBtn->property("sendBtnGid").toLongLong());
}

void CMainWnd::_onFavBtnClicked()
{
    // The gid is read at the click, so the request is for the user then on display. The button
    // flips before the signal goes out, without waiting for an answer, and a slot called directly
    // already sees the new state. Every click has its own request id.
    const qint64 gid = ui->sendBtn->property("sendBtnGid").toLongLong();
    const QString reqId = ClientUtils::CreateUuid();
    if (ui->favBtn->property("ischecked").toUInt() != 0) {
        _setFavBtnState(false);
        emit onRemFavoriteUser(reqId, gid);
    } else {
        _setFavBtnState(true);
        emit onAddFavoriteUser(reqId, gid);
    }
}

void CMainWnd::_onOnlineBtnClicked()
{
    const qint64 gid = ui->sendBtn->property("sendBtnGid").toLongLong();
    const QString reqId = ClientUtils::CreateUuid();
    // The stored state picks the request: a non-zero "ischecked" asks for removal, 0 or a property
    // never set asks for adding.
    if (ui->onlineBtn->property("ischecked").toUInt() != 0) {
        _setOnlineBtnState(false);
        emit onRemOnlineNotifyUser(reqId, gid);
    } else {
        _setOnlineBtnState(true);
        emit onAddOnlineNotifyUser(reqId, gid);
    }
}

void CMainWnd::_onSessFavBtnClicked()
{
    // Follows the same pattern as the user's favourite button, but the key is the session id kept
    // on the send button.
    const QString sessId = ui->sessInfoTabSendBtn->property("sessId").toString();
    const QString reqId = ClientUtils::CreateUuid();
    if (ui->sessFavBtn->property("ischecked").toUInt() != 0) {
        _setFavBtnState(false, ui->sessFavBtn);
        emit onRemFavoriteSess(reqId, sessId);
    } else {
        _setFavBtnState(true, ui->sessFavBtn);
        emit onAddFavoriteSess(reqId, sessId);
    }
}

void CMainWnd::_onSessTipInfoSendBtnClicked()
{
    emit onSendMsgAction(ui->sessInfoTabSendBtn->property("sessId").toString());
}

void CMainWnd::_onShowGroupSessContextMenu(QPoint pos)
{
    CFavoriteSessionsListView* list = m_dialog->ui->groundListView;
    // The position is in the list's coordinates: indexAt takes it as it is, and the menu needs it
    // mapped to the screen. A click beside the rows gives an invalid index and no menu.
    const QModelIndex index = list->indexAt(pos);
    if (!index.isValid()) {
        ZLOG_INFO << "CMainWnd::_onShowGroupSessContextMenu: group sess index is invalid";
        return;
    }
    // Copied before the menu opens. exec runs its own event loop, in which the model may change
    // and leave the index stale.
    const CSessItemData item = index.data(Qt::UserRole + 1).value<CSessItemData>();
    QPointer<CMainWnd> self(this);
    CMenu menu(this);
    QAction* send = menu.addAction(tr("Send messages"));
    // Null when the menu is dismissed; that never equals the action, so nothing is sent.
    QAction* chosen = menu.exec(list->mapToGlobal(pos));
    if (self && chosen == send) {
        emit onSendMsgAction(item.sessId);
    }
}

// --- embedded application pages

std::optional<CMainWnd::PanelDocSwitch> CMainWnd::ParsePanelApps(const QString& json)
{
    // Text that is not JSON, or not an array, yields an empty array and so nullopt. Callers can
    // thus tell "no entry" from "both off". For an entry of sysDocAssistant with value 1 and onoff
    // 0 the result is enabled but not shown.
    const QJsonArray apps = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue& value : apps) {
        const QJsonObject app = value.toObject();
        if (app.value(QStringLiteral("appId")).toString() != QStringLiteral("sysDocAssistant")) {
            continue;
        }
        PanelDocSwitch docSwitch;
        // Only the number 1 counts as on; a missing key or a string such as "1" falls back to 0.
        docSwitch.enabled = app.value(QStringLiteral("value")).toInt(0) == 1;
        docSwitch.shown = app.value(QStringLiteral("onoff")).toInt(0) == 1;
        return docSwitch;
    }
    return std::nullopt;
}

void CMainWnd::_applyPanelDocSwitch(const PanelDocSwitch& docSwitch)
{
    m_onlineDocEnabled = docSwitch.enabled;
    // Height 0 collapses the button in its column, 70 is its normal size. Whether documents are
    // enabled is kept apart from whether the button shows.
    ui->docBtn->setFixedHeight(docSwitch.shown ? 70 : 0);
}

void CMainWnd::_startOnlineDocSwitch()
{
    if (!m_hooks.readPanelApps) {
        return;
    }
    // The setting is read on a worker; the answer comes back to the main thread through the
    // application object, and reaches the window only while it lives.
    QPointer<CMainWnd> self(this);
    // The worker gets its own copy of the hook, so it never reads m_hooks from another thread. The
    // hook itself runs on the worker and must not touch widgets.
    std::function<QString()> read = m_hooks.readPanelApps;
    crashdump::StartThread([self, read] {
        const std::optional<PanelDocSwitch> docSwitch = ParsePanelApps(read());
        // With no entry for the document application the button keeps the height it already has.
        if (!docSwitch) {
            return;
        }
        // The window pointer is tested inside the queued call, on the main thread. A test on the
        // worker could pass just before the window is destroyed.
        QMetaObject::invokeMethod(
            qApp,
            [self, docSwitch] {
                if (self) {
                    self->_applyPanelDocSwitch(*docSwitch);
                }
            },
            Qt::QueuedConnection);
    });
}

void CMainWnd::SetOnlineDocBtnVisible(bool visible)
{
    // Takes effect at once; when showing, the stored setting is then read and may collapse the
    // button again a little later.
    ui->docBtn->setFixedHeight(visible ? 70 : 0);
    if (visible) {
        _startOnlineDocSwitch();
    }
}

void CMainWnd::LoadOnlineDocPage(const QString& address)
{
    // The cache is set up before any address is loaded, so the first page already uses it.
    QWebEngineProfile* profile = DocBrowser()->weView()->page()->profile();
    profile->setCachePath(GetUserDataDir());
    profile->setHttpCacheMaximumSize(kBrowserCacheBytes);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    m_docAddress = address;
    // Set as soon as an address is known, even if the page has yet to load; m_docLoadWaiting tells
    // whether the load is still due.
    m_docPageLoaded = true;
    // The address comes at sign-in; the page loads as the Document tab first shows it.
    m_docLoadWaiting = true;
    _loadShownPage();
}

void CMainWnd::LoadWorkbenchPage(const QString& address)
{
    WebView* view = _workbenchView();
    QWebEngineProfile* profile = view->page()->profile();
    profile->setCachePath(GetAppDataDir());
    profile->setHttpCacheMaximumSize(kBrowserCacheBytes);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // Once: each further connection would run "setLanguage" once more per load.
    connect(view, &QWebEngineView::loadFinished, this, &CMainWnd::_onWorkbenchLoadFinished, Qt::UniqueConnection);
    m_workbenchAddress = address;
    m_workbenchPageLoaded = true;
    // The page loads as its tab is first shown; once it has been, each call loads it at once.
    m_workbenchLoadWaiting = true;
    // From the second load on, the view goes to the new address even when its tab is not in front.
    // The waiting flag is cleared so that _loadShownPage does not load the same address again.
    if (m_workbenchShownLoaded) {
        m_workbenchLoadWaiting = false;
        view->load(QUrl(address));
        return;
    }
    _loadShownPage();
}

WebView* CMainWnd::_workbenchView() const
{
    // The workbench is the first tab: the apps opened from it come after.
    WebTab* tab = WorkbenchBrowser()->tabWidget()->webTab(0);
    // Falls back to the browser's own view while there is no first tab.
    return tab ? tab->webView() : WorkbenchBrowser()->weView();
}

void CMainWnd::_loadShownPage()
{
    // Loads only what the current page still owes, so it can be called both when an address
    // arrives and when the page changes. Each waiting flag is cleared before its load, and a
    // repeated call does nothing.
    const QWidget* shown = ui->mainStackedWidget->currentWidget();
    if (shown == ui->docPage) {
        BrowserWindow* doc = DocBrowser();
        if (m_docLoadWaiting) {
            m_docLoadWaiting = false;
            doc->weView()->setUrl(QUrl(m_docAddress));
        }
    } else if (shown == ui->todoPage) {
        (void)TodoBrowser();
        _loadTodoPage();
    } else if (shown == ui->appPage && m_workbenchLoadWaiting) {
        m_workbenchLoadWaiting = false;
        // Lets later calls of LoadWorkbenchPage load directly.
        m_workbenchShownLoaded = true;
        _workbenchView()->load(QUrl(m_workbenchAddress));
    }
}

void CMainWnd::_onWorkbenchLoadFinished()
{
    // Runs after every load of the view, failed ones included, as the slot takes no success
    // argument.
    WebView* view = _workbenchView();
    const QString title = view->title();
    // The home page's title in Simplified Chinese, Traditional Chinese and English. A match sets
    // the flag; another title does not clear it here.
    if (title == QStringLiteral("工作台主页") || title == QStringLiteral("工作臺主頁") ||
        title == QStringLiteral("Workspace")) {
        m_workbenchTitleGood = true;
    }
    // Only into a page that may hold the client's channel: the enterprise's, not where it went since.
    if (EntAppChannelObj::PageMayCall(view->url())) {
        view->page()->runJavaScript(QStringLiteral("setLanguage('%1');").arg(CLocalization::GetLangLocaleName()));
    }
}

void CMainWnd::LoadTodoPage(const QString& address)
{
    ui->todoBtn->setFixedHeight(70);
    m_todoAddress = address;
    // The page loads as it is first shown (no web renderer for it at rest); one shown or loaded
    // already goes to the new address now.
    if (m_todoPageLoaded || ui->mainStackedWidget->currentWidget() == ui->todoPage) {
        // Cleared first, or the guard in _loadTodoPage would take the old page for the new one and
        // skip the load.
        m_todoPageLoaded = false;
        _loadTodoPage();
    }
}

void CMainWnd::_loadTodoPage()
{
    // Makes repeated calls harmless. If the page is shown before an address is known, this returns
    // with the flag still false, and LoadTodoPage then loads at once because the page is current.
    if (m_todoPageLoaded || m_todoAddress.isEmpty()) {
        return;
    }
    m_todoPageLoaded = true;
    TodoBrowser()->weView()->setUrl(QUrl(m_todoAddress));
}

void CMainWnd::PlaceWorkbench(bool useBrowserWindow)
{
    // Adding a widget to a layout gives it the layout's parent, so the chosen browser moves here
    // from wherever it was.
    m_appPageLayout->addWidget(useBrowserWindow ? m_browserMainWindow.data() : WorkbenchBrowser());
}

void CMainWnd::_onSeparateEntAppBrowser()
{
    // Has no parent, so the main window does not own it; WA_DeleteOnClose frees it when it is
    // closed.
    auto* window = new CCustomWindow();
    m_separatedWorkbench = window;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(tr("Workbench"));
    window->setClientWidget(m_browserMainWindow);
    window->setIconVisible(false);
    window->setStyleSheet(QStringLiteral("background:#f1f4f7;"));
    window->titleBar()->setStyleSheet(
        QStringLiteral("QWidget {background:#f1f4f7;} QLabel {color:black;font-size:12px;font-weight:400;}"));
    window->setMinimumSize(760, 470);
    window->installEventFilter(this);
    ClientUtils::MoveToCursorScreenCenter(window);
    window->show();
    // The window may be closed, and thereby deleted, within the 200 milliseconds, so the timer
    // checks a guarded pointer. With the main window as context, the call is also dropped if that
    // goes first.
    QPointer<CCustomWindow> guard(window);
    QTimer::singleShot(200, this, [guard] {
        if (guard) {
            guard->activateWindow();
        }
    });
    _onChatsTab();
}
