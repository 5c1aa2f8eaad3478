/*
 * Runs a window in which members of a session are ticked, starting from a given set of gids, and
 * hands the resulting set to a callback on OK. The constructor wires the window's signals and
 * fills the member list; ShowSelectWnd then runs it modally. One choice shows in three places, the
 * member rows, the search hits and the chosen list, and the click handlers carry a change from one
 * to the others. m_chosenRows holds the choice itself, while m_memberRows finds a member's row by
 * gid. OK and cancel both release the window, so a controller serves one showing.
 */
#include "announcement_editer_select_controller.h"

#include "ui/contacts/org_item_data.h"
#include "org_select_wnd.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/contacts/search/main_search_list_view.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/user_texts.h"

#include "core/log_message.h"

#include <QStandardItem>
#include <QStandardItemModel>

namespace {

// Besides being shown, the offline path is what _fillMembers compares a member's icon with to tell
// online from offline.
const char* const kOfflineIcon = ":/common_res/status/10000_005.png";
const char* const kOnlineIcon = ":/common_res/status/10000_006.png";

} // namespace

CSessAllowListGidsSelectController::CSessAllowListGidsSelectController(QObject* parent, const IMShowInfo& imShowInfo,
                                                                       const QString& sessId,
                                                                       const std::set<qint64>& allowGids)
    : QObject(parent)
    , m_selectWnd(new COrgSelectWnd(nullptr))
    , m_backend(IPickerBackend::Get())
    , m_sessId(sessId)
    , m_imShowInfo(imShowInfo)
    , m_allowGids(allowGids)
{
    RegisterOrgItemMetaTypes();
    COrgSelectWnd* wnd = m_selectWnd.data();
    wnd->SetWndType(COrgSelectWnd::AllowMembers);
    // These must be set before _fillMembers below, which reads m_myGid, m_chosenModel and
    // m_memberView. The pointers come from the window, so nothing may follow them once
    // _releaseWindow has let it go.
    m_myGid = m_backend->MyGid();
    m_chosenModel = wnd->GetSelectedModel();
    m_searchListView = wnd->GetForwardSessSearchListView();
    m_memberView = wnd->GetForwardSessTreeView();
    connect(wnd, &COrgSelectWnd::onSearchUserTextChanged, this,
            &CSessAllowListGidsSelectController::_onSearchUserTextChanged);
    connect(wnd, &COrgSelectWnd::onUiOkBtnClicked, this, &CSessAllowListGidsSelectController::_onUiOkBtnClicked);
    connect(wnd, &COrgSelectWnd::onUiCancelBtnClicked, this, &CSessAllowListGidsSelectController::_onUiCancelClicked);
    connect(m_memberView, &QAbstractItemView::clicked, this,
            &CSessAllowListGidsSelectController::_onUiParticipantItemClicked);
    connect(m_searchListView, &CMainSearchListView::itemClicked, this,
            &CSessAllowListGidsSelectController::_onUiSearchItemClicked);
    connect(wnd, qOverload<qint64>(&COrgSelectWnd::onUiRemoveForwardSessItem), this,
            &CSessAllowListGidsSelectController::_onUiRemoveSelectUserItem);
    m_sessInfo = m_backend->SessionInfo(sessId);
    _fillMembers();
}

CSessAllowListGidsSelectController::~CSessAllowListGidsSelectController()
{
    _releaseWindow();
}

void CSessAllowListGidsSelectController::_fillMembers()
{
    QStandardItemModel* model = m_memberView->GetModel();
    for (const IMShowMemberRow& member : m_imShowInfo.members) {
        // Any path other than the offline icon counts as online, an empty one included.
        const bool online = member.stateIconPath != QLatin1String(kOfflineIcon);
        COrgItemData org;
        org.type = OrgItemKind::CheckPerson;
        CSessItemData sess;
        sess.title = member.displayName;
        sess.gid = member.gid;
        sess.state = 1;
        // gender carries the online flag here; _onUiParticipantItemClicked reads it back to pick
        // the icon of the chosen row.
        sess.gender = online ? 1 : 0;
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(org), OrgItemRole::OrgDataRole);
        item->setData(QVariant::fromValue(sess), OrgItemRole::SessDataRole);
        item->setData(true, OrgItemRole::CheckEnabledRole);
        if (m_allowGids.count(member.gid) > 0) {
            item->setData(2, OrgItemRole::CheckStateRole);
            _addChosen(member.gid, member.displayName,
                       QString::fromLatin1(online ? kOnlineIcon : kOfflineIcon));
        }
        // The user's own row is ticked and locked against clicks. This branch does not call
        // _addChosen, so the own gid starts out in ChosenGids only when m_allowGids holds it.
        if (member.gid == m_myGid) {
            item->setData(2, OrgItemRole::CheckStateRole);
            item->setData(false, OrgItemRole::CheckEnabledRole);
        }
        model->appendRow(item);
        // If a gid occurs twice in the member list, both rows are shown but a lookup here finds
        // the later one.
        m_memberRows.insert(member.gid, item);
    }
}

// The controller must be owned by a std::shared_ptr, because shared_from_this has nothing to share
// otherwise. Once OK or cancel has released the window this returns 0 and shows nothing.
int CSessAllowListGidsSelectController::ShowSelectWnd()
{
    if (!m_selectWnd) {
        return 0;
    }
    // The modal loop may outlive every other owner of this controller.
    const auto self = shared_from_this();
    return m_selectWnd->ExecOver(m_backend->MainWindow());
}

QSet<qint64> CSessAllowListGidsSelectController::ChosenGids() const
{
    QSet<qint64> gids;
    for (auto it = m_chosenRows.constBegin(); it != m_chosenRows.constEnd(); ++it) {
        gids.insert(it.key());
    }
    return gids;
}

void CSessAllowListGidsSelectController::_addChosen(qint64 gid, const QString& name, const QString& icon)
{
    // Keeps one chosen row per gid: a second add, say from a search hit already chosen, changes
    // neither the model nor the map.
    if (m_chosenRows.contains(gid)) {
        return;
    }
    ParticipantItemInfo info;
    info.avatarPath = icon;
    info.name = name;
    info.userId = gid;
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(info), kParticipantInfoRole);
    m_chosenModel->appendRow(item);
    m_chosenRows.insert(gid, item);
}

void CSessAllowListGidsSelectController::_removeChosen(qint64 gid)
{
    // take yields null for a gid that is not chosen, which makes the call a no-op. The item leaves
    // the map first because removeRow deletes it. Its row is asked for at this moment since
    // earlier removals shift it: of three rows 0, 1, 2, the last is at 1 once the first has gone.
    if (QStandardItem* item = m_chosenRows.take(gid)) {
        m_chosenModel->removeRow(item->row());
    }
}

void CSessAllowListGidsSelectController::_tickMember(qint64 gid, bool ticked)
{
    // A search hit need not have a member row, as _searchScope can draw on the session's own
    // member set; such a gid is passed over.
    if (QStandardItem* item = m_memberRows.value(gid)) {
        item->setData(ticked ? 2 : 0, OrgItemRole::CheckStateRole);
    }
}

void CSessAllowListGidsSelectController::_onUiParticipantItemClicked(const QModelIndex& index)
{
    if (!index.data(OrgItemRole::CheckEnabledRole).toBool()) {
        return;
    }
    const CSessItemData sess = index.data(OrgItemRole::SessDataRole).value<CSessItemData>();
    QStandardItem* item = m_memberRows.value(sess.gid);
    if (item == nullptr) {
        return;
    }
    // The tick on the row decides the direction: 2 means ticked, so the click unticks it and drops
    // the gid from the chosen list; any other value ticks and adds it.
    if (item->data(OrgItemRole::CheckStateRole).toInt() == 2) {
        item->setData(0, OrgItemRole::CheckStateRole);
        _removeChosen(sess.gid);
        SearchListItemInfo probe;
        probe.gid = sess.gid;
        m_searchListView->SetItemChecked(probe, false);
        return;
    }
    item->setData(2, OrgItemRole::CheckStateRole);
    _addChosen(sess.gid, sess.title, ClientUtils::GetStateIconPath(sess.gender != 0, 1));
    SearchListItemInfo probe;
    probe.gid = sess.gid;
    m_searchListView->SetItemChecked(probe, true);
}

// The session's member set wins when it has entries; only an empty one makes the scope fall back
// to the gids of the rows shown in the member list.
std::set<qint64> CSessAllowListGidsSelectController::_searchScope() const
{
    if (!m_sessInfo.members.empty()) {
        return m_sessInfo.members;
    }
    std::set<qint64> members;
    for (const IMShowMemberRow& member : m_imShowInfo.members) {
        members.insert(member.gid);
    }
    return members;
}

void CSessAllowListGidsSelectController::_onSearchUserTextChanged(const QString& text)
{
    // The callback holds a shared pointer, so the controller outlives a reply that comes late. The
    // window may be gone by then, and m_searchListView with it, hence the test before anything is
    // touched.
    auto self = shared_from_this();
    m_backend->SearchUserInParticipants(text, _searchScope(), [self](const SearchHotUserInfoList& hits) {
        if (!self->m_selectWnd) {
            return;
        }
        // Cleared when the reply arrives and not when the text changes, so the former hits stay
        // visible while a search runs.
        self->m_searchListView->ClearItems();
        for (const SearchHotUserInfo& hit : hits) {
            SearchListItemInfo row;
            row.type = static_cast<int32_t>(SearchItemType::SelectUser);
            row.gid = hit.gid;
            const QString name =
                hit.displayName.isEmpty()
                    ? ClientUtils::FormatUserName(self->m_backend->NameDisplayMode(), hit.account, hit.chsName)
                    : hit.displayName;
            row.text = SearchRowText::Make(name, 0, 0);
            row.avatar = QString::fromLatin1(row.state != 0 ? kOnlineIcon : kOfflineIcon);
            // Ticks are taken from the current choice, so a person chosen earlier shows as ticked
            // in every later search.
            row.isChecked = self->m_chosenRows.contains(hit.gid);
            self->m_searchListView->AddItem(row);
        }
    });
}

void CSessAllowListGidsSelectController::_onUiSearchItemClicked(const QModelIndex& index)
{
    if (!index.isValid()) {
        ZLOG_ERROR << "QModelIndex is invalid";
        return;
    }
    // toLongLong gives 0 for a row without a usable gid, and such a row is ignored.
    const qint64 gid = index.data(SearchListRole::GidRole).toLongLong();
    if (gid == 0) {
        return;
    }
    const int row = index.row();
    if (index.data(SearchListRole::CheckedRole).toBool()) {
        m_searchListView->SetItemData(row, false, SearchListRole::CheckedRole);
        _removeChosen(gid);
        _tickMember(gid, false);
        return;
    }
    m_searchListView->SetItemData(row, true, SearchListRole::CheckedRole);
    _tickMember(gid, true);
    const bool present = index.data(SearchListRole::StateRole).toLongLong() != 0;
    _addChosen(gid, SearchRowText::Plain(index.data(SearchListRole::TextRole).toString()),
               ClientUtils::GetStateIconPath(present, 1));
}

// Follows a removal made in the chosen list: both other views are unticked and the gid leaves
// m_chosenRows. Unlike _removeChosen it does not touch m_chosenModel.
void CSessAllowListGidsSelectController::_onUiRemoveSelectUserItem(qint64 gid)
{
    _tickMember(gid, false);
    SearchListItemInfo probe;
    probe.gid = gid;
    m_searchListView->SetItemChecked(probe, false);
    m_chosenRows.remove(gid);
}

void CSessAllowListGidsSelectController::_releaseWindow()
{
    // Deleted once the signal that closed it has returned.
    if (m_selectWnd) {
        m_selectWnd->close();
        m_selectWnd->deleteLater();
        // Clearing the pointer makes a second call harmless, such as the destructor's after OK,
        // and tells a pending search reply that the views are gone.
        m_selectWnd.clear();
    }
}

void CSessAllowListGidsSelectController::_onUiOkBtnClicked()
{
    // The callback gets a copy of the chosen gids and runs while the window still exists. The
    // pointer is tested again afterwards, since the callback is free to run other code.
    if (m_allowDoneCallback) {
        m_allowDoneCallback(ChosenGids(), false);
    }
    if (m_selectWnd) {
        m_selectWnd->accept();
    }
    _releaseWindow();
}

// m_allowDoneCallback is not called, so the ticks made in the window are dropped.
void CSessAllowListGidsSelectController::_onUiCancelClicked()
{
    if (m_selectWnd) {
        m_selectWnd->close();
    }
    _releaseWindow();
}

// Null once the window has been released.
COrgSelectWnd* CSessAllowListGidsSelectController::Window() const
{
    return m_selectWnd.data();
}
