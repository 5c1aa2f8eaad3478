// The main window controller's pages, favourites, reminders and organisation refresh; the password
// notices, the watermark and the global hotkeys.

#include "main_wnd_controller.h"
#include "ui/apps/ent_app_mgr_sub_controller.h"

#include "browser.h"
#include "ui/contacts/workspace_controller.h"
#include "ui/application/application.h"
#include "main_wnd.h"
#include "ui/shared/water_mark.h"
#include "ui/shared/niuniuscreenshot.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/url_token.h"
#include "client_utils/untrusted_json.h"
#include "model/app_model.h"
#include "model/avatar_model.h"
#include "model/login_info.h"
#include "model/model_hub.h"
#include "model/model_tasks.h"
#include "model/org_model.h"
#include "model/session_model.h"
#include "model/setting_model.h"
#include "model/workspace_model.h"
#include "platform/localization.h"
#include "data/session_info.h"
#include "model/session_model_admin_rules.h"

#include "core/log_message.h"
#include "core/task.h"
#include "platform/log_stream_qt.h"
#include "qhotkey.h"

#include "custom_message_box.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

namespace {

// Fills the main window's pages from the models and keeps the small states behind them: the user
// card shown, fetch times, the refresh flag, the watermark and the hotkeys. Most methods show or
// prepare a page, ask a model, and finish in a callback that first checks that the window or the
// controller still exists. The controller must be owned by a shared_ptr, because callbacks that
// use its members test a weak pointer from weak_from_this and drop the answer when it is empty. A
// password notice leads in steps to the change page: notice box, page address, identity token,
// window.
constexpr char kAppDoc[] = "sysDocAssistant";
constexpr char kAppPwd[] = "sysAppPwd";
// The app-manager tab looks once more for a browser window that had no tab yet.
constexpr int kAppMgrRetryMs = 1000;

// Belongs to the process rather than to a controller, so the global key combinations are
// registered once even if _initHotKey runs again.
bool g_hotKeysMade = false;

} // namespace

// --- tabs and contact pages

void CMainWndController::_onSwitchChatsTab()
{
    // An unset hook counts as no selection and leads to the default page. With a selection the
    // chats page is shown first and the session opened on it, under an empty request id.
    const QString selected = m_hooks.selectedSessId ? m_hooks.selectedSessId() : QString();
    if (!selected.isEmpty()) {
        m_mainWnd->ShowChatsPage();
        _openSess(QString(), selected);
    } else {
        m_mainWnd->ShowDefaultPage();
    }
}

void CMainWndController::_askUserCard(qint64 gid)
{
    if (!m_orgModel) {
        return;
    }
    // The card arrives through a callback, possibly after the controller has gone, so the weak
    // pointer is tested before any member is touched.
    std::weak_ptr<CMainWndController> weak = weak_from_this();
    m_orgModel->GetUserDisplayInfo(
        gid, 3, true,
        [weak, this, gid](const IMShowInfo& info, const DisplayUserInfoAttrList& attrs, const QString& sign) {
            if (weak.lock()) {
                _showUserInfo(gid, info, std::vector<DisplayUserInfoAttr>(attrs.begin(), attrs.end()), sign);
            }
        });
}

void CMainWndController::_onShowUserInfoTab(qint64 gid)
{
    // Outside the contacts tab the request is dropped, so a late click elsewhere cannot switch the
    // window to the card.
    if (m_mainWnd->IsContactsTab()) {
        _askUserCard(gid);
    }
}

void CMainWndController::_onUserStateChanged(std::set<qint64> gidList)
{
    // Only a change that concerns the card on show asks for it again. With user 42 shown, {7, 42}
    // reloads the card and {7} does nothing.
    if (m_mainWnd->IsContactsTab() && gidList.count(m_shownUserGid) > 0) {
        _askUserCard(m_shownUserGid);
    }
}

void CMainWndController::_showUserInfo(qint64 gid, const IMShowInfo& info,
                                       const std::vector<DisplayUserInfoAttr>& attrs, const QString& sign)
{
    const auto avatars = AppModel::GetInstance() ? AppModel::GetInstance()->GetAvatarModel() : nullptr;
    QString avatar = avatars ? avatars->GetSingleAvatar(gid, true) : QString();
    // A path alone is not enough, as the picture may not be on the disk; then a built-in one is
    // used, chosen by whether int1 is zero.
    if (avatar.isEmpty() || !QFile::exists(avatar)) {
        avatar = info.int1 != 0 ? QStringLiteral(":/common_res/200_004c.png") : QStringLiteral(":/common_res/200_001c.png");
    }
    // Remembered so that _onUserStateChanged knows whose card to reload.
    m_shownUserGid = gid;
    m_mainWnd->SetUserHeadImg(avatar);
    m_mainWnd->SetUserBasicInfo(info);
    m_mainWnd->SetUserState(info.peerState);
    m_mainWnd->SetUserDetail(sign, attrs);
    // The second argument tells the window whether the card is the user's own.
    m_mainWnd->SetUserSendBtn(gid, gid == m_myGid);
    m_mainWnd->ShowUserInfoPage();
    if (m_workspaceModel) {
        // This answer needs only the window, so the window is guarded and the controller is not
        // captured. The card is already visible, and the favourite mark follows when the set
        // arrives.
        QPointer<CMainWnd> window = m_mainWnd.get();
        m_workspaceModel->GetFavoriteUserGids().then([window](const std::set<qint64>& gids) {
            if (window) {
                window->UpdateFavUserState(gids);
            }
        });
    }
    _getOnlineNotifyState(gid);
}

void CMainWndController::_getOnlineNotifyState(qint64 gid)
{
    if (!m_workspaceModel) {
        return;
    }
    // Answered asynchronously rather than in a nested loop: the page may be gone by then.
    QPointer<CMainWnd> window = m_mainWnd.get();
    // A failed request sets the reminder to off, so the page does not keep the state of the card
    // shown before.
    m_workspaceModel->IsOnlineNotifyUser(gid)
        .then([window](bool on) {
            if (window) {
                window->UpdateOnlineNotifyState(on);
            }
        })
        .fail([window] {
            if (window) {
                window->UpdateOnlineNotifyState(false);
            }
        });
}

void CMainWndController::_onShowSessInfoTab(QString sessId)
{
    // The page appears at once, before the model has answered. The title, members and picture
    // follow in the callback, and the announcement comes by a request of its own, so the two can
    // arrive in either order.
    m_mainWnd->ShowSessInfoPage();
    if (!m_sessionModel) {
        return;
    }
    std::weak_ptr<CMainWndController> weak = weak_from_this();
    m_sessionModel->GetTipSessInfoMkii(sessId, [weak, this, sessId](const IMShowInfo& info) {
        if (!weak.lock()) {
            return;
        }
        CSessionInfo session;
        session.sessionId = sessId;
        session.title = info.title;
        // The page counts the members: they travel as the header's member rows.
        for (const IMShowMemberRow& member : info.members) {
            session.members.insert(member.gid);
        }
        m_mainWnd->SetSessInfo(sessId, session);
        const auto avatars = AppModel::GetInstance() ? AppModel::GetInstance()->GetAvatarModel() : nullptr;
        const QString path = avatars ? avatars->GetAvatarPath(sessId, true) : QString();
        // A path that is empty or whose file is missing falls back to the built-in group picture.
        m_mainWnd->SetSessHeadImg(!path.isEmpty() && QFile::exists(path) ? path
                                                                         : QStringLiteral(":/common_res/200_025.png"));
        m_mainWnd->ShowSessInfoPage();
        _getFavoriteSess(sessId);
    });
    const qint64 now = _now();
    QPointer<CMainWnd> window = m_mainWnd.get();
    // The flag in the answer is ignored: whatever announcement comes is put on the page, for the
    // server's and the local answer alike.
    const auto show = [window](bool, const GroupAnnouncementInfo& announcement) {
        if (window) {
            window->SetSessAnnouncement(announcement);
        }
    };
    // A session is fetched again only when more than 300000 ms have passed. Fetched at 1000000, it
    // is read locally at 1300000, where the difference is exactly 300000, and fetched again at
    // 1300001. A session not yet in the map is fetched.
    if (!m_announceFetchTime.contains(sessId) || now - m_announceFetchTime.value(sessId) > kAnnounceRefetchMs) {
        m_sessionModel->GetAnnouncement(sessId, show);
        // The time is noted when the request is made, not when it is answered, so opening the page
        // repeatedly while waiting sends no further requests.
        m_announceFetchTime.insert(sessId, now);
    } else {
        m_sessionModel->GetAnnouncementFromLocal(sessId, show);
    }
}

void CMainWndController::_getFavoriteSess(const QString& sessId)
{
    // The id is not needed because the window gets the whole list of favourite sessions, not a yes
    // or no for this one.
    Q_UNUSED(sessId)
    if (!m_workspaceModel) {
        return;
    }
    QPointer<CMainWnd> window = m_mainWnd.get();
    m_workspaceModel->GetFavoriteSessIds()
        .then([window](const QVector<QString>& ids) {
            if (window) {
                window->UpdateFavSessState(QStringList(ids.begin(), ids.end()));
            }
        })
        .fail([] { ZLOG_INFO << "favourite sessions: the request failed"; });
}

void CMainWndController::_onShowDeptInfoTab(QString deptName)
{
    // The name and the user count come in separate calls. Each shows the page itself, so either
    // may come first.
    m_mainWnd->ShowDeptInfoPage();
    m_mainWnd->SetDeptName(deptName);
}

void CMainWndController::_onShowDeptNestUserCount(int32_t nestUserCount)
{
    m_mainWnd->ShowDeptInfoPage();
    m_mainWnd->SetDeptUserCount(nestUserCount);
}

void CMainWndController::_onOpenSystemMessageWnd()
{
    m_mainWnd->ShowSysMsgPage();
}

void CMainWndController::_onOpenBroadcastMessageWnd()
{
    // Broadcast messages use the same page as system messages; SetSysMsgPageTitle can name the
    // session on it.
    m_mainWnd->ShowSysMsgPage();
}

// --- favourites and reminders

void CMainWndController::_onOrgUserInfoAddFavoriteUser(QString, qint64 gid)
{
    // The change goes through the workspace controller rather than straight to the model, as do
    // the three slots below; with no controller the request is dropped.
    if (const auto workspace = _workspaceController()) {
        workspace->AddFavoriteUser(gid);
    }
}

void CMainWndController::_onOrgUserInfoRemFavoriteUser(QString, qint64 gid)
{
    if (const auto workspace = _workspaceController()) {
        workspace->RemFavoriteUser(gid);
    }
}

void CMainWndController::_onOrgSessTipAddFavoriteSess(QString, QString sessId)
{
    if (const auto workspace = _workspaceController()) {
        workspace->AddFavoriteSess(sessId);
    }
}

void CMainWndController::_onOrgSessTipInfoRemFavoriteSess(QString, QString sessId)
{
    if (const auto workspace = _workspaceController()) {
        workspace->RemoveFavSess(sessId);
    }
}

std::shared_ptr<CWorkspaceController> CMainWndController::_workspaceController() const
{
    // A set hook decides alone: if it returns null, that is the answer and the application is not
    // asked.
    if (m_hooks.workspaceController) {
        return m_hooks.workspaceController();
    }
    CApplication* app = CApplication::Instance();
    return app ? app->GetWorkspaceController() : nullptr;
}

void CMainWndController::_onAddOnlineNotifyUser(QString, qint64 gid)
{
    // The result is dropped on purpose: the page is not updated from here.
    if (m_workspaceModel) {
        (void)m_workspaceModel->AddOnlineNotifyUserList(gid);
    }
}

void CMainWndController::_onRemOnlineNotifyUser(QString, qint64 gid)
{
    if (m_workspaceModel) {
        (void)m_workspaceModel->RemOnlineNotifyUserList(gid);
    }
}

void CMainWndController::_onFavoriteGroupTab()
{
    // Subtracting 1 from the limit makes exactly 5000 ms count as enough: 4999 is refused and 5000
    // passes. The stored time starts at 0, so with a real clock the first choice of the tab
    // refreshes.
    if (_now() - m_lastFavGroupRefresh > kFavGroupRefreshMs - 1) {
        if (m_hooks.refreshFavGroups) {
            m_hooks.refreshFavGroups();
        }
        // The time is noted even when no refresh hook is set.
        m_lastFavGroupRefresh = _now();
    } else {
        ZLOG_INFO << "refresh favoriteGroup too frequence";
    }
}

// --- organisation refresh

void CMainWndController::_onRefreshOrg(QPoint pos)
{
    // The menu lives on the stack and exec() blocks until it closes, so its action and the
    // connection below go with it.
    QMenu menu;
    QIcon icon;
    icon.addFile(QStringLiteral(":/main_wnd/sync_org_normal"), QSize(16, 16), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/main_wnd/sync_org_disabled"), QSize(16, 16), QIcon::Disabled, QIcon::Off);
    QAction* action = menu.addAction(icon, m_orgRefreshing ? tr("Refreshing organizational structure")
                                                           : tr("Refresh organizational structure"));
    // While a refresh runs the entry is greyed and renamed, so a second one cannot be started from
    // a newly opened menu.
    action->setEnabled(!m_orgRefreshing);
    connect(action, &QAction::triggered, action, [this, action] {
        action->setEnabled(false);
        // Set before the sync is asked for. The flag outlives the menu, which is built anew each
        // time and takes its text and state from it.
        m_orgRefreshing = true;
        if (m_orgModel) {
            m_orgModel->SyncOrg();
        }
        // The timer bounds the wait, so the entry does not stay disabled when no finish is
        // reported, or when there is no organisation model to report one.
        m_orgRefreshTimer->start();
    });
    menu.exec(pos);
}

void CMainWndController::_onRefreshOrgFinished(int result)
{
    Q_UNUSED(result)
    _onRefreshOrgTimeout();
}

void CMainWndController::_onRefreshOrgTimeout()
{
    // A timer left running after a finish could go off during the next refresh and clear its flag
    // too early.
    if (m_orgRefreshTimer->isActive()) {
        m_orgRefreshTimer->stop();
    }
    m_orgRefreshing = false;
}

// --- search and web pages

QPoint CMainWndController::_searchAnchor() const
{
    if (!m_mainWnd) {
        return QPoint();
    }
    // The offset is 10 pixels left and 26 down from the search box's position, then turned into
    // window coordinates. A box at global (500, 100) in a window whose client area starts at (300,
    // 50) gives (190, 76).
    return m_mainWnd->mapFromGlobal(m_mainWnd->GetSearchEditGlobalPos() + QPoint(-10, 26));
}

void CMainWndController::_onShowSearchWnd()
{
    if (m_hooks.moveSearchWnd) {
        m_hooks.moveSearchWnd(_searchAnchor());
    } else {
        ZLOG_INFO << "search window: no search controller yet";
    }
}

void CMainWndController::_onShowGlobalSearchWnd(bool isVisable)
{
    if (m_hooks.showGlobalSearchEnter) {
        m_hooks.showGlobalSearchEnter(_searchAnchor(), isVisable);
    } else {
        ZLOG_INFO << "global-search entry" << isVisable << ": no search controller yet";
    }
}

void CMainWndController::_onUiSwitchToEntAppMgrTab(QString autoOpenAppId)
{
    Q_UNUSED(autoOpenAppId)
    if (!m_entAppMgr || !m_mainWnd) {
        return;
    }
    // Once the workbench is loaded its own browser is used; until then it is the shared browser
    // window.
    BrowserWindow* window = m_workbenchLoaded ? m_mainWnd->WorkbenchBrowser()
                                              : WebBrowserInstance::GetInstance()->getWindow();
    if (!window) {
        return;
    }
    if (WebTab* tab = window->tabWidget()->webTab(0)) {
        WebView* view = tab->webView();
        // One language handler per web view, however often the tab is chosen.
        if (view && !m_appMgrLanguageViews.contains(view)) {
            // The bare pointer is only a key here and is not followed. It is removed when the view
            // is destroyed, so a new view that happens to get the same address is connected as
            // well.
            m_appMgrLanguageViews.insert(view);
            QPointer<BrowserWindow> guard(window);
            // Runs after each successful load, so a reloaded page gets the app list and the
            // language again.
            connect(view, &QWebEngineView::loadFinished, this, [this, guard](bool ok) {
                if (!ok || !m_entAppMgr) {
                    return;
                }
                m_entAppMgr->LoadEntAppInfoList();
                if (guard && guard->weView()) {
                    m_entAppMgr->SendLanguage(guard->weView()->page());
                }
            });
            connect(view, &QObject::destroyed, this, [this, view] { m_appMgrLanguageViews.remove(view); });
        }
        // The tab was there already, so it is bound without re-initialising. The list is asked for
        // at once as well, since a page already loaded emits no further loadFinished.
        m_entAppMgr->_initEntAppMgrWebTabConnectFunc(tab, false, false);
        m_entAppMgr->LoadEntAppInfoList();
        return;
    }
    // The window makes its first tab a little later; one more look.
    QPointer<BrowserWindow> guard(window);
    // The controller and the browser window may both go within the second. If there is still no
    // tab then, nothing more is tried until the tab is chosen again.
    const std::weak_ptr<CMainWndController> weak = weak_from_this();
    zr::RunOnMainLoopDelayed(
        [weak, guard] {
            const auto self = weak.lock();
            if (!self || !guard || !self->m_entAppMgr) {
                return;
            }
            if (WebTab* tab = guard->tabWidget()->webTab(0)) {
                // The window gets the channel object before its tab is bound. Unlike the direct
                // path above, this one asks for a re-initialisation and passes on whether the page
                // is the workbench.
                guard->setChannelObj(self->m_entAppMgr->GetEntAppChannelObj());
                self->m_entAppMgr->_initEntAppMgrWebTabConnectFunc(tab, true, self->m_workbenchLoaded);
                self->m_entAppMgr->LoadEntAppInfoList();
            }
        },
        kAppMgrRetryMs);
}

void CMainWndController::_onUiSwitchToOnlineDocTab()
{
    // The app-manager tab is prepared first and the document page follows when its address
    // arrives. Without a workspace model only the first part happens.
    _onUiSwitchToEntAppMgrTab();
    if (!m_workspaceModel) {
        return;
    }
    QPointer<CMainWnd> window = m_mainWnd.get();
    // The window and the manager are guarded separately: with the manager gone the page still
    // loads and merely stays unbound.
    QPointer<CEntAppMgrSubController> mgr = m_entAppMgr.get();
    m_workspaceModel->GetCEntAppUrl(QString::fromLatin1(kAppDoc)).then([window, mgr](const std::pair<bool, QString>& answer) {
        if (!answer.first) {
            ZLOG_ERROR << "GetCEntAppUrl fail, appId:" << kAppDoc;
            return;
        }
        if (!window || answer.second.isEmpty()) {
            return;
        }
        if (BrowserWindow* doc = window->DocBrowser()) {
            if (WebTab* tab = doc->tabWidget()->webTab(0)) {
                // The view is named by its app id before the page loads.
                tab->webView()->setObjectName(QString::fromLatin1(kAppDoc));
            }
        }
        window->LoadOnlineDocPage(answer.second);
        if (mgr) {
            // The browser is asked for again after the load call, so one that was null before it
            // can still be bound.
            if (BrowserWindow* doc = window->DocBrowser()) {
                mgr->_initEntAppMgrWebTabConnectFunc(doc->tabWidget()->webTab(0), true, false);
            }
        }
    });
}

void CMainWndController::_onUiSwitchToWorkSpaceTab()
{
    _onUiSwitchToEntAppMgrTab();
    // Until the workbench is loaded there is no page of its own to name or bind, and the
    // app-manager tab prepared above is all that is shown.
    if (!m_workbenchLoaded) {
        return;
    }
    if (BrowserWindow* workbench = m_mainWnd->WorkbenchBrowser()) {
        if (WebTab* tab = workbench->tabWidget()->webTab(0)) {
            tab->webView()->setObjectName(QStringLiteral("sysWorkbench"));
        }
    }
    _bindEntAppTab(m_mainWnd->WorkbenchBrowser(), true, true);
}

void CMainWndController::_onGetAppMgrIndexPathSucc(QString indexStr)
{
    // The path serves only as a sign that the index is ready: its text is not used further, and
    // the address set on the manager comes from the workspace model.
    if (indexStr.isEmpty() || !m_workspaceModel) {
        return;
    }
    QPointer<CEntAppMgrSubController> mgr = m_entAppMgr.get();
    m_workspaceModel->GetEntAppMgrFullUrl()
        .then([mgr](const QString& url) {
            if (mgr) {
                mgr->SetEntAppMgrUrl(url);
            }
        })
        .fail([] { ZLOG_INFO << "app-manager address: the request failed"; });
}

// --- watermark

void CMainWndController::_createWaterMark()
{
    QString text;
    if (m_hooks.waterMarkText) {
        text = m_hooks.waterMarkText();
    } else if (AppModel* app = AppModel::GetInstance()) {
        const LoginInfo login = app->GetLoginInfo();
        // The name and the account are joined by "##": the name Ann with the account a01 gives
        // "Ann##a01".
        text = login.chsName + QStringLiteral("##") + login.account;
    }
    // The screen, the folder and the text are read here on the main thread; the worker gets copies
    // and touches neither the GUI nor the controller's members.
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QString dir = m_hooks.waterMarkDir ? m_hooks.waterMarkDir() : QString();
    std::weak_ptr<CMainWndController> weak = weak_from_this();
    // A screen-sized image, drawn and written on a worker: the main thread has the window's first
    // screens to paint meanwhile. The windows look again once it is there.
    model_tasks::PostToPool([weak, this, available, dir, text] {
        CWaterMark painter;
        if (!dir.isEmpty()) {
            painter.SetImageDir(dir);
        }
        const CWaterMarkImageInfo image = painter.CreateImage(available.width(), available.height(), text);
        // The result goes back to the main thread as a queued call on the application object, so
        // the three fields are written where GetWaterMarkPath reads them. The controller is tested
        // only there, since it may go while the image is drawn.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [weak, this, image] {
            if (!weak.lock()) {
                return;
            }
            m_waterMarkPath = image.path;
            m_waterMarkCreated = image.created;
            m_waterMarkModified = image.modified;
            emit onWaterMarkShowChange();
        }, Qt::QueuedConnection);
    });
    if (!m_settingModel) {
        return;
    }
    // Independent of the drawing, so either may finish first. Each sends the signal, and whoever
    // listens gets an empty path until the image exists.
    m_settingModel->GetWaterMarkSwitch().then([weak, this](bool on) {
        if (!weak.lock()) {
            return;
        }
        m_showWaterMark = on;
        emit onWaterMarkShowChange();
    });
}

QString CMainWndController::GetWaterMarkPath() const
{
    if (!m_showWaterMark) {
        return {};
    }
    // Before the worker has finished the stored path is empty, which counts as a missing file and
    // gives an empty result, as does an image deleted later.
    const QFileInfo info(m_waterMarkPath);
    if (!info.exists()) {
        return {};
    }
    // The file must still be the one that was drawn. One matching time is enough: the path is
    // withheld only when the creation and the modification time both differ from those noted.
    if (info.birthTime() == m_waterMarkCreated || info.lastModified() == m_waterMarkModified) {
        return m_waterMarkPath;
    }
    return {};
}

// "SMS Records" follows the enterprise's switch, which may arrive after the sign-in.
void CMainWndController::_refreshSmsEntry()
{
    if (!m_sessionModel) {
        return;
    }
    QPointer<CMainWnd> window = m_mainWnd.get();
    m_sessionModel->GetSmsEnabled().then([window](bool enabled) {
        if (window) {
            ZLOG_INFO << "SMS records entry:" << enabled;
            window->SetSmsRecordsVisible(enabled);
        }
    });
}

void CMainWndController::_onEntCommonCfgChanged()
{
    _refreshSmsEntry();
    if (!m_settingModel) {
        return;
    }
    std::weak_ptr<CMainWndController> weak = weak_from_this();
    m_settingModel->GetWaterMarkSwitch().then([weak, this](bool on) {
        // The configuration can change without touching this switch; then nothing is sent and the
        // window is not repainted.
        if (!weak.lock() || on == m_showWaterMark) {
            return;
        }
        m_showWaterMark = on;
        emit onWaterMarkShowChange();
        // Comes after the flag is stored, because GetWaterMarkPath reads it: with the switch off
        // it returns an empty path, and that is what the window gets.
        m_mainWnd->SetWaterMark(GetWaterMarkPath());
    });
}

// --- notices and the password change

CMainWndController::NoticeAsk CMainWndController::ReadNotice(const QByteArray& content)
{
    NoticeAsk ask;
    if (content.isEmpty()) {
        return ask;
    }
    // The content is UTF-8 JSON; read as such, not through Latin-1.
    const QJsonObject object = ClientUtils::ParseUntrustedJson(content).object();
    // A document notice is told by its appId and ends here, so it never yields a password notice.
    // Type 5 hides the button and type 4 shows it; another type leaves both answers unset.
    if (object.value(QStringLiteral("appId")).toString() == QLatin1String(kAppDoc)) {
        const int type = object.value(QStringLiteral("type")).toInt(0);
        if (type == 5) {
            ask.docButtonVisible = false;
        } else if (type == 4) {
            ask.docButtonVisible = true;
        }
        return ask;
    }
    // The password data sits one level down, in an object under "content". If that is missing or
    // not an object, an empty one is read and the key test below ends the call.
    const QJsonObject inner = object.value(QStringLiteral("content")).toObject();
    if (!inner.contains(QStringLiteral("pwdExpired"))) {
        return ask;
    }
    // The default of -1 lies outside the range accepted below, so a value that is not a number is
    // treated as no notice.
    const int days = inner.value(QStringLiteral("pwdExpired")).toInt(-1);
    const int deviceType = inner.value(QStringLiteral("deviceType")).toInt(-1);
    ZLOG_INFO << "Password expiration :" << days << " deviceType:" << deviceType;
    // Device type 0 with 0 to 7 days is accepted, both ends included. Days 7 gives a notice; days
    // 8, days -1 or a missing device type gives none.
    if (deviceType == 0 && days >= 0 && days <= 7) {
        ask.pwdExpiresInDays = days;
    }
    return ask;
}

QString CMainWndController::PwdNoticeText(int days)
{
    // Zero means expired already and has its own sentence. Other values are put into the second
    // one, so 3 reads "after 3 days".
    if (days == 0) {
        return QObject::tr("The password has expired, please change the password again");
    }
    return QObject::tr("The password will expire after %1 days, please change the password again").arg(days);
}

void CMainWndController::_onNoticeSucc(zr_gen::NoticeInfo noticeInfo)
{
    const QByteArray content(reinterpret_cast<const char*>(noticeInfo.content.data()),
                             static_cast<int>(noticeInfo.content.size()));
    const NoticeAsk ask = ReadNotice(content);
    // This tests whether an answer is there, not what it is: an answer of false still enters and
    // hides the button. Both answers unset means the notice asks nothing of this window.
    if (ask.docButtonVisible) {
        m_mainWnd->SetOnlineDocBtnVisible(*ask.docButtonVisible);
    }
    if (ask.pwdExpiresInDays) {
        _showPwdNotice(*ask.pwdExpiresInDays);
    }
}

QList<QPointer<CCustomMessageBox>> CMainWndController::PwdNotices() const
{
    QList<QPointer<CCustomMessageBox>> boxes;
    // A box deletes itself on closing and leaves a null entry in the list, so the entries are
    // filtered here.
    for (const auto& box : m_pwdNotices) {
        if (box) {
            boxes.append(box);
        }
    }
    return boxes;
}

void CMainWndController::_showPwdNotice(int days)
{
    auto* box = new CCustomMessageBox(m_mainWnd.get(), tr("Tip"), QString(), QMessageBox::Ok, QMessageBox::Ok);
    box->setFixedSize(420, 150);
    // value(0) gives null for an empty button list, where first() would not be allowed.
    QAbstractButton* button = box->buttonBox()->buttons().value(0);
    if (button) {
        button->setText(tr("go to modify"));
        // The width follows the text, since a translation may be longer: its measured width plus
        // 20 pixels.
        button->setFixedWidth(QFontMetrics(QApplication::font()).boundingRect(button->text()).width() + 20);
        connect(button, &QAbstractButton::clicked, this, &CMainWndController::_showResetPwdForceWebWnd);
    }
    box->setAttribute(Qt::WA_AlwaysStackOnTop);
    box->setAttribute(Qt::WA_DeleteOnClose);
    CCustomMessageBox::setTitleStyleSheet(QStringLiteral("QLabel {color:black;font-size:12px;}"));
    box->setStyleSheet(QStringLiteral("background:white;"));
    // An expired password, 0 days, makes the notice modal and takes its close button away. With
    // days left it can be closed and does not block the main window.
    box->setCloseButtonVisible(days != 0);
    box->setAttribute(Qt::WA_ShowModal, days == 0);
    box->setText(PwdNoticeText(days));
    if (m_mainWnd) {
        ClientUtils::MoveToParentCenter(box, m_mainWnd.get());
    }
    // Kept as a guarded pointer because the box owns its own lifetime. A further notice adds
    // another box and does not replace the open one.
    m_pwdNotices.append(box);
    box->show();
    ZLOG_INFO << "password notice shown, days:" << days << " modal:" << (days == 0);
}

void CMainWndController::_showResetPwdForceWebWnd()
{
    if (!m_workspaceModel) {
        return;
    }
    std::weak_ptr<CMainWndController> weak = weak_from_this();
    // First of two requests: the page's address comes first and the token is asked for only when
    // there is an address to use it with. A refusal is logged and no window opens.
    m_workspaceModel->GetCEntAppUrl(QString::fromLatin1(kAppPwd)).then([weak, this](const std::pair<bool, QString>& answer) {
        if (!weak.lock()) {
            return;
        }
        if (!answer.first) {
            ZLOG_ERROR << "GetCEntAppUrl fail, appId:" << kAppPwd;
            return;
        }
        _replaceResetPwdTokenAndOpenWebWnd(QString::fromLatin1(kAppPwd), answer.second);
    });
}

void CMainWndController::_replaceResetPwdTokenAndOpenWebWnd(const QString& appId, const QString& url)
{
    std::weak_ptr<CMainWndController> weak = weak_from_this();
    // The model is used without a null test here because the caller has made one. Without a token
    // no window is opened.
    m_workspaceModel->GetEntIdentifyToken().then([weak, this, appId, url](const std::pair<bool, QString>& answer) {
        if (!weak.lock()) {
            return;
        }
        if (!answer.first) {
            ZLOG_ERROR << "m_workspaceModel->GetEntIdentifyToken fail.";
            return;
        }
        // No part of the token goes to the log, and it goes only to the enterprise's own hosts.
        ZLOG_INFO << "AppId:" << appId << ", url:" << QUrl(url).adjusted(QUrl::RemoveQuery).toString()
                  << ", Identify token length: " << answer.second.size();
        const auto context = GetModelContext();
        // With no model context the address counts as foreign. The page then still opens, but with
        // the address unchanged and no token added.
        const bool enterprise = context && context->IsEnterpriseUrl(QUrl(url));
        const QString address = enterprise ? AppendTokenToAppUrl(url, answer.second) : url;
        _openChangePwdWnd(address);
    });
}

// --- hotkeys

void CMainWndController::_initHotKey()
{
    QString screenShotKey = QString::fromLatin1(kDefaultScreenShotKey);
    QString activeWndKey;
    if (m_settingModel) {
        // An empty setting keeps the built-in screenshot key. The show-window key has no such
        // default and may stay empty.
        if (!m_settingModel->GetHotKeyScreenShot().isEmpty()) {
            screenShotKey = m_settingModel->GetHotKeyScreenShot();
        }
        activeWndKey = m_settingModel->GetHotKeyActiveWnd();
    } else if (m_hooks.hotKeys) {
        const auto keys = m_hooks.hotKeys();
        if (!keys.first.isEmpty()) {
            screenShotKey = keys.first;
        }
        activeWndKey = keys.second;
    }
    if (g_hotKeysMade) {
        return;
    }
    m_screenShotHotKey = std::make_shared<QHotkey>(nullptr);
    // The second argument registers the key with the system at once. That can fail, for example
    // when another program holds the combination, so the result is logged below.
    m_screenShotHotKey->setShortcut(QKeySequence(screenShotKey, QKeySequence::NativeText), true);
    _check(connect(m_screenShotHotKey.get(), &QHotkey::activated, this, &CMainWndController::_onScreenShot),
           "screenshot hotkey");
    m_activeWndHotKey = std::make_shared<QHotkey>(nullptr);
    m_activeWndHotKey->setShortcut(QKeySequence(activeWndKey, QKeySequence::NativeText), true);
    _check(connect(m_activeWndHotKey.get(), &QHotkey::activated, this,
                   [this] {
                       // A minimized window is out of sight too: the key brings it back, not away.
                       if (m_mainWnd && m_mainWnd->isVisible() && !m_mainWnd->isMinimized()) {
                           m_mainWnd->close();
                       } else {
                           _onTrayClicked(QString());
                       }
                   }),
           "show-window hotkey");
    g_hotKeysMade = true;
    ZLOG_INFO << "hotkeys: screenshot " << screenShotKey << " registered:" << m_screenShotHotKey->isRegistered()
              << ", show window " << activeWndKey << " registered:" << m_activeWndHotKey->isRegistered();
}

void CMainWndController::_onScreenShot()
{
    // Without a screenshot instance the key press is ignored.
    if (auto* shot = CNiuNiuScreenshotInstance::GetInstance()) {
        shot->Shot(nullptr);
    }
}
