/*
 * Answers keyword searches over users, sessions and enterprise apps from the data managers taken
 * at login. Each search runs on a pool worker, copies the managers under the mutex and then works
 * without the lock, so a new login does not disturb a search under way. The quick search reports
 * in stages by signal, users first, then sessions, then apps, while the participant and selector
 * searches answer one callback on this object's thread. Init has to be called before a login,
 * because until the login signal arrives there are no managers and searches find nothing.
 */
#include "search_model.h"

#include "avatar_model.h"
#include "model_hub.h"
#include "model_meta_types.h"
#include "model_tasks.h"

#include "client_utils/search_match.h"
#include "client_utils/session_id.h"
#include "client_utils/user_lookup.h"
#include "client_utils/user_search.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "setting_data_mgr.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <future>
#include <iterator>

namespace {

const QString kBroadcastAvatar = QStringLiteral(":/common_res/400_020.png");
const QString kSystemAvatar = QStringLiteral(":/common_res/400_021.png");
const QString kFemaleStateIcon = QStringLiteral(":/common_res/status/10000_006.png");
const QString kMaleStateIcon = QStringLiteral(":/common_res/status/10000_005.png");

} // namespace

std::shared_ptr<CSearchModel> CSearchModel::GetInstance()
{
    return model_tasks::ProcessWide<CSearchModel>();
}

CSearchModel::CSearchModel()
{
    // The result lists travel in signals emitted from pool workers, and queued delivery needs
    // their types registered.
    RegisterModelMetaTypes();
    qRegisterMetaType<SearchHotUserInfoList>("SearchHotUserInfoList");
    qRegisterMetaType<SearchShowSessionInfoList>("SearchShowSessionInfoList");
}

// Call it once: a second call would add a second connection, and each login would then be handled
// twice.
void CSearchModel::Init()
{
    connect(CModelHub::Instance(), &CModelHub::onLoginSucc, this, &CSearchModel::_onLoginSucc);
}

// Without a model context an empty set is stored, which replaces the managers of an earlier login
// and makes later searches fail early.
void CSearchModel::_onLoginSucc(qint64 gid)
{
    Q_UNUSED(gid)
    const auto context = GetModelContext();
    Managers made;
    if (context) {
        made.org = context->OrgDataMgr();
        made.search = context->SearchDataMgr();
    }
    if (made.search) {
        // The session records are read now rather than on the first keystroke.
        model_tasks::PostToPool([search = made.search] { search->PrepareSessions(); });
    }
    // The new set is built before the lock is taken, so a search waits only for the exchange and
    // sees either the old set or the new one, not a mixture.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_managers = std::move(made);
}

// Returns a copy, so that a search uses one set of managers from start to end. Take it once for
// each search rather than at each step.
CSearchModel::Managers CSearchModel::_managers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_managers;
}

// Falls back to rule 2 without a context or settings manager; TitleNameCount then allows three
// names.
int CSearchModel::_nameRule()
{
    const auto context = GetModelContext();
    const auto settings = context ? context->SettingDataMgr() : nullptr;
    return settings ? settings->GetEntComCfgLimit(false) : 2;
}

// The extra self keeps the model alive until fn has run. _quickSearch relies on this, because the
// function it passes captures only a bare this.
void CSearchModel::_answerOnMain(std::function<void()> fn)
{
    auto self = shared_from_this();
    model_tasks::RunOnObjectThread(this, [self, fn = std::move(fn)] { fn(); });
}

// Both conditions are needed: a digit string shorter than kMinNumberKeywordLength is searched as
// ordinary text.
bool CSearchModel::IsNumberKeyword(const QString& keyword)
{
    return keyword.size() >= kMinNumberKeywordLength && ClientUtils::IsDigits(keyword);
}

// Only neighbours are compared and the first of a run is kept: gids 5, 5, 7, 5 become 5, 7, 5. The
// order of the hits is not changed.
void CSearchModel::CollapseSameGidRuns(QVector<CUserInfo>& users)
{
    const auto end = std::unique(users.begin(), users.end(),
                                 [](const CUserInfo& a, const CUserInfo& b) { return a.gid == b.gid; });
    users.erase(end, users.end());
}

int CSearchModel::TitleNameCount(int nameRule)
{
    return (nameRule == 0 || nameRule == 1) ? 2 : 3;
}

// With rule 2 and members A, B, C and D the title is the first three names followed by "..."; with
// exactly three members there are no dots. An empty list gives an empty title.
QString CSearchModel::MakeTitleFromMembers(const QVector<CUserInfo>& members, int nameRule)
{
    const int limit = TitleNameCount(nameRule);
    QStringList names;
    for (const CUserInfo& member : members) {
        if (names.size() == limit) {
            break;
        }
        names << ClientUtils::FormatUserName(nameRule, member.account, member.chsName);
    }
    QString title = names.join(QChar(0x3001));
    if (members.size() > limit) {
        title += QStringLiteral("...");
    }
    return title;
}

// Repeats and empty texts are dropped and the first-seen order is kept. The two lists are filtered
// separately, so the second department need not belong to the second position.
void CSearchModel::JoinDeptsAndPositions(const QVector<CUserDeptPosition>& memberships, QString& depts,
                                         QString& positions)
{
    QStringList deptList;
    QStringList positionList;
    for (const CUserDeptPosition& membership : memberships) {
        QString dept = membership.deptName;
        // One leading slash is removed before the comparison, so "/Sales" and "Sales" count as the
        // same department.
        if (dept.startsWith(QLatin1Char('/'))) {
            dept.remove(0, 1);
        }
        if (!dept.isEmpty() && !deptList.contains(dept)) {
            deptList << dept;
        }
        if (!membership.position.isEmpty() && !positionList.contains(membership.position)) {
            positionList << membership.position;
        }
    }
    depts = deptList.join(QLatin1Char(';'));
    positions = positionList.join(QLatin1Char(';'));
}

// Returns false, leaving users untouched, when a manager is absent or the local search fails. True
// therefore also tells the caller that both managers can be used; an empty result is still a
// success.
bool CSearchModel::_searchUsers(const Managers& managers, const QString& keyword, bool isNumber,
                                QVector<CUserInfo>& users)
{
    SearchHotUserInfoList found;
    if (!managers.search || !managers.org || !managers.search->SearchUserFromLocal(keyword, found, isNumber)) {
        return false;
    }
    users.clear();
    for (const SearchHotUserInfo& hit : found) {
        CUserInfo user;
        user.gid = hit.gid;
        user.gender = hit.gender;
        user.chsName = hit.chsName;
        user.account = hit.account;
        users << user;
    }
    // Done before the phone lookup, so the numbers are filled in only for the rows that are kept.
    CollapseSameGidRuns(users);
    if (isNumber) {
        // The hits carry no phone numbers; the matcher needs them to place a number match.
        std::set<qint64> gids;
        for (const CUserInfo& user : users) {
            gids.insert(user.gid);
        }
        QVector<CUserInfo> full;
        // If this read fails the users are still returned, just without numbers, so a match on a
        // phone number may not be placed.
        if (managers.org->GetUserInfoListFromLocal(gids, full)) {
            for (CUserInfo& user : users) {
                const auto it = std::find_if(full.begin(), full.end(),
                                             [&user](const CUserInfo& f) { return f.gid == user.gid; });
                if (it != full.end()) {
                    user.mobile = it->mobile;
                    user.phone = it->phone;
                }
            }
        }
    }
    return true;
}

void CSearchModel::SearchUserAndSessAndEntApp2(const QString& reqId, const QString& keyword)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, keyword] { self->_quickSearch(reqId, keyword); });
}

// A failed user search ends the whole request without a signal. If the session hits cannot be
// completed, the users have already been reported, but neither sessions nor apps follow.
void CSearchModel::_quickSearch(const QString& reqId, const QString& keyword)
{
    const Managers managers = _managers();
    const bool isNumber = IsNumberKeyword(keyword);
    QVector<CUserInfo> users;
    if (!_searchUsers(managers, keyword, isNumber, users)) {
        ZLOG_ERROR << "search user from local failed, org store is null";
        return;
    }
    const int nameRule = _nameRule();
    SearchHotUserInfoList userHits;
    for (const CUserInfo& user : users) {
        // Takes ownership of the match. It is shared because copies of the hit, including those
        // carried by signals, refer to the same object.
        std::shared_ptr<ClientUtils::SearchMatchInfo> match(ClientUtils::MatchUserSearchKey(user, keyword, isNumber));
        // The store's hit is dropped when the matcher cannot place the keyword in the record.
        if (!match) {
            continue;
        }
        match->visible = ClientUtils::CheckSearchTypeKind(match->matchType, nameRule);
        SearchHotUserInfo hit;
        hit.match = match;
        hit.gid = user.gid;
        hit.gender = user.gender;
        hit.chsName = user.chsName;
        hit.account = user.account;
        hit.displayName = ClientUtils::FormatUserName(nameRule, user.account, user.chsName);
        hit.highlightOffset =
            ClientUtils::GetSearchPrefixLength(user.chsName, user.account, match->matchType, nameRule);
        userHits << hit;
    }
    // The departments and positions of all hits are read in one turn of the organisation queue (a
    // turn per hit costs a thread hand-over each, more than the queries on a full list), while this
    // thread searches the sessions, which need only the matches.
    std::future<COrgDataMgr::UserDeptPositions> depts;
    // Stays invalid when there are no user hits, which is why valid() is tested before get().
    if (!userHits.isEmpty()) {
        std::vector<qint64> gids;
        gids.reserve(size_t(userHits.size()));
        for (const SearchHotUserInfo& hit : userHits) {
            gids.push_back(hit.gid);
        }
        depts = managers.org->GetUsersFullDeptPositionAsync(std::move(gids));
    }

    SearchShowSessionInfoList sessionHits;
    const auto context = GetModelContext();
    const qint64 ownGid = context ? context->GetGid() : 0;
    // Adds a fixed session when its translated title matches the keyword, so what is found depends
    // on the interface language.
    const auto addFixed = [&](const QString& title, const QString& sessionId, const QString& avatar) {
        std::shared_ptr<ClientUtils::SearchMatchInfo> match(ClientUtils::MatchKeyword(title, keyword));
        if (!match) {
            return;
        }
        SearchShowSessionInfo hit;
        hit.match = match;
        hit.sessionId = sessionId;
        hit.avatar = avatar;
        hit.title = title;
        // The title is also put into sessionInfo, because _completeSessionHits takes an empty one
        // there as untitled and would build a name from the members.
        hit.sessionInfo.title = title;
        sessionHits << hit;
    };
    // The fixed sessions are added before the stored ones are searched. Without a context their
    // ids are made from gid 0.
    addFixed(tr("Broadcast"), ClientUtils::MakeBroadcastSessId(ownGid), kBroadcastAvatar);
    addFixed(tr("System message"), ClientUtils::MakeSystemSessId(ownGid), kSystemAvatar);
    managers.search->SearchSessFromLocal(keyword, userHits, sessionHits);
    if (depts.valid()) {
        // Waits here until the organisation queue has answered. A hit absent from the answer keeps
        // empty departments and positions.
        const COrgDataMgr::UserDeptPositions positions = depts.get();
        for (SearchHotUserInfo& hit : userHits) {
            const auto it = positions.find(hit.gid);
            if (it != positions.end()) {
                JoinDeptsAndPositions(it->second, hit.depts, hit.positions);
            }
        }
    }
    // Emitted on the pool worker, so receivers that live in another thread get it queued. The
    // users go out before the sessions are named, which may need further reads.
    emit onSearchUserSucc(reqId, keyword, userHits);

    if (!_completeSessionHits(managers, nameRule, sessionHits)) {
        return;
    }
    emit onSearchSessSucc(reqId, keyword, sessionHits);

    SearchEntAppInfoList appHits;
    managers.search->SearchEntAppFromLocal(keyword, appHits);
    // The app hits are emitted on this object's thread, unlike the two signals above.
    _answerOnMain([this, reqId, keyword, appHits] { emit onSearchEntAppSucc(reqId, keyword, appHits); });
}

// Fills in missing titles and the avatars, and returns false when a member read fails. With rule 2
// named is 4: of ten members the first four are read, and if all are known they give three names
// and the dots. If one is unknown, the other six are read in the second round.
bool CSearchModel::_completeSessionHits(const Managers& managers, int nameRule, SearchShowSessionInfoList& hits)
{
    // An untitled hit is named from its first members found: the first names plus one tell the
    // title and whether "..." follows. Only a hit with some of those unknown needs the rest of its
    // members. Each round reads the members of all hits together, one queue turn instead of one
    // per hit.
    const int named = TitleNameCount(nameRule) + 1;
    QHash<qint64, CUserInfo> known;
    const auto read = [&](const std::set<qint64>& gids) {
        QVector<CUserInfo> users;
        // An empty set counts as success without a query, so a list of titled hits costs no member
        // read.
        if (!gids.empty() && !managers.org->GetUserInfoListFromLocal(gids, users)) {
            return false;
        }
        for (const CUserInfo& user : users) {
            known.insert(user.gid, user);
        }
        return true;
    };
    std::set<qint64> firstMembers;
    const SearchShowSessionInfo* firstUntitled = nullptr;
    for (const SearchShowSessionInfo& hit : hits) {
        if (hit.sessionInfo.title.isEmpty()) {
            // The members are an ordered set, so the first ones are those with the lowest gids.
            // The minimum keeps the iterator within sets smaller than named.
            firstMembers.insert(hit.sessionInfo.members.begin(),
                                std::next(hit.sessionInfo.members.begin(),
                                          std::min<long>(named, long(hit.sessionInfo.members.size()))));
            // Remembers the first untitled hit for the error text only. The pointer holds because
            // hits is not resized in this method.
            firstUntitled = firstUntitled ? firstUntitled : &hit;
        }
    }
    std::set<qint64> laterMembers;
    bool readAll = read(firstMembers);
    for (const SearchShowSessionInfo& hit : hits) {
        const std::set<qint64>& members = hit.sessionInfo.members;
        // A hit with no more than named members was read in full in the first round, so there is
        // nothing left to fetch for it.
        if (!readAll || !hit.sessionInfo.title.isEmpty() || long(members.size()) <= named) {
            continue;
        }
        const auto rest = std::next(members.begin(), named);
        if (std::any_of(members.begin(), rest, [&known](qint64 gid) { return !known.contains(gid); })) {
            laterMembers.insert(rest, members.end());
        }
    }
    readAll = readAll && read(laterMembers);
    if (!readAll) {
        // firstUntitled is set here: a read can fail only for a non-empty set, and gids are
        // collected only from untitled hits.
        ZLOG_ERROR << "get participant's info for new message failed, sessId:" << firstUntitled->sessionId;
        return false;
    }
    const auto avatars = CAvatarSubModel::GetInstance();
    for (SearchShowSessionInfo& hit : hits) {
        if (hit.sessionInfo.title.isEmpty()) {
            QVector<CUserInfo> members;
            for (const qint64 gid : hit.sessionInfo.members) {
                const auto it = known.constFind(gid);
                // Members without a record are left out, so both the names and the "..." depend on
                // the members found, not on the size of the session.
                if (it != known.constEnd()) {
                    members << *it;
                }
            }
            hit.title = MakeTitleFromMembers(members, nameRule);
        }
        // These two keep the fixed pictures they were given in _quickSearch.
        if (ClientUtils::IsBroadcastSessId(hit.sessionId) || ClientUtils::IsSystemSessId(hit.sessionId)) {
            continue;
        }
        const QString path = avatars ? avatars->GetAvatarPath(hit.sessionId, false) : QString();
        // A path alone is not enough: the file must exist, otherwise the session's default avatar
        // is used.
        hit.avatar = (!path.isEmpty() && QFileInfo::exists(path))
                         ? path
                         : ClientUtils::GetSessionDefaultAvatar(hit.sessionInfo, QString());
    }
    return true;
}

// Splits the gids by buin: those of the current one go to the local search, the others are loaded
// as records and matched here. A failure in either part is not reported to the caller, who gets
// the hits that were found, possibly none. An empty callback is allowed.
void CSearchModel::SearchUserInParticipants(const QString& keyword, const std::set<qint64>& gids,
                                            UserHitsCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, keyword, gids, callback = std::move(callback)] {
        const Managers managers = self->_managers();
        std::set<qint64> local;
        std::set<qint64> foreign;
        const int32_t buin = ClientUtils::GetCurrentBuin();
        for (qint64 gid : gids) {
            (ClientUtils::GetBuinFromGid(gid) == buin ? local : foreign).insert(gid);
        }
        ZLOG_INFO << "SearchModel::SearchUserInParticipants, Begin SearchUserInParticipantsFromLocal, keyword:"
                  << keyword;
        SearchHotUserInfoList hits;
        // A failure is only logged, so the foreign participants are still searched.
        if (!managers.search || !managers.search->SearchUserInParticipantsFromLocal(keyword, local, hits)) {
            ZLOG_ERROR << "SearchUserInParticipantsFromLocal is fail";
        }
        ZLOG_INFO << "SearchModel::SearchUserInParticipants, Done SearchUserInParticipantsFromLocal, keyword:"
                  << keyword << ", searchUserInfoList.size=" << hits.size();
        QVector<CUserInfo> others;
        if (!foreign.empty() && managers.org && managers.org->GetUserInfoList(foreign, others)) {
            for (const CUserInfo& user : others) {
                // A plain substring test that respects case: "li" finds "oliver" but not "Lisa".
                // An empty keyword matches every loaded record.
                if (user.account.contains(keyword) || user.chsName.contains(keyword) || user.engName.contains(keyword)) {
                    SearchHotUserInfo hit;
                    hit.gid = user.gid;
                    hit.gender = user.gender;
                    hit.chsName = user.chsName;
                    hit.account = user.account;
                    hits << hit;
                }
            }
        }
        for (SearchHotUserInfo& hit : hits) {
            // Set after both parts are joined, so that local and foreign hits get their icon by
            // the same test; any gender other than 0 takes the first one.
            hit.stateIcon = hit.gender != 0 ? kFemaleStateIcon : kMaleStateIcon;
        }
        if (callback) {
            self->_answerOnMain([callback, hits] { callback(hits); });
        }
    });
}

// When the user search fails the callback is not called at all, unlike in
// SearchUserInParticipants, so a caller must not wait for an answer.
void CSearchModel::SearchUserInUserSelector(const QString& keyword, UserHitsCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, keyword, callback = std::move(callback)] {
        const Managers managers = self->_managers();
        QVector<CUserInfo> users;
        // Passes false even for a keyword of digits, so no phone numbers are loaded for these
        // hits.
        if (!_searchUsers(managers, keyword, false, users)) {
            ZLOG_ERROR << "search user from local failed, org store is null";
            return;
        }
        const int nameRule = _nameRule();
        SearchHotUserInfoList hits;
        for (const CUserInfo& user : users) {
            // The match only decides whether the user is listed; it is freed at the end of the
            // round and not put into the hit, so no highlight data reaches the callback.
            std::unique_ptr<ClientUtils::SearchMatchInfo> match(ClientUtils::MatchUserSearchKey(user, keyword, false));
            if (!match) {
                continue;
            }
            SearchHotUserInfo hit;
            hit.gid = user.gid;
            hit.chsName = user.chsName;
            hit.account = user.account;
            hit.gender = user.gender;
            hit.positions = QStringLiteral("searchCount");
            hit.displayName = ClientUtils::FormatUserName(nameRule, user.account, user.chsName);
            hits << hit;
        }
        if (callback) {
            self->_answerOnMain([callback, hits] { callback(hits); });
        }
    });
}
