// The chat controller's application side: application session menus, the message-menu
// configuration, links (with and without the identity token), link pages and group polls.

#include "im_controller.h"

#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "ui/chat/im_wnd.h"
#include "ui/apps/web_view_containter.h"

#include "client_utils/gui/link_helpers.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/url_token.h"
#include "data/content_segments.h"
#include "data/net/info_service.h"
#include "model/app_model.h"
#include "model/login_info.h"
#include "model/session_model.h"
#include "model/workspace_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineView>

namespace {

// Links the chat window to application menus, web pages and group polls. Requests go out through
// the session and workspace models; most answers return as signals wired in _connectAppSide, while
// the identity token comes back to a continuation in _openWithToken. Poll and link-page answers
// carry just a request id, so the session, and for a clicked poll its message, must be stored
// under that id before the request is sent. Poll pages share one reusable window, while each link
// page gets a window of its own.
const QString kPreload = QStringLiteral("appPreload");
const QString kMsgMenuCfg = QStringLiteral("chatMsgMenuCfg");

} // namespace

// --- pure rules

CWebViewContainter* CIMController::VoteWnd() const
{
    return m_voteWnd;
}

// Without a message, or when no segment holds a non-zero vote id, the URL is returned untouched.
// The loop does not stop at the first match, so the last id found wins.
QString CIMController::VoteUrl(const QString& url, const CMsgInfo* msg)
{
    int voteId = 0;
    if (msg) {
        for (const auto& seg : msg->segments) {
            if (const auto opt = std::dynamic_pointer_cast<UIOptSegment>(seg); opt && opt->type == 13 && opt->voteId) {
                voteId = opt->voteId;
            } else if (const auto vote = std::dynamic_pointer_cast<UIVoteSegment>(seg); vote && vote->voteId) {
                voteId = vote->voteId;
            }
        }
    }
    if (voteId == 0) {
        return url;
    }
    // The id goes in as a query item: the server's URL may already carry a query or a fragment.
    QUrl out(url);
    QUrlQuery query(out);
    // Dropping an existing item first keeps the id single: with vote 7, "page?a=1&voteId=3#top"
    // becomes "page?a=1&voteId=7#top", fragment included.
    query.removeAllQueryItems(QStringLiteral("voteId"));
    query.addQueryItem(QStringLiteral("voteId"), QString::number(voteId));
    out.setQuery(query);
    return out.toString();
}

CIMController::LinkRoute CIMController::RouteOfLink(const QString& link)
{
    // Text with no scheme, such as "docs/a.txt", yields an empty one, and "C:/a.txt" yields "c";
    // both are asked about first. Surrounding blanks and capitals do not change the route.
    const QString scheme = QUrl(link.trimmed()).scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        return LinkRoute::Browser;
    }
    return LinkRoute::AskFirst;
}

QString CIMController::TokenUrl(const QString& url, const QString& token, const QString& account, bool withAccount,
                               bool mayCarry)
{
    if (!mayCarry) {
        // Not an enterprise https address: the page opens, the token stays home.
        return url;
    }
    return withAccount ? AppendTokenAndAccountToAppUrl(url, token, account)
                       : AppendTokenToAppUrl(url, token);
}

// --- application session menus and the message-menu configuration

void CIMController::_connectAppSide()
{
    _connectSmsSide();
    // A model that is absent just has its connections skipped.
    if (m_sessionModel) {
        _check(connect(m_sessionModel.get(), &CSessionModel::onGetChatExtVoteSucc, this,
                       &CIMController::_onGetChatExtVoteDone),
               "onGetChatExtVoteSucc");
        _check(connect(m_sessionModel.get(), &CSessionModel::onGetAppSessLinkPicUrlSucc, this,
                       &CIMController::_onGetAppSessLinkPicUrlDone),
               "onGetAppSessLinkPicUrlSucc");
        _check(connect(m_sessionModel.get(), &CSessionModel::onCustomMenuInfoListUpdateSucc, this,
                       &CIMController::_onGetCustomMenuInfoListDone),
               "onCustomMenuInfoListUpdateSucc");
    }
    if (m_workspaceModel) {
        _check(connect(m_workspaceModel.get(), &CWorkspaceModel::onGetAppMenuInfoListSucc, this,
                       &CIMController::_onGetAppMenuInfoListDone),
               "onGetAppMenuInfoListSucc");
    }
}

void CIMController::_onGetAppMenuInfoListDone(QString sessId, AppMenuInfoList menuList)
{
    // The answer may arrive after the user has switched sessions; without this test the window
    // would get another application's menu.
    if (!_imWnd() || m_imWnd->GetSessionId() != sessId) {
        return;
    }
    if (menuList.empty()) {
        m_imWnd->SetAppToolBtnVisible(false);
        return;
    }
    // The list is filled before the button appears, so the button cannot be shown with the
    // previous menu still behind it.
    m_imWnd->SetAppMenuList(menuList);
    m_imWnd->SetAppToolBtnVisible(true);
}

void CIMController::_onGetCustomMenuInfoListDone(QString menuType, qint64 /*version*/, CustomMenuInfoList list)
{
    if (menuType == kMsgMenuCfg) {
        // Stored even when no window exists, so the configuration is kept and not lost with the
        // signal. Other menu types are ignored.
        m_msgMenuCfg = std::move(list);
        // The multi-select bar offers the server's actions beside its own.
        if (CIMWnd* wnd = _imWnd()) {
            wnd->SetMultiSelectMenuList(m_msgMenuCfg);
        }
    }
}

// Fetches the token, builds the final address and hands it to open. That callback runs only after
// a successful answer and while the controller lives, which is why callers may capture this
// directly.
void CIMController::_openWithToken(const QString& url, bool withAccount, std::function<void(const QString&)> open)
{
    if (!m_workspaceModel) {
        return;
    }
    AppModel* app = AppModel::GetInstance();
    const QString account = withAccount && app ? app->GetLoginInfo().account : QString();
    // Judged on the address as given, before anything is appended. A false result does not stop
    // the page; TokenUrl then returns the address unchanged.
    const bool mayCarry = CInfoService::MayCarryIdentityToken(url);
    const QPointer<CIMController> self(this);
    m_workspaceModel->GetEntIdentifyToken().then(
        [self, url, account, withAccount, mayCarry, open](const std::pair<bool, QString>& answer) {
            if (!self) {
                return;
            }
            if (!answer.first) {
                self->_showTipWnd(tr("The page could not be opened: the server gave no sign-in token"),
                                  QStringLiteral(":/common_res/10000_001.png"), 3000);
                return;
            }
            open(TokenUrl(url, answer.second, account, withAccount, mayCarry));
        });
}

void CIMController::_onUIAppMenuClick(QString sessId, AppMenuInfo menuInfo)
{
    switch (menuInfo.type) {
    case AppMenuInfo::kView:
        _openWithToken(menuInfo.url, false, [this](const QString& url) { _openWeb(QUrl::fromUserInput(url)); });
        break;
    case AppMenuInfo::kClick:
        if (m_workspaceModel) {
            // Nothing opens for this kind of item: the click only sends the item's key to the
            // server side through the model.
            m_workspaceModel->GetAppMenuMsg(sessId, menuInfo.key);
        }
        break;
    case AppMenuInfo::kHome: {
        const auto apps = CEntAppMgrSubController::GetInstance();
        if (!apps) {
            break;
        }
        if (sessId.contains(QLatin1String("sysExmailAssistant"))) {
            apps->OpenEntApp();
        } else if (sessId.contains(QLatin1String("sysDailyReportAssistant"))) {
            QString appSess = sessId;
            // The user's own gid is cut from the session id: for gid 42,
            // "sysDailyReportAssistant-42" becomes "sysDailyReportAssistant".
            appSess.remove(QLatin1Char('-') + QString::number(m_myGid));
            apps->OpenEntAppSess(appSess, QString());
        }
        break;
    }
    default:
        break;
    }
}

void CIMController::_onTopButtonMenuItem(CustomMenuInfo menuItem, QString sessId)
{
    // The custom-menu operation windows belong to the enterprise-app side.
    if (m_customMenuOpt) {
        m_customMenuOpt(menuItem, sessId);
    } else {
        ZLOG_INFO << "_onTopButtonMenuItem: no custom menu handler";
    }
}

// --- links

void CIMController::_onUIMsgLinkSingleSignOn(int32_t mode, QString url, int32_t application)
{
    // The tab's text; the app manager's opening by id takes an app id, never an address.
    // The open runs only while the controller lives (_openWithToken checks).
    const QString title = application == 1 ? tr("Meetings management") : tr("Application management");
    _openWithToken(url, true, [this, mode, title](const QString& withToken) {
        // Mode 2 opens a tab in the application manager, and nothing opens if there is no manager;
        // other modes go to _openWeb.
        if (mode == 2) {
            if (const auto apps = CEntAppMgrSubController::GetInstance()) {
                apps->OpenEntAppTab(withToken, title);
            }
            return;
        }
        _openWeb(QUrl(withToken));
    });
}

void CIMController::_onOpenShareDrivePath(QString url)
{
    // A message's link is the sender's text: web and mail links open as they stand, with no token;
    // anything else (a local path, another scheme) is asked about first.
    if (RouteOfLink(url) == LinkRoute::Browser) {
        _openWeb(QUrl(url.trimmed()));
        return;
    }
    if (m_sessionModel) {
        QObject* from = sender();
        // The sender is kept silent while the call runs, so it cannot emit another link meanwhile.
        // Its earlier state is restored afterwards, not simply false, so a block set elsewhere
        // survives. sender() is null when this is called directly and not through a signal.
        const bool blocked = from ? from->blockSignals(true) : false;
        m_sessionModel->OpenExternalLink(url);
        if (from) {
            from->blockSignals(blocked);
        }
    }
}

// --- link pages and polls

void CIMController::_onUiJumpToMpNewsLinkUrl(QString sessId, QString appLinkOrUrl)
{
    if (!m_sessionModel) {
        return;
    }
    const QString reqId = ClientUtils::CreateUuid();
    m_reqSessIdMap[reqId] = sessId;
    m_sessionModel->GetAppSessLinkPicUrl(reqId, sessId, appLinkOrUrl);
}

void CIMController::_onGetAppSessLinkPicUrlDone(QString reqId, QString linkUrl)
{
    const auto pending = m_reqSessIdMap.find(reqId);
    if (pending == m_reqSessIdMap.end()) {
        return;
    }
    // Copied before the erase, which invalidates the iterator. With the entry gone, a second
    // answer for the same id is ignored.
    const QString sessId = pending->second;
    m_reqSessIdMap.erase(pending);
    const auto show = m_imShowInfoCache.find(sessId);
    auto* wnd = new CWebViewContainter(nullptr);
    // The window has no parent and nothing here keeps a pointer to it, so it must delete itself on
    // closing.
    wnd->setAttribute(Qt::WA_DeleteOnClose);
    wnd->setWindowTitle(show == m_imShowInfoCache.end() ? QString() : show->second.title);
    wnd->LoadUrl(QUrl(linkUrl));
    wnd->resize(650, 520);
    ClientUtils::MoveToCursorScreenCenter(wnd);
    wnd->show();
}

void CIMController::_onUIOpenVoteWnd(QString sessId, int voteType)
{
    if (!m_sessionModel) {
        return;
    }
    const QString reqId = ClientUtils::CreateUuid();
    // No message is stored on this path, so the answer's URL is loaded without a vote id added.
    m_reqSessIdMap[reqId] = sessId;
    m_sessionModel->GetChatExtVote(reqId, sessId, voteType);
}

void CIMController::_onUiVoteWidgetClick(CMsgInfo msg)
{
    if (!m_sessionModel) {
        return;
    }
    const QString reqId = ClientUtils::CreateUuid();
    m_reqSessIdMap[reqId] = msg.sessionId;
    // The answer brings back only the id and a URL; VoteUrl needs the message's segments to find
    // which poll was clicked.
    m_voteMsgs[reqId] = msg;
    m_sessionModel->GetChatExtVote(reqId, msg.sessionId, 0);
}

CWebViewContainter* CIMController::_ensureVoteWnd()
{
    if (!m_voteWnd) {
        m_voteWnd = new CWebViewContainter(nullptr);
        connect(m_voteWnd.data(), &CWebViewContainter::onUiWebWndCloseOptAbort, this, [this](const QString&) {
            if (m_voteWnd) {
                // The window is the sender of this signal, so its deletion waits for the event
                // loop. The pointer is cleared at once, and the next poll builds a new window.
                m_voteWnd->deleteLater();
            }
            m_voteWnd = nullptr;
        });
    }
    return m_voteWnd;
}

void CIMController::_onGetChatExtVoteDone(QString reqId, QString url)
{
    if (m_reqSessIdMap.count(reqId) == 0) {
        return;
    }
    const bool preload = url.contains(kPreload);
    // Only a visible window blocks the preload; a hidden or absent one is filled as usual.
    if (preload && m_voteWnd && m_voteWnd->isVisible()) {
        // A late preload answer must not replace the poll the user is looking at.
        return;
    }
    const auto msg = m_voteMsgs.find(reqId);
    const QString target = VoteUrl(url, msg == m_voteMsgs.end() ? nullptr : &msg->second);
    CWebViewContainter* wnd = _ensureVoteWnd();
    wnd->setWindowTitle(tr("Group poll"));
    wnd->LoadUrl(QUrl(target));
    wnd->resize(700, 640);
    if (QWebEngineView* view = wnd->GetWebView()) {
        view->setContextMenuPolicy(Qt::NoContextMenu);
    }
    ClientUtils::MoveToCursorScreenCenter(wnd);
    // A preloaded page stays hidden. The next ordinary answer reuses that window, loads its own
    // address and brings it to the front.
    if (!preload) {
        ClientUtils::ShowInFront(wnd);
    }
}
