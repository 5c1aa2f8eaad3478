/*
 * Runs a modal window in which sessions are gathered in a chosen list from two sides, the recent
 * rows and the search hits. Both sides feed the same chosen rows, keyed by session id, so a tick
 * made on one side is mirrored on the other. Backend answers arrive as signals and are matched to
 * this picker by the request ids it keeps pending. OK passes the chosen ids to the callback, while
 * a session created from here is passed on alone as soon as the backend reports it. Presence is
 * cached per person and pushed into both lists.
 */
#include "forward_select_sess_controller.h"

#include "org_select_user_controller.h"

#include "ui/contacts/org_item_data.h"
#include "org_select_wnd.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/contacts/search/main_search_list_view.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"

#include "core/log_message.h"

#include "custom_message_box.h"

#include <QPointer>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <iterator>

namespace {

// Hits shown in a search section before a "Display all" row takes the place of the rest. The
// expand and collapse arithmetic in _onUiSearchItemClicked relies on the same number.
constexpr int kShownPerSection = 5;
const char* const kMoreIcon = ":/searchwnd/20000_019_1x.png";

// One source shared by the pickers, held in a function-local static so that it exists from the
// first call, whichever of the setter, the query or a constructor comes first.
CForwardSelectSessController::RecentSessSource& RecentSource()
{
    static CForwardSelectSessController::RecentSessSource source;
    return source;
}

// Types 10 and 11 are the interconnected counterparts of 0 and 1: _fillRecentTree lists 0 and 10
// as a person and 1 and 11 as a session row.
bool IsRcaSessType(int32_t type)
{
    return type == 10 || type == 11;
}

SearchListItemInfo TitleRow(const QString& text)
{
    SearchListItemInfo row;
    row.type = static_cast<int32_t>(SearchItemType::Title);
    row.text = text;
    return row;
}

// The count is the section's full number of hits, not the number still hidden: 8 hits give 8 here,
// though 3 are hidden. The row starts collapsed, so the first click on it expands the section.
SearchListItemInfo MoreRow(SearchItemType type, int count)
{
    SearchListItemInfo row;
    row.type = static_cast<int32_t>(type);
    row.moreIcon = QString::fromLatin1(kMoreIcon);
    row.text = QObject::tr("Display all");
    row.count = count;
    row.isCollapsed = true;
    return row;
}

} // namespace

void CForwardSelectSessController::SetRecentSessSource(RecentSessSource source)
{
    RecentSource() = std::move(source);
}

bool CForwardSelectSessController::HasRecentSessSource()
{
    return static_cast<bool>(RecentSource());
}

// The window has no parent, so the destructor has to dispose of it. The gid, the views and the
// models are fetched before _fillRecentTree runs at the end, because that call builds session ids
// from the gid and writes into the recent view's model. shared_from_this() can't be used in here,
// as no shared pointer owns the object yet.
CForwardSelectSessController::CForwardSelectSessController()
    : m_selectWnd(new COrgSelectWnd(nullptr)), m_backend(IPickerBackend::Get())
{
    RegisterOrgItemMetaTypes();
    COrgSelectWnd* wnd = m_selectWnd.data();
    wnd->SetWndType(COrgSelectWnd::Forward);
    connect(wnd, &COrgSelectWnd::onSearchUserTextChanged, this,
            &CForwardSelectSessController::_onUiSearchForwardSessTextChanged);
    m_myGid = m_backend->MyGid();
    m_recentView = wnd->GetForwardSessTreeView();
    m_searchListView = wnd->GetForwardSessSearchListView();
    m_chosenModel = wnd->GetSelectedModel();
    connect(m_backend.get(), &IPickerBackend::onSearchUserSucc, this, &CForwardSelectSessController::_onSearchUserDone);
    connect(m_backend.get(), &IPickerBackend::onSearchSessSucc, this, &CForwardSelectSessController::_onSearchSessDone);
    connect(wnd, qOverload<QString>(&COrgSelectWnd::onUiRemoveForwardSessItem), this,
            &CForwardSelectSessController::_onUiRemoveSelectForwardSessItem);
    connect(wnd, &COrgSelectWnd::onUiCancelBtnClicked, this, &CForwardSelectSessController::_onUiCancelBtnClick);
    connect(wnd, &COrgSelectWnd::onUiOkBtnClicked, this, &CForwardSelectSessController::_onUiOkBtnClick);
    connect(wnd, &COrgSelectWnd::onUiCreateSessBtnClick, this, &CForwardSelectSessController::_onUiCreateSessBtnClick);
    connect(m_searchListView, &CMainSearchListView::itemClicked, this,
            &CForwardSelectSessController::_onUiSearchItemClicked);
    // The backend announces created sessions to whoever is connected, so the lambda forwards the
    // request id and _onCreatedSess drops those this picker didn't ask for.
    connect(m_backend.get(), &IPickerBackend::onCreateMultipleSessSucc, this,
            [this](QString reqId, CSessionInfo session, IMShowInfo, CUserInfoList, bool) {
                _onCreateMultipleSessDone(reqId, session);
            });
    connect(m_backend.get(), &IPickerBackend::onCreateSingleSessSucc, this,
            [this](QString reqId, CSessionInfo session, IMShowInfo, CUserInfo, bool) {
                _onCreateSingleSessDone(reqId, session);
            });
    connect(m_recentView, &QAbstractItemView::clicked, this,
            &CForwardSelectSessController::_onUiForwardRecentSessItemClicked);
    connect(m_backend.get(), &IPickerBackend::onUserStateChanged, this, [this](const std::set<qint64>& gids) {
        std::set<qint64> shown;
        // Of the people announced, those listed here are asked about again. set_intersection needs
        // both ranges sorted alike, which std::set guarantees; {3, 5, 9} announced against {5, 7,
        // 9} shown asks for 5 and 9.
        std::set_intersection(gids.begin(), gids.end(), m_shownPeople.begin(), m_shownPeople.end(),
                              std::inserter(shown, shown.end()));
        _askStates(shown);
    });
    _fillRecentTree(RecentSource() ? RecentSource()() : QVector<SessionItemInfo>());
}

// The window may already be gone, in which case the QPointer is null. deleteLater leaves the
// deletion to the event loop, so a window whose signal is still being handled isn't destroyed
// under its own call.
CForwardSelectSessController::~CForwardSelectSessController()
{
    if (m_selectWnd) {
        m_selectWnd->hide();
        m_selectWnd->deleteLater();
    }
}

void CForwardSelectSessController::_fillRecentTree(const QVector<SessionItemInfo>& rows)
{
    QStandardItemModel* model = m_recentView->GetModel();
    // Removing the rows deletes the items the map points to, so the map has to be emptied along
    // with them.
    model->removeRows(0, model->rowCount());
    m_recentRows.clear();
    // The model owns the item, and the map keeps a plain pointer to it under the session id, which
    // lets a tick or a presence change find the row without a scan.
    const auto append = [this, model](int32_t kind, const CSessItemData& sess) {
        COrgItemData org;
        org.type = kind;
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(org), OrgItemRole::OrgDataRole);
        item->setData(QVariant::fromValue(sess), OrgItemRole::SessDataRole);
        item->setData(true, OrgItemRole::CheckEnabledRole);
        model->appendRow(item);
        m_recentRows.insert(sess.sessId, item);
    };
    CSessItemData fileTransfer;
    // This row is keyed by the file assistant's session id, the same id a search hit on the user's
    // own gid gets, so ticking that hit ticks this row too.
    fileTransfer.sessId = ClientUtils::MakeFileAssistantSessId(m_myGid);
    fileTransfer.title = tr("File Transfer");
    fileTransfer.iconFlag = false;
    append(OrgItemKind::CheckSess, fileTransfer);
    for (const SessionItemInfo& row : rows) {
        // The file assistant has its row already, first.
        if (ClientUtils::IsFileAssistantSessId(row.sessionId)) {
            continue;
        }
        CSessItemData sess;
        sess.sessId = row.sessionId;
        sess.title = row.title;
        sess.interconnected = IsRcaSessType(row.sessType);
        // A row of type 10 becomes a person row marked interconnected, and one of type 11 a
        // session row marked likewise. Types other than 0, 1, 10 and 11 get no row, nor do person
        // rows with peerFlag set.
        if (row.sessType == 0 || row.sessType == 10) {
            if (row.peerFlag) {
                continue;
            }
            sess.gid = ClientUtils::GetPeerGidFromSessId(row.sessionId, m_myGid);
            // The presence the session list shows, until the presence model answers for it here.
            sess.state = row.userState;
            sess.gender = row.gender;
            // Seeds the cache, so a search hit on the same person shows this state even before the
            // presence answer arrives.
            m_states[sess.gid] = sess.state;
            append(OrgItemKind::CheckPerson, sess);
        } else if (row.sessType == 1 || row.sessType == 11) {
            sess.iconFlag = row.isGroup;
            append(OrgItemKind::CheckSess, sess);
        }
    }
    std::set<qint64> people;
    for (const auto& [gid, state] : m_states) {
        people.insert(gid);
    }
    _askStates(people);
}

// The people are added to m_shownPeople for good: later searches widen the set and nothing shrinks
// it, so a change is still followed for people from an earlier search.
void CForwardSelectSessController::_askStates(const std::set<qint64>& gids)
{
    m_shownPeople.insert(gids.begin(), gids.end());
    if (gids.empty()) {
        return;
    }
    // The answer may come after the picker has been destroyed. The callback holds a QPointer,
    // which is null by then, and doesn't keep the picker alive.
    const QPointer<CForwardSelectSessController> self(this);
    m_backend->GetUserStates(gids, [self](const std::map<qint64, int32_t>& states) {
        if (self) {
            self->_applyStates(states);
        }
    });
}

// Updates the cache first, for rows built later, then the rows already in the search list and the
// recent list. People missing from the answer keep their last known state.
void CForwardSelectSessController::_applyStates(const std::map<qint64, int32_t>& states)
{
    for (const auto& [gid, state] : states) {
        m_states[gid] = state;
        m_searchListView->SetUserState(gid, state);
    }
    for (QStandardItem* item : qAsConst(m_recentRows)) {
        auto sess = item->data(OrgItemRole::SessDataRole).value<CSessItemData>();
        const auto found = states.find(sess.gid);
        // Rows without a gid have no person behind them. The comparison with the old state avoids
        // a model change, and the repaint that follows it, when nothing differs.
        if (sess.gid != 0 && found != states.end() && found->second != sess.state) {
            sess.state = found->second;
            item->setData(QVariant::fromValue(sess), OrgItemRole::SessDataRole);
        }
    }
}

// Someone whose state hasn't been received counts as 0.
int32_t CForwardSelectSessController::_stateOf(qint64 gid) const
{
    const auto found = m_states.find(gid);
    return found == m_states.end() ? 0 : found->second;
}

// Needs the controller to be owned by a shared pointer, since shared_from_this() throws otherwise.
// Returns 0 without showing anything when the window is gone, else the result of the modal run.
int CForwardSelectSessController::ShowSelectWnd()
{
    if (!m_selectWnd) {
        return 0;
    }
    // The modal loop may outlive every other owner of this controller.
    const auto self = shared_from_this();
    return m_selectWnd->ExecOver(m_backend->MainWindow());
}

QSet<QString> CForwardSelectSessController::ChosenSessIds() const
{
    QSet<QString> ids;
    for (auto it = m_chosenRows.constBegin(); it != m_chosenRows.constEnd(); ++it) {
        ids.insert(it.key());
    }
    return ids;
}

// A session already chosen is left as it is, so ticking it from both lists gives one row. The
// model owns the new item; the map serves as the set of chosen ids.
void CForwardSelectSessController::_addChosen(const QString& sessId, const QString& name, const QString& icon)
{
    if (m_chosenRows.contains(sessId)) {
        return;
    }
    ParticipantItemInfo info;
    info.avatarPath = icon;
    info.name = name;
    info.sessId = sessId;
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(info), kParticipantInfoRole);
    m_chosenModel->appendRow(item);
    m_chosenRows.insert(sessId, item);
}

void CForwardSelectSessController::_removeChosen(const QString& sessId)
{
    // Runs from the last row up, so removing a row doesn't shift those still to be looked at. Rows
    // are matched by the session id in their data, not by the pointer in the map.
    for (int row = m_chosenModel->rowCount() - 1; row >= 0; --row) {
        const auto info = m_chosenModel->item(row)->data(kParticipantInfoRole).value<ParticipantItemInfo>();
        if (info.sessId == sessId) {
            m_chosenModel->removeRow(row);
        }
    }
    m_chosenRows.remove(sessId);
}

// Does nothing when the session has no row in the recent list, as is common for a search hit.
// State 2 is ticked and 0 unticked.
void CForwardSelectSessController::_tickRecent(const QString& sessId, bool ticked)
{
    if (QStandardItem* item = m_recentRows.value(sessId)) {
        item->setData(ticked ? 2 : 0, OrgItemRole::CheckStateRole);
    }
}

void CForwardSelectSessController::_showRcaForbiddenTip()
{
    CCustomMessageBox::showInformation(m_backend->MainWindow(), tr("提示"),
                                       tr("内容中含有不支持转发至互联会话的消息类型。"), QMessageBox::Ok);
}

void CForwardSelectSessController::_onUiForwardRecentSessItemClicked(const QModelIndex& index)
{
    const int32_t kind = index.data(OrgItemRole::OrgDataRole).value<COrgItemData>().type;
    if (kind != OrgItemKind::CheckSess && kind != OrgItemKind::CheckPerson) {
        return;
    }
    const CSessItemData sess = index.data(OrgItemRole::SessDataRole).value<CSessItemData>();
    QStandardItem* item = m_recentRows.value(sess.sessId);
    if (item == nullptr) {
        return;
    }
    // Comes before anything is changed, so a refused row stays unticked and out of the chosen
    // list.
    if (m_rcaForbidden && sess.interconnected) {
        _showRcaForbiddenTip();
        return;
    }
    const bool person = kind == OrgItemKind::CheckPerson;
    // For a person the id is built from the two gids, exactly as _userRow does for a search hit.
    // Both lists then use one key, and the same person can't be chosen twice.
    const QString chosenId = person ? ClientUtils::MakeSingleSessId(m_myGid, sess.gid) : sess.sessId;
    // A row that has never been ticked holds no check state; toInt() then gives 0, so it counts as
    // unticked.
    if (item->data(OrgItemRole::CheckStateRole).toInt() != 2) {
        item->setData(2, OrgItemRole::CheckStateRole);
        QString icon;
        if (person) {
            icon = ClientUtils::GetStateIconPath(sess.gender != 0, sess.state);
        } else if (sess.iconFlag) {
            icon = QStringLiteral(":/common_res/22000_042.png");
        } else if (ClientUtils::IsFileAssistantSessId(sess.sessId)) {
            icon = QStringLiteral(":/common_res/10000_038.png");
        } else {
            icon = QStringLiteral(":/common_res/22000_043.png");
        }
        _addChosen(chosenId, sess.title, icon);
        // The probe carries just the id of the row to tick in the search list, which may hold no
        // such row at the moment.
        SearchListItemInfo probe;
        probe.itemId = chosenId;
        m_searchListView->SetItemChecked(probe, true);
    } else {
        item->setData(0, OrgItemRole::CheckStateRole);
        _removeChosen(chosenId);
        SearchListItemInfo probe;
        probe.itemId = chosenId;
        m_searchListView->SetItemChecked(probe, false);
    }
}

// Each edit starts a new request under its own id. Earlier ids stay pending, and their answers are
// turned away by the text comparison in _isSearchTextNow.
void CForwardSelectSessController::_onUiSearchForwardSessTextChanged(const QString& text)
{
    const QString reqId = ClientUtils::CreateUuid();
    m_pendingReqIds.insert(reqId);
    m_backend->SearchUserAndSessAndEntApp2(reqId, text);
}

// True while the search box still holds the text the answer was made for. An answer for "an" that
// arrives once the box reads "ann" is dropped.
bool CForwardSelectSessController::_isSearchTextNow(const QString& keyword) const
{
    return m_selectWnd && m_selectWnd->GetSearchLineEdit()->text() == keyword;
}

SearchListItemInfo CForwardSelectSessController::_userRow(const SearchHotUserInfo& hit, const QString& /*keyword*/) const
{
    SearchListItemInfo row;
    row.type = static_cast<int32_t>(SearchItemType::SelectUser);
    row.gid = hit.gid;
    const QString name = hit.displayName.isEmpty()
                             ? ClientUtils::FormatUserName(m_backend->NameDisplayMode(), hit.account, hit.chsName)
                             : hit.displayName;
    row.text = SearchRowText::MarkedUserName(name, hit);
    row.avatar = m_backend->AvatarPath(hit.gid);
    row.detail = hit.depts;
    // The user's own gid stands for the file assistant session, not a single session with oneself.
    // The tick is read from the chosen rows, so a session chosen earlier shows as ticked in a new
    // search.
    row.itemId = hit.gid == m_myGid ? ClientUtils::MakeFileAssistantSessId(m_myGid)
                                    : ClientUtils::MakeSingleSessId(m_myGid, hit.gid);
    row.isChecked = m_chosenRows.contains(row.itemId);
    row.state = _stateOf(hit.gid);
    return row;
}

// Handles the first half of a search answer: it clears the list and puts the contacts in, and
// _onSearchSessDone appends the sessions after them. The id is tested but not erased, because the
// session half carries the same one and still has to pass. The list is cleared even when there are
// no contacts, so old hits don't remain.
void CForwardSelectSessController::_onSearchUserDone(const QString& reqId, const QString& keyword,
                                                     const SearchHotUserInfoList& searchUserInfoList)
{
    if (m_pendingReqIds.count(reqId) == 0 || !_isSearchTextNow(keyword)) {
        return;
    }
    m_searchListView->ClearItems();
    m_searchUsers = searchUserInfoList;
    m_searchSessions.clear();
    m_searchKeyword = keyword;
    if (m_searchUsers.isEmpty()) {
        return;
    }
    m_searchListView->AddItem(TitleRow(tr("Contact")));
    for (int i = 0; i < m_searchUsers.size(); ++i) {
        // Reached with at least six hits, so a "Display all" row has at least one hidden hit
        // behind it.
        if (i == kShownPerSection) {
            m_searchListView->AddItem(MoreRow(SearchItemType::MoreUser, m_searchUsers.size()));
            break;
        }
        m_searchListView->AddItem(_userRow(m_searchUsers.at(i), keyword));
    }
    // Every hit's presence, the hidden ones' too: "Display all" shows them as they are.
    std::set<qint64> people;
    for (const SearchHotUserInfo& hit : m_searchUsers) {
        people.insert(hit.gid);
    }
    _askStates(people);
}

// Broadcast and system sessions can't be picked as targets. The section, its count and its
// expansion all go through this filter, so their indexes agree; indexing m_searchSessions directly
// would be off by the number of hits filtered out before.
std::vector<SearchShowSessionInfo> CForwardSelectSessController::_listableSessions() const
{
    std::vector<SearchShowSessionInfo> listable;
    for (const SearchShowSessionInfo& hit : m_searchSessions) {
        if (!ClientUtils::IsBroadcastSessId(hit.sessionId) && !ClientUtils::IsSystemSessId(hit.sessionId)) {
            listable.push_back(hit);
        }
    }
    return listable;
}

SearchListItemInfo CForwardSelectSessController::_sessRow(const SearchShowSessionInfo& hit, const QString& /*keyword*/) const
{
    SearchListItemInfo row;
    row.type = static_cast<int32_t>(SearchItemType::SelectSession);
    row.itemId = hit.sessionId;
    row.text = SearchRowText::MarkedSessTitle(hit);
    row.isGroup = hit.sessionInfo.isGroup;
    row.avatar = row.isGroup ? QStringLiteral(":/common_res/10000_039.png") : hit.avatar;
    row.count = static_cast<int32_t>(hit.sessionInfo.members.size());
    row.isChecked = m_chosenRows.contains(hit.sessionId);
    return row;
}

void CForwardSelectSessController::_onSearchSessDone(const QString& reqId, const QString& keyword,
                                                     const SearchShowSessionInfoList& searchSessInfoList)
{
    // This half ends the request, so the id is erased here. The erase comes first in the condition
    // and so also takes effect when the text has changed since.
    if (m_pendingReqIds.erase(reqId) == 0 || !_isSearchTextNow(keyword)) {
        return;
    }
    m_searchSessions = searchSessInfoList;
    const std::vector<SearchShowSessionInfo> listable = _listableSessions();
    if (listable.empty()) {
        return;
    }
    m_searchListView->AddItem(TitleRow(tr("Group chat session")));
    for (size_t i = 0; i < listable.size(); ++i) {
        if (i == kShownPerSection) {
            m_searchListView->AddItem(MoreRow(SearchItemType::MoreSession, static_cast<int>(listable.size())));
            break;
        }
        m_searchListView->AddItem(_sessRow(listable.at(i), keyword));
    }
    if (!m_searchUsers.isEmpty() || !m_searchSessions.isEmpty()) {
        // Row 0 is a section title, so row 1 is the first hit that can be picked.
        m_searchListView->SetCurrentRow(1);
    }
}

// A contact is judged by its gid. A session row doesn't carry its session type, so the type is
// looked up in the last search's hits by id; an id not found there counts as not interconnected.
bool CForwardSelectSessController::_isRcaSearchRow(const QModelIndex& index) const
{
    const auto type = static_cast<SearchItemType>(index.data(SearchListRole::TypeRole).toInt());
    if (type == SearchItemType::SelectUser) {
        return ClientUtils::IsConnectedEnterpriseGid(index.data(SearchListRole::GidRole).toLongLong());
    }
    const QString sessId = index.data(SearchListRole::ItemIdRole).toString();
    for (const SearchShowSessionInfo& hit : m_searchSessions) {
        if (hit.sessionId == sessId) {
            return IsRcaSessType(hit.sessionInfo.type);
        }
    }
    return false;
}

void CForwardSelectSessController::_onUiSearchItemClicked(const QModelIndex& index)
{
    if (!index.isValid()) {
        ZLOG_ERROR << "QModelIndex is invalid";
        return;
    }
    const auto type = static_cast<SearchItemType>(index.data(SearchListRole::TypeRole).toInt());
    const int row = index.row();
    if (type == SearchItemType::MoreUser || type == SearchItemType::MoreSession) {
        const bool users = type == SearchItemType::MoreUser;
        const bool collapsed = index.data(SearchListRole::CollapsedRole).toBool();
        const int total = users ? m_searchUsers.size() : static_cast<int>(_listableSessions().size());
        // With 8 contacts the title is row 0, the hits are rows 1 to 5 and "Display all" is row 6,
        // so extra is 3. Expanding inserts the three hidden hits at 6, 7 and 8 and pushes "Display
        // all" to 9. Collapsing from row 9 removes row 6 three times and brings it back to 6.
        const int extra = total - kShownPerSection;
        if (collapsed) {
            const std::vector<SearchShowSessionInfo> listable = users ? std::vector<SearchShowSessionInfo>()
                                                                      : _listableSessions();
            for (int i = 0; i < extra; ++i) {
                m_searchListView->InsertItem(users ? _userRow(m_searchUsers.at(kShownPerSection + i), m_searchKeyword)
                                                   : _sessRow(listable.at(size_t(kShownPerSection + i)), m_searchKeyword),
                                             row + i);
            }
            // The "Display all" row has moved by the number of rows inserted above it, so its flag
            // is written at the new position, not at the clicked one.
            m_searchListView->SetItemData(row + extra, false, SearchListRole::CollapsedRole);
        } else {
            for (int i = 0; i < extra; ++i) {
                // The same index is used each time, because the next row moves up into the place
                // of the removed one.
                m_searchListView->RemoveItem(row - extra);
            }
            m_searchListView->SetItemData(row - extra, true, SearchListRole::CollapsedRole);
        }
        return;
    }
    // Title rows end here, as they can't be ticked.
    if (type != SearchItemType::SelectUser && type != SearchItemType::SelectSession) {
        return;
    }
    const bool checked = index.data(SearchListRole::CheckedRole).toBool();
    if (!checked) {
        // Interconnected targets are refused here as on the recent list.
        if (m_rcaForbidden && _isRcaSearchRow(index)) {
            _showRcaForbiddenTip();
            return;
        }
        m_searchListView->SetItemData(row, true, SearchListRole::CheckedRole);
        const qint64 gid = index.data(SearchListRole::GidRole).toLongLong();
        QString sessId;
        QString icon;
        if (type == SearchItemType::SelectUser) {
            // Has to give the same id as _userRow, since unticking goes by the id stored in the
            // row.
            sessId = gid == m_myGid ? ClientUtils::MakeFileAssistantSessId(m_myGid)
                                    : ClientUtils::MakeSingleSessId(m_myGid, gid);
            icon = ClientUtils::GetStateIconPath(true, static_cast<int>(index.data(SearchListRole::StateRole).toLongLong()));
        } else {
            sessId = index.data(SearchListRole::ItemIdRole).toString();
            icon = index.data(SearchListRole::IsGroupRole).toBool() ? QStringLiteral(":/common_res/22000_042.png")
                                                                   : QStringLiteral(":/common_res/22000_043.png");
        }
        _tickRecent(sessId, true);
        // The row's text carries the marking of the matched keyword, so the chosen list is given
        // its plain form.
        _addChosen(sessId, SearchRowText::Plain(index.data(SearchListRole::TextRole).toString()), icon);
        return;
    }
    m_searchListView->SetItemData(row, false, SearchListRole::CheckedRole);
    const QString sessId = index.data(SearchListRole::ItemIdRole).toString();
    if (sessId.isEmpty()) {
        return;
    }
    _removeChosen(sessId);
    _tickRecent(sessId, false);
}

// Answers a removal made in the chosen list by unticking the session in both other lists. Dropping
// the id from the map keeps it out of the result and lets the session be chosen again.
void CForwardSelectSessController::_onUiRemoveSelectForwardSessItem(const QString& sessId)
{
    _tickRecent(sessId, false);
    SearchListItemInfo probe;
    probe.itemId = sessId;
    m_searchListView->SetItemChecked(probe, false);
    m_chosenRows.remove(sessId);
}

// The callback runs before the window is accepted, so it is called inside the modal loop that
// ShowSelectWnd started. With nothing chosen the window still closes, but the callback isn't
// called.
void CForwardSelectSessController::_onUiOkBtnClick()
{
    const QSet<QString> chosen = ChosenSessIds();
    if (!chosen.isEmpty() && m_selectDoneCallback) {
        m_selectDoneCallback(chosen);
    }
    if (m_selectWnd) {
        m_selectWnd->accept();
    }
}

void CForwardSelectSessController::_onUiCancelBtnClick()
{
    if (m_selectWnd) {
        m_selectWnd->close();
    }
}

// The request id is registered before the member picker opens, so it is already pending when the
// created session is announced. The callback holds a strong reference, which keeps this controller
// alive until the member picker has let go of it.
void CForwardSelectSessController::_onUiCreateSessBtnClick()
{
    auto picker = std::make_shared<COrgSelectUserController>(QString(), -1, nullptr);
    picker->SetRcaForbidden(m_rcaForbidden);
    connect(picker.get(), &COrgSelectUserController::onShowForwardSelectWndIfNeed, this,
            &CForwardSelectSessController::_onShowForwardSelectWndIfNeed);
    picker->SetFixedUserGids({m_myGid});
    const QString reqId = ClientUtils::CreateUuid();
    m_pendingReqIds.insert(reqId);
    auto self = shared_from_this();
    picker->SetForwardSelectDoneCallback([self, reqId](const std::vector<qint64>& gids, bool) {
        self->_createSessOf(reqId, gids);
    });
    picker->ShowSelectWnd();
}

// An empty selection withdraws the pending id, as no answer will come for it. One gid asks for a
// single session and two or more for a multiple one; in both cases the Rca call is used when a
// connected enterprise gid is involved.
void CForwardSelectSessController::_createSessOf(const QString& reqId, const std::vector<qint64>& gids)
{
    ZLOG_INFO << "begin CreateMultipleSess and forward";
    if (gids.empty()) {
        m_pendingReqIds.erase(reqId);
        ZLOG_INFO << "forward msg but select vectGid is empty";
        return;
    }
    if (gids.size() == 1) {
        if (ClientUtils::IsConnectedEnterpriseGid(gids.front())) {
            m_backend->CreateRcaSingleSession(reqId, m_myGid, gids.front(), QString(), true);
        } else {
            m_backend->CreateSingleSess(reqId, gids.front(), true);
        }
        return;
    }
    if (ClientUtils::HasConnectedEnterpriseGid(gids)) {
        m_backend->CreateRcaMultipleSess(reqId, QString(), false, gids, true, true);
    } else {
        m_backend->CreateMultipleSess(reqId, QString(), false, gids, true, true);
    }
}

// Erasing the id both filters out sessions created elsewhere and makes a repeated announcement
// harmless. The callback gets the new session alone, so sessions ticked before aren't part of this
// result, and the window then closes as after OK.
void CForwardSelectSessController::_onCreatedSess(const QString& reqId, const QString& sessId)
{
    if (m_pendingReqIds.erase(reqId) == 0) {
        return;
    }
    if (m_selectDoneCallback) {
        m_selectDoneCallback({sessId});
    }
    if (m_selectWnd) {
        m_selectWnd->accept();
    }
}

void CForwardSelectSessController::_onCreateMultipleSessDone(const QString& reqId, const CSessionInfo& sessInfo)
{
    _onCreatedSess(reqId, sessInfo.sessionId);
}

void CForwardSelectSessController::_onCreateSingleSessDone(const QString& reqId, const CSessionInfo& sessInfo)
{
    _onCreatedSess(reqId, sessInfo.sessionId);
}

void CForwardSelectSessController::_onShowForwardSelectWndIfNeed() {}

COrgSelectWnd* CForwardSelectSessController::Window() const
{
    return m_selectWnd.data();
}
