/*
 * Runs the quick search from keystroke to opened chat. A text change stores the keyword, registers
 * a request id and starts one search, which is answered in three parts: users, sessions, apps.
 * Each part is checked against keyword and id, kept in its own member and appended to one shared
 * list. The user part has to come first because it clears the list, and the app part last because
 * it retires the id. Hooks, where set, take the place of the models. Init must run before anything
 * else, since the other methods use m_searchWnd unchecked.
 */
#include "search_controller.h"

#include "ui/chat/controller/im_controller.h"
#include "ui/contacts/search/main_search_list_view.h"
#include "ui/contacts/search/main_search_wnd.h"
#include "ui/contacts/search/search_list_item_info.h"

#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "model/app_model.h"
#include "model/avatar_model.h"
#include "model/search_model.h"
#include "model/session_model.h"
#include "platform/log_stream_qt.h"
#include "win_window.h"

#include <QFileInfo>

namespace {

constexpr int kMemberMatch = CSearchDataMgr::kMatchMember;
const char kMoreIcon[] = ":/searchwnd/20000_019_1x.png";
const char kGroupAvatar[] = ":/common_res/10000_039.png";

bool IsExpander(int32_t type)
{
    return type == int32_t(SearchItemType::MoreUser) || type == int32_t(SearchItemType::MoreSession) ||
           type == int32_t(SearchItemType::MoreEntApp);
}

// Reads back only the fields that a click needs; the others keep their defaults.
SearchListItemInfo ItemAt(const QModelIndex& index)
{
    SearchListItemInfo item;
    item.type = index.data(SearchListRole::TypeRole).toInt();
    item.gid = index.data(SearchListRole::GidRole).toLongLong();
    item.itemId = index.data(SearchListRole::ItemIdRole).toString();
    item.count = index.data(SearchListRole::CountRole).toInt();
    item.isCollapsed = index.data(SearchListRole::CollapsedRole).toBool();
    return item;
}

} // namespace

CSearchController::CSearchController() = default;

CSearchController::~CSearchController() = default;

void CSearchController::Init(QWidget* mainWnd)
{
    Init(mainWnd, CSearchModel::GetInstance(), AppModel::GetInstance()->GetSessionModel());
}

void CSearchController::Init(QWidget* mainWnd, std::shared_ptr<CSearchModel> searchModel,
                             std::shared_ptr<CSessionModel> sessionModel)
{
    // The main window owns the popup as its child; the shared pointer lets go of it only while it lives.
    auto* popupWnd = new CMainSearchWnd(mainWnd);
    const QPointer<CMainSearchWnd> owned = popupWnd;
    // The QPointer turns null when the main window deletes its child, and deleting null does
    // nothing, so the popup is never deleted twice.
    m_searchWnd = std::shared_ptr<CMainSearchWnd>(popupWnd, [owned](CMainSearchWnd*) { delete owned.data(); });
    m_searchWnd->hide();
    m_searchList = m_searchWnd->GetSearchListView();
    m_enterList = m_searchWnd->GetGlobalSearchEnter();
    m_searchWnd->ResetSearchWnd();
    m_searchWnd->InitAdvancedSearchItems();
    m_searchModel = std::move(searchModel);
    m_sessionModel = std::move(sessionModel);
    m_mainWnd = mainWnd;
    if (m_searchModel) {
        connect(m_searchModel.get(), &CSearchModel::onSearchUserSucc, this, &CSearchController::_onSearchUserDone);
        connect(m_searchModel.get(), &CSearchModel::onSearchSessSucc, this, &CSearchController::_onSearchSessDone);
        connect(m_searchModel.get(), &CSearchModel::onSearchEntAppSucc, this, &CSearchController::_onSearchEntAppDone);
    }
    connect(m_searchList, &CMainSearchListView::itemClicked, this, &CSearchController::_onItemClicked);
    const QPointer<CMainSearchWnd> popup = m_searchWnd.get();
    // The result page and the no-result page have separate entry lists; both hide the popup first
    // and then ask for the global search.
    for (CMainSearchListView* enter : {m_searchWnd->GetGlobalSearchEnter(), m_searchWnd->GetGlobalSearchEnter2()}) {
        if (enter != nullptr) {
            connect(enter, &CMainSearchListView::itemClicked, this, [this, popup] {
                if (popup) {
                    popup->hide();
                }
                emit onOpenGlobalSearchView();
            });
        }
    }
    connect(m_searchList->GetDelegate(), &SearchListItemDelegate::onShowUserInfoCard, this,
            &CSearchController::_onShowUserInfoCard);
    connect(m_searchList, &CMainSearchListView::itemDbClicked, this, &CSearchController::_onItemDbClicked);
}

void CSearchController::_onUISearchEditTextChange(const QString& text)
{
    // Stored before the test for empty text, so that clearing the box also makes late answers fail
    // _isAwaited.
    m_keyword = text;
    if (text.isEmpty()) {
        m_searchWnd->ResetSearchWnd();
        return;
    }
    // The popup opens before any answer is in; rows of the previous search stay until the user
    // part clears them.
    m_searchWnd->ShowResultPage();
    const QString reqId = ClientUtils::CreateUuid();
    // Registered before the search starts, so an answer delivered during the call itself is still
    // accepted.
    m_reqIds.insert(reqId);
    if (m_hooks.search) {
        m_hooks.search(reqId, m_keyword);
    } else if (!m_searchModel) {
        m_searchModel = CSearchModel::GetInstance();
    }
    if (!m_hooks.search && m_searchModel) {
        m_searchModel->SearchUserAndSessAndEntApp2(reqId, m_keyword);
    }
    // The advanced-search tile belongs to the empty box, so it closes as soon as there is text.
    emit onCloseGlobalSearchEnter();
}

// The id tells this controller's requests from others made on the same model, whose signals reach
// every receiver. The keyword drops outdated answers: one for "ab" is refused once the box holds
// "abc".
bool CSearchController::_isAwaited(const QString& reqId, const QString& keyword) const
{
    return keyword == m_keyword && m_reqIds.count(reqId) > 0;
}

SearchListItemInfo CSearchController::_userRow(const SearchHotUserInfo& hit) const
{
    SearchListItemInfo item;
    item.type = int32_t(SearchItemType::User);
    item.gid = hit.gid;
    // The display name wins; only when it is empty is a name put together from account and
    // chsName. The match is then marked in whichever name was chosen.
    QString name = hit.displayName;
    if (name.isEmpty()) {
        const int mode = m_hooks.nameDisplayMode ? m_hooks.nameDisplayMode() : CIMController::kDefaultNameDisplayMode;
        name = ClientUtils::FormatUserName(mode, hit.account, hit.chsName);
    }
    item.text = SearchRowText::MarkedUserName(name, hit);
    item.detail = hit.depts;
    if (m_hooks.userAvatar) {
        item.avatar = m_hooks.userAvatar(hit.gid);
    } else if (const auto avatars = CAvatarSubModel::GetInstance()) {
        item.avatar = avatars->GetSingleAvatar(hit.gid, true);
    }
    return item;
}

SearchListItemInfo CSearchController::_sessRow(const SearchShowSessionInfo& hit) const
{
    SearchListItemInfo item;
    item.type = int32_t(SearchItemType::Session);
    item.itemId = hit.sessionId;
    item.text = SearchRowText::MarkedSessTitle(hit);
    // The first source that applies wins: the fixed picture for a group, the hit's own file if it
    // exists on disk, the hook, then the avatar model. If none applies, the path stays empty.
    if (hit.sessionInfo.isGroup) {
        item.avatar = QString::fromLatin1(kGroupAvatar);
    } else if (!hit.avatar.isEmpty() && QFileInfo::exists(hit.avatar)) {
        item.avatar = hit.avatar;
    } else if (m_hooks.sessAvatar) {
        item.avatar = m_hooks.sessAvatar(hit.sessionId);
    } else if (const auto avatars = CAvatarSubModel::GetInstance()) {
        item.avatar = avatars->GetAvatarPath(hit.sessionId, false);
    }
    item.isGroup = hit.sessionInfo.isGroup;
    // In a session row count is the number of members, while in an expander row it is the number
    // of hits.
    item.count = static_cast<int32_t>(hit.sessionInfo.members.size());
    // A member match is left unmarked in the title, so the matching text travels in containText
    // instead.
    if (hit.match && hit.match->matchType == kMemberMatch) {
        item.containText = hit.match->text;
    }
    return item;
}

SearchListItemInfo CSearchController::_appRow(const SearchEntAppInfo& hit) const
{
    SearchListItemInfo item;
    item.type = int32_t(SearchItemType::EntApp);
    item.itemId = hit.appId;
    item.text = hit.match ? SearchRowText::Make(hit.appName, hit.match->start, hit.match->length)
                          : SearchRowText::Make(hit.appName, 0, 0);
    item.avatar = hit.iconPath;
    return item;
}

// Gives 0 for a type that is no expander, which makes _toggleGroup return without touching the
// list.
int CSearchController::_hitCount(int32_t expanderType) const
{
    switch (SearchItemType(expanderType)) {
    case SearchItemType::MoreUser:
        return m_users.size();
    case SearchItemType::MoreSession:
        return m_sessions.size();
    case SearchItemType::MoreEntApp:
        return m_apps.size();
    default:
        return 0;
    }
}

// Every type other than the first two falls through to the apps, so pass expander types only, with
// i below _hitCount of the same type.
SearchListItemInfo CSearchController::_hitRow(int32_t expanderType, int i) const
{
    switch (SearchItemType(expanderType)) {
    case SearchItemType::MoreUser:
        return _userRow(m_users.at(i));
    case SearchItemType::MoreSession:
        return _sessRow(m_sessions.at(i));
    default:
        return _appRow(m_apps.at(i));
    }
}

// Appends a title, at most kGroupRows hits and, if there are more, an expander row; an empty group
// adds nothing, not even its title. If kGroupRows were 3, 5 hits would give a title, 3 rows and an
// expander with count 5. _toggleGroup relies on the expander directly following its group's hits.
void CSearchController::_addGroup(int32_t expanderType, const QString& title, int count,
                                  const std::function<SearchListItemInfo(int)>& row)
{
    if (count == 0) {
        return;
    }
    SearchListItemInfo head;
    head.type = int32_t(SearchItemType::Title);
    head.text = title;
    m_searchList->InsertItem(head, m_searchList->GetItemCount());
    for (int i = 0; i < count && i < kGroupRows; ++i) {
        m_searchList->InsertItem(row(i), m_searchList->GetItemCount());
    }
    if (count > kGroupRows) {
        SearchListItemInfo more;
        more.type = expanderType;
        more.moreIcon = QString::fromLatin1(kMoreIcon);
        more.text = tr("Display all");
        more.count = count;
        more.isCollapsed = true;
        m_searchList->InsertItem(more, m_searchList->GetItemCount());
    }
}

void CSearchController::_onSearchUserDone(QString reqId, QString keyword, SearchHotUserInfoList users)
{
    if (!_isAwaited(reqId, keyword)) {
        return;
    }
    // Where the hook is set, the box's present text is asked as well, so no rows appear for a box
    // that is already empty.
    if (m_hooks.searchText && m_hooks.searchText().isEmpty()) {
        return;
    }
    // Removes the rows of all three groups, so a session or app part arriving earlier would lose
    // its rows here.
    m_searchList->ClearItems();
    m_users = std::move(users);
    _addGroup(int32_t(SearchItemType::MoreUser), tr("Contacts"), m_users.size(),
              [this](int i) { return _userRow(m_users.at(i)); });
    // m_sessions and m_apps still hold the previous search's hits at this point, so the users
    // alone decide the page. A switch to the no-result page is provisional: the next parts can
    // bring the result page back.
    if (!m_users.isEmpty()) {
        m_searchWnd->ShowResultPage();
    } else {
        m_searchWnd->ShowNoResultPage();
    }
}

void CSearchController::_onSearchSessDone(QString reqId, QString keyword, SearchShowSessionInfoList sessions)
{
    if (!_isAwaited(reqId, keyword)) {
        return;
    }
    m_sessions = std::move(sessions);
    _addGroup(int32_t(SearchItemType::MoreSession), tr("Group Chat session"), m_sessions.size(),
              [this](int i) { return _sessRow(m_sessions.at(i)); });
    // The apps are left out of this test because m_apps is not yet from this search.
    if (!m_users.isEmpty() || !m_sessions.isEmpty()) {
        m_searchWnd->ShowResultPage();
        // Row 0 is the title of the first group present, so row 1 is its first hit.
        m_searchList->SetCurrentRow(1);
    } else {
        m_searchWnd->ShowNoResultPage();
    }
}

void CSearchController::_onSearchEntAppDone(QString reqId, QString keyword, SearchEntAppInfoList apps)
{
    if (!_isAwaited(reqId, keyword)) {
        return;
    }
    // Only the last part retires the id; doing so earlier would make _isAwaited refuse the parts
    // still to come.
    m_reqIds.erase(reqId);
    m_apps = std::move(apps);
    _addGroup(int32_t(SearchItemType::MoreEntApp), tr("Enterprise application"), m_apps.size(),
              [this](int i) { return _appRow(m_apps.at(i)); });
    if (!m_users.isEmpty() || !m_sessions.isEmpty() || !m_apps.isEmpty()) {
        m_searchWnd->ShowResultPage();
        m_searchList->SetCurrentRow(1);
    } else {
        m_searchWnd->ShowNoResultPage();
    }
}

void CSearchController::_onItemDbClicked(const QModelIndex& index)
{
    Q_UNUSED(index)
}

// Shows or removes the hits beyond kGroupRows, with row being the expander's own position. If
// kGroupRows were 3, a first group of 5 hits would have its expander at row 4. Expanding inserts
// hits at rows 4 and 5 and pushes the expander to 6; collapsing from 6 removes rows 5 and 4 and
// brings it back to 4. The collapsed flag is therefore written at the shifted row, not at row.
void CSearchController::_toggleGroup(int row, const SearchListItemInfo& expander)
{
    const int n = _hitCount(expander.type);
    if (n <= kGroupRows) {
        return;
    }
    if (expander.isCollapsed) {
        for (int i = kGroupRows; i < n; ++i) {
            m_searchList->InsertItem(_hitRow(expander.type, i), row + (i - kGroupRows));
        }
        m_searchList->SetItemData(row + n - kGroupRows, false, SearchListRole::CollapsedRole);
    } else {
        // Goes from the bottom up, so a removal does not shift the rows still to be removed.
        for (int i = row - 1; i >= row - (n - kGroupRows); --i) {
            m_searchList->RemoveItem(i);
        }
        m_searchList->SetItemData(row - (n - kGroupRows), true, SearchListRole::CollapsedRole);
    }
}

// Opens the target by row type, through the hook if there is one and otherwise through the session
// model. Apps have no model to fall back on, so without a hook they only leave a log line. Other
// row types, such as titles, open nothing.
void CSearchController::_open(const SearchListItemInfo& item)
{
    const QString reqId = ClientUtils::CreateUuid() + QStringLiteral("-search");
    switch (SearchItemType(item.type)) {
    case SearchItemType::User:
        if (m_hooks.openSingle) {
            m_hooks.openSingle(reqId, item.gid);
        } else if (m_sessionModel) {
            const qint64 me = m_hooks.myGid ? m_hooks.myGid() : AppModel::GetInstance()->GetGid();
            m_sessionModel->PrepareCreateSingleSess(reqId, me, item.gid);
        }
        break;
    case SearchItemType::Session:
        if (m_hooks.openSess) {
            m_hooks.openSess(reqId, item.itemId);
        } else if (m_sessionModel) {
            m_sessionModel->OpenSess(reqId, item.itemId);
        }
        break;
    case SearchItemType::EntApp:
        // This one id has its own hook, which takes no arguments; other apps are opened by id.
        if (item.itemId == QLatin1String("sysExmailAssistant")) {
            if (m_hooks.openEntApp) {
                m_hooks.openEntApp();
            } else {
                ZLOG_INFO << "no enterprise-app manager to open the mail assistant";
            }
        } else if (m_hooks.openEntAppSess) {
            m_hooks.openEntAppSess(item.itemId, QString());
        } else {
            ZLOG_INFO << "no enterprise-app manager to open the app" << item.itemId;
        }
        break;
    default:
        break;
    }
}

void CSearchController::_onItemClicked(const QModelIndex& index)
{
    if (!index.isValid()) {
        ZLOG_ERROR << "QModelIndex is invalid";
        return;
    }
    // Copied out before anything changes, because a plain model index must not be relied on once
    // rows are inserted or removed.
    const SearchListItemInfo item = ItemAt(index);
    if (IsExpander(item.type)) {
        // An expander only changes the list; returning here keeps the popup and the search text as
        // they are.
        _toggleGroup(index.row(), item);
        return;
    }
    _open(item);
    if (m_hooks.clearSearchText) {
        m_hooks.clearSearchText();
    }
    m_searchWnd->hide();
}

void CSearchController::_onLineEditKeyPress(int type)
{
    m_searchList->DoKeyPress(type);
}

void CSearchController::_onShowUserInfoCard(qint64 gid, QPoint pos)
{
    // Places the card 10 pixels right of the popup's right edge: with the popup's left edge at
    // screen x 100 and its width of 300, x is 410. The height follows pos, which must be in screen
    // coordinates like x.
    const int x = m_searchWnd->mapToGlobal(QPoint(m_searchWnd->width(), m_searchWnd->height())).x() + 10;
    if (m_hooks.showUserInfoTip) {
        m_hooks.showUserInfoTip(gid, QPoint(x, pos.y()), true);
    } else {
        ZLOG_INFO << "no user card to show for" << gid;
    }
}

void CSearchController::ShowGlobalSearchEnter(QPoint pos, bool show)
{
    if (!show) {
        emit onCloseGlobalSearchEnter();
        return;
    }
    // One tile at a time: the box asks again each time it is emptied while it has the focus.
    emit onCloseGlobalSearchEnter();
    // No pointer is kept: the main window owns the tile, and closing deletes it. The connections
    // below are the only way this class reaches it again, and Qt drops them with the tile.
    auto* tile = new CGlobalSearchEnterWnd(m_mainWnd.data());
    connect(tile, &CGlobalSearchEnterWnd::onClickToEnterGlobalSearch, this, &CSearchController::onOpenGlobalSearchView);
    connect(this, &CSearchController::onCloseGlobalSearchEnter, tile, &QWidget::close);
    if (auto* window = qobject_cast<CWinWindow*>(m_mainWnd.data())) {
        connect(window, &CWinWindow::_onHideInfoWnd, tile, &QWidget::close);
    }
    // The tile is a child of the main window, so pos counts from that window's top left corner,
    // not the screen's.
    tile->move(pos);
    tile->show();
}

// As with the tile, pos is relative to the main window, the popup's parent.
void CSearchController::MoveSearchWnd(QPoint pos)
{
    m_searchWnd->move(pos);
}
