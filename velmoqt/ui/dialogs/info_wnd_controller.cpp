/*
 * Showing a card starts by noting the point and gid and asking the organisation model for the
 * user. The answer reaches _showUserInfo, which fills the one shared card, asks for the two
 * toggles in turn and then places and shows it. m_pendingGid holds the latest user asked for, so
 * that a late answer for another user is dropped. The card's signals come back to slots that pass
 * them to a model or hook and skip it when it is not set. A shared_ptr must own the controller,
 * because the asynchronous steps call shared_from_this().
 */
#include "info_wnd_controller.h"

#include "info_detail_wnd.h"
#include "ui/shared/popup_menu.h"

#include "client_utils/session_id.h"
#include "model/app_model.h"
#include "model/login_info.h"
#include "model/org_model.h"
#include "model/session_header_info.h"
#include "model/session_model.h"
#include "model/setting_model.h"
#include "model/workspace_model.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>

CInfoWndController::CInfoWndController() = default;
CInfoWndController::~CInfoWndController() = default;

void CInfoWndController::Init()
{
    AppModel* app = AppModel::GetInstance();
    // Without an AppModel nothing is connected and the model pointers stay null, which the other
    // methods check for.
    if (!app) {
        return;
    }
    Init({app->GetOrgModel(), app->GetSessionModel(), app->GetSettingModel(), app->GetWorkspaceModel()});
}

// Call it once: unlike those in _connectCard, these connections are not unique, so a second call
// would pass each toggle request on twice.
void CInfoWndController::Init(const Models& models)
{
    m_orgModel = models.org;
    m_sessionModel = models.session;
    m_settingModel = models.setting;
    m_workspaceModel = models.workspace;
    // Both models can deliver the menu list; the shared slot keeps the list that came last.
    if (m_settingModel) {
        connect(m_settingModel.get(), &CSettingModel::onGetCustomMenuInfoListSucc, this,
                &CInfoWndController::_onGetCustomMenuInfoListDone);
    }
    if (m_sessionModel) {
        connect(m_sessionModel.get(), &CSessionModel::onCustomMenuInfoListUpdateSucc, this,
                &CInfoWndController::_onGetCustomMenuInfoListDone);
    }
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    connect(card, &CInfoDetailWnd::onAddOnlineNotifyUser, this, &CInfoWndController::_onAddOnlineNotifyUser);
    connect(card, &CInfoDetailWnd::onRemOnlineNotifyUser, this, &CInfoWndController::_onRemOnlineNotifyUser);
    connect(card, &CInfoDetailWnd::onAddFavoriteUser, this, [this](const QString&, qint64 gid) {
        if (m_hooks.addFavoriteUser) {
            m_hooks.addFavoriteUser(gid);
        }
    });
    connect(card, &CInfoDetailWnd::onRemFavoriteUser, this, [this](const QString&, qint64 gid) {
        if (m_hooks.remFavoriteUser) {
            m_hooks.remFavoriteUser(gid);
        }
    });
}

void CInfoWndController::SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

// The hook wins over the login data; 0 stands for "no AppModel".
qint64 CInfoWndController::_selfGid() const
{
    if (m_hooks.selfGid) {
        return m_hooks.selfGid();
    }
    AppModel* app = AppModel::GetInstance();
    return app ? app->GetLoginInfo().gid : 0;
}

// Runs before each show, so the connections must be unique or one click would act several times.
// Qt::UniqueConnection works with member functions but not with lambdas, so new handlers here have
// to be slots.
void CInfoWndController::_connectCard()
{
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    connect(card, &CInfoDetailWnd::onSendMsgBtnClicked, this, &CInfoWndController::_onSendMsg, Qt::UniqueConnection);
    connect(card, &CInfoDetailWnd::onSettingUserInfo, this, &CInfoWndController::_onSettingUserInfo,
            Qt::UniqueConnection);
    connect(card, &CInfoDetailWnd::onUiShowUserInfoCustomMenu, this, &CInfoWndController::_onUiShowUserInfoCustomMenu,
            Qt::UniqueConnection);
    connect(card, &CInfoDetailWnd::onUpdateTipInfo, this, &CInfoWndController::_onUpdateUserInfoSucc,
            Qt::UniqueConnection);
}

// --- showing -------------------------------------------------------------------------------------

void CInfoWndController::ShowUserInfoTip(qint64 gid, int32_t x, int32_t y)
{
    // A visible card is left alone, even when another user is asked for; it has to be hidden
    // first.
    if (CInfoDetailWnd::GetInstance()->isVisible()) {
        return;
    }
    _connectCard();
    // Stored before the request, so that the answer finds its point and gid however soon it
    // arrives.
    m_x = x;
    m_y = y;
    m_pendingGid = gid;
    _requestUser(gid);
}

void CInfoWndController::_onUIUserInfoTipShow(qint64 gid)
{
    // No new point is given here, so the card appears at the one the last ShowUserInfoTip stored.
    m_pendingGid = gid;
    _requestUser(gid);
}

void CInfoWndController::_requestUser(qint64 gid)
{
    if (!m_orgModel) {
        return;
    }
    // The callback owns a reference, so the controller lives at least until the callback is
    // released.
    auto self = shared_from_this();
    m_orgModel->GetUserDisplayInfo(gid, 3, true,
        [self, gid](const IMShowInfo& info, const DisplayUserInfoAttrList& attrs, const QString& sign) {
            self->_showUserInfo(gid, info, attrs, sign);
        });
}

bool CInfoWndController::IsUserInfoTipActive() const
{
    const CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    return card->isVisible() && card->isActiveWindow();
}

void CInfoWndController::HideUserInfoTip()
{
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    if (card->isVisible()) {
        card->hide();
    }
}

void CInfoWndController::_showUserInfo(qint64 gid, const IMShowInfo& info, const DisplayUserInfoAttrList& attrs,
                                       const QString& sign)
{
    // After asking for user 7 and then 9, m_pendingGid is 9 and the answer for 7 ends here. 0
    // means that nobody was asked for yet and lets an answer through.
    if (m_pendingGid != 0 && m_pendingGid != gid) {
        return;
    }
    _connectCard();
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    // A refresh of the card on screen, as after the delayed request: it keeps its place and its
    // toggles, and only the contents and height change.
    if (card->GetGid() == gid && card->isVisible()) {
        _fillUserInfo(gid, info, attrs, sign);
        card->AdjustHeight();
        return;
    }
    // Has to precede the toggle requests, whose callbacks compare the card's gid with the one they
    // were asked for.
    _fillUserInfo(gid, info, attrs, sign);
    if (!m_workspaceModel) {
        _placeAndShow();
        return;
    }
    // The two toggles are asked for before the card shows; an answer for a user asked for in
    // between is not shown.
    auto self = shared_from_this();
    m_workspaceModel->IsFavoriteUser(gid).then([self, gid](bool favorite) {
        if (CInfoDetailWnd::GetInstance()->GetGid() != gid) {
            return;
        }
        CInfoDetailWnd::GetInstance()->SetFavorite(favorite);
        // Asked only once the first answer is in, so the card shows with both toggles set. The gid
        // is compared again below because the card may have been refilled for another user
        // meanwhile.
        self->m_workspaceModel->IsOnlineNotifyUser(gid).then([self, gid](bool notify) {
            if (CInfoDetailWnd::GetInstance()->GetGid() != gid) {
                return;
            }
            CInfoDetailWnd::GetInstance()->SetOnlineNotify(notify);
            self->_placeAndShow();
        });
    });
}

QPoint CInfoWndController::PlaceCard(const QPoint& point, const QSize& card, const QRect& screen)
{
    // Computed from x and width because QRect::right() is one less than this sum. On a 1920 x 1080
    // screen at the origin, a 300 x 500 card asked for at (1800, 700) would end at (2100, 1200),
    // so it moves to (1620, 580).
    const int right = screen.x() + screen.width();
    const int bottom = screen.y() + screen.height();
    int x = point.x() + card.width();
    if (right < x) {
        x = right - card.width();
    }
    int y = point.y() + card.height();
    if (bottom < y) {
        y = bottom - card.height();
    }
    // When the card fits, x and y still hold its far edges, which lie beyond the point, so the
    // minimum gives back the point itself.
    return {qMin(point.x(), x), qMin(point.y(), y)};
}

void CInfoWndController::_placeAndShow()
{
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    const QPoint point(m_x, m_y);
    QRect screen;
    if (m_hooks.screenAt) {
        screen = m_hooks.screenAt(point);
    } else {
        // The screen under the point, so a card asked for on a second monitor stays there.
        QScreen* under = QGuiApplication::screenAt(point);
        // screenAt() returns null for a point that lies on no screen.
        if (!under) {
            under = QGuiApplication::primaryScreen();
        }
        screen = under ? under->geometry() : QRect();
    }
    // A default QRect is invalid, so with no screen known the card goes to the point unchanged.
    card->move(screen.isValid() ? PlaceCard(point, card->size(), screen) : point);
    card->show();
    card->AdjustHeight();
}

void CInfoWndController::_fillUserInfo(qint64 gid, const IMShowInfo& info, const DisplayUserInfoAttrList& attrs,
                                       const QString& sign)
{
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    card->SetUser(gid, gid == _selfGid());
    card->SetAvatar(info.avatarPath);
    card->SetName(info.title);
    card->SetState(info);
    // The display info carries the gender in int1.
    card->SetGender(info.int1);
    card->SetAccount(info.peerAccount);
    card->SetAttrList(sign, attrs);
}

void CInfoWndController::_onUpdateUserInfoSucc(qint64 gid)
{
    // Makes the answer to the delayed request below pass the check in _showUserInfo.
    m_pendingGid = gid;
    if (m_hooks.waterMarkPath) {
        CInfoDetailWnd::GetInstance()->SetBackgroundImage(m_hooks.waterMarkPath());
    }
    auto self = shared_from_this();
    QTimer::singleShot(kRefreshDelayMs, this, [self, gid] {
        // Checked when the timer fires: a card hidden within the delay is not fetched again, and
        // neither is the user's own.
        if (CInfoDetailWnd::GetInstance()->isVisible() && gid != self->_selfGid()) {
            self->_requestUser(gid);
        }
    });
}

// --- the card's requests -------------------------------------------------------------------------

void CInfoWndController::_onSendMsg(qint64 gid)
{
    if (m_sessionModel) {
        m_sessionModel->PrepareCreateSingleSess(ClientUtils::CreateUuid(), _selfGid(), gid);
    }
}

void CInfoWndController::_onSettingUserInfo()
{
    HideUserInfoTip();
    if (m_hooks.openSettings) {
        m_hooks.openSettings(0);
    }
}

void CInfoWndController::_onAddOnlineNotifyUser(QString, qint64 gid)
{
    if (m_workspaceModel) {
        m_workspaceModel->AddOnlineNotifyUserList(gid);
    }
}

void CInfoWndController::_onRemOnlineNotifyUser(QString, qint64 gid)
{
    if (m_workspaceModel) {
        m_workspaceModel->RemOnlineNotifyUserList(gid);
    }
}

// --- the attribute menu --------------------------------------------------------------------------

void CInfoWndController::_onGetCustomMenuInfoListDone(QString menuType, qint64, CustomMenuInfoList menuInfoList)
{
    // The signals also carry the lists of other menus, which must not replace this one.
    if (menuType != QLatin1String(kMenuType)) {
        return;
    }
    QMutexLocker lock(&m_menuMutex);
    m_customMenuList = std::move(menuInfoList);
}

CustomMenuInfoList CInfoWndController::GetCustomMenuInfoList() const
{
    // Hands out a copy, so the caller can walk it without the lock while a new list arrives.
    QMutexLocker lock(&m_menuMutex);
    return m_customMenuList;
}

// Labels are compared in their translated form, since tr() runs at the call while the table keeps
// the source texts for lookup. The translation of "Cel.:" gives "mobile"; an unknown label such as
// "Room:" loses its colons and becomes "Room".
QString CInfoWndController::AttrKey(const QString& label)
{
    const struct {
        const char* label;
        const char* key;
    } keys[] = {
        {QT_TRANSLATE_NOOP("CInfoWndController", "Cel.:"), "mobile"},
        {QT_TRANSLATE_NOOP("CInfoWndController", "ShortCode:"), "shortCode"},
        {QT_TRANSLATE_NOOP("CInfoWndController", "Email:"), "email"},
        {QT_TRANSLATE_NOOP("CInfoWndController", "Tel.:"), "phone"},
        {QT_TRANSLATE_NOOP("CInfoWndController", "Dept.:"), "dept"},
        {QT_TRANSLATE_NOOP("CInfoWndController", "Title:"), "title"},
    };
    for (const auto& k : keys) {
        if (label == tr(k.label)) {
            return QLatin1String(k.key);
        }
    }
    QString key = label;
    return key.remove(QLatin1Char(':'));
}

void CInfoWndController::_onUiShowUserInfoCustomMenu(QPoint pos, DisplayUserInfoAttr attrItem, QWidget* valueEdit,
                                                     QString account)
{
    // The menu below uses the list held once this call returns; one that arrives later serves the
    // next menu.
    if (m_sessionModel) {
        m_sessionModel->UpdateCustomMenuItemInfoList(QLatin1String(kMenuType));
    }
    const bool isSign = attrItem.label == QLatin1String("sign");
    // The signature sits in a plain-text edit, the other values in line edits. QPointer is needed
    // because the edit may be destroyed while the menu runs its own event loop.
    QPointer<QPlainTextEdit> plain = isSign ? qobject_cast<QPlainTextEdit*>(valueEdit) : nullptr;
    QPointer<QLineEdit> line = isSign ? nullptr : qobject_cast<QLineEdit*>(valueEdit);
    QString selected;
    if (plain) {
        selected = plain->textCursor().selectedText();
        // Only highlights what will be copied: selected stays empty, and "Copy" then takes the
        // attribute's value.
        if (selected.isEmpty()) {
            plain->selectAll();
        }
    } else if (line) {
        selected = line->selectedText();
        if (selected.isEmpty()) {
            line->selectAll();
        }
    }

    auto* menu = new CMenu();
    auto* more = new CMenu(menu);
    more->setTitle(tr("More"));
    const QString value = attrItem.value;
    menu->addAction(tr("Copy"), [selected, value] {
        QApplication::clipboard()->setText(selected.isEmpty() ? value : selected);
    });
    {
        // The lock ends with this block, before the menu runs. Held longer, it would deadlock when
        // a new list arrived in the menu's event loop, as QMutex is not recursive.
        QMutexLocker lock(&m_menuMutex);
        if (!m_customMenuList.empty()) {
            menu->addSeparator();
            const QString key = AttrKey(attrItem.label);
            DisplayUserInfoAttr keyed = attrItem;
            // The hooks get the key in place of the translated label.
            keyed.label = key;
            int applying = 0;
            // An action must not keep the controller alive, so it holds a weak reference and does
            // nothing once the controller is gone. Entry and attribute are copied because the list
            // may be replaced while the menu is open.
            const std::weak_ptr<CInfoWndController> weak = shared_from_this();
            for (const CustomMenuInfo& entry : m_customMenuList) {
                if (!entry.menuType.contains(key)) {
                    continue;
                }
                // Counts only the entries that apply to this attribute: of five, the first three
                // go into the menu itself and two under "More".
                CMenu* target = applying++ < kMenuDirectEntries ? menu : more;
                target->addAction(entry.menuName, [weak, entry, keyed, account] {
                    const auto self = weak.lock();
                    if (!self) {
                        return;
                    }
                    // One id for both hooks, so the window and the request can be matched.
                    const QString reqId = ClientUtils::CreateUuid();
                    if (self->m_hooks.openUserInfoMenuWnd) {
                        self->m_hooks.openUserInfoMenuWnd(entry, keyed, reqId);
                    }
                    if (self->m_hooks.handleUserInfoCustomMenu) {
                        self->m_hooks.handleUserInfoCustomMenu(reqId, keyed, entry, account);
                    }
                });
            }
        }
    }
    if (!more->actions().isEmpty()) {
        menu->addMenu(more);
    } else {
        // An unused submenu is detached and deleted on its own instead of staying a child of the
        // menu.
        more->setParent(nullptr);
        more->deleteLater();
    }
    if (m_hooks.runMenu) {
        m_hooks.runMenu(menu, pos);
    } else {
        menu->exec(pos);
    }
    menu->deleteLater();
    // Also drops a selection the user had made before the menu opened.
    if (plain) {
        QTextCursor cursor = plain->textCursor();
        cursor.clearSelection();
        plain->setTextCursor(cursor);
    } else if (line) {
        line->deselect();
    }
}
