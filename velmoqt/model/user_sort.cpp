/*
 * Orders users by weight or presence first and by account or pinyin second. The comparators can be
 * used directly on users, while SortOrgUsers first merges states, then builds one key per user so
 * that pinyin is not converted again at each comparison.
 */
#include "user_sort.h"

#include "client_utils/pinyin_converter.h"

#include <algorithm>
#include <map>

namespace {

QString SortName(int rule, const CUserInfo& user)
{
    if (rule == 1 || rule == 3) {
        return user.account;
    }
    return ChineseToPinyin(user.chsName.isEmpty() ? user.account : user.chsName);
}

std::vector<QString> NameInitials(const CUserInfo& user)
{
    const QString& name = user.chsName.isEmpty() ? user.account : user.chsName;
    std::vector<QString> initials;
    initials.reserve(size_t(name.size()));
    for (const QChar c : name) {
        QString pinyin;
        // A character without pinyin still adds an empty entry, which keeps later positions
        // aligned.
        ClientUtils::AppendCharPinyin(c, pinyin);
        initials.push_back(pinyin.left(1));
    }
    return initials;
}

// Position by position; when one runs out first, the longer goes first.
bool InitialsLess(const std::vector<QString>& a, const std::vector<QString>& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const int order = QString::compare(a[i], b[i], Qt::CaseSensitive);
        if (order != 0) {
            return order < 0;
        }
    }
    // Equal lists give false, as a strict order requires.
    return a.size() > b.size();
}

int Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

} // namespace

bool UserSortCompare::operator()(const CUserInfo& a, const CUserInfo& b) const
{
    // Weights 5 and 3 have the same sign and go on to the name; 5, 0 and -2 sort in that order.
    if (Sign(a.sortId) != Sign(b.sortId)) {
        return a.sortId > b.sortId;
    }
    if (m_rule == 1 || m_rule == 3) {
        return QString::compare(a.account, b.account, Qt::CaseSensitive) < 0;
    }
    return InitialsLess(NameInitials(a), NameInitials(b));
}

bool MemberPresenceCompare::operator()(const CUserInfo& a, const CUserInfo& b) const
{
    // States 1 and 0 give product 0 and are ordered; 1 and 3 give 3 and count as equally present.
    // Widening to 64 bits prevents overflow.
    if (a.state != b.state && static_cast<qint64>(a.state) * b.state < 1) {
        return a.state > b.state;
    }
    return SortName(m_rule, a) < SortName(m_rule, b);
}

OrgSortKey OrgItemSortLess::KeyOf(const CUserInfo& user) const
{
    OrgSortKey key;
    key.state = user.state;
    key.sortId = user.sortId;
    key.account = user.account;
    // The initials stay empty because operator() does not read them in these modes; both tests
    // must match.
    if (m_nameMode == 1 || m_nameMode == 3) {
        return key;
    }
    key.initials = NameInitials(user);
    return key;
}

bool OrgItemSortLess::operator()(const OrgSortKey& a, const OrgSortKey& b) const
{
    if (m_sortRule == 0 && a.state != b.state && static_cast<qint64>(a.state) * b.state <= 0) {
        return a.state > b.state;
    }
    // Compares raw values, so 5 precedes 3, unlike in UserSortCompare.
    if (a.sortId != b.sortId) {
        return a.sortId > b.sortId;
    }
    if (m_nameMode == 1 || m_nameMode == 3) {
        return QString::compare(a.account, b.account, Qt::CaseSensitive) < 0;
    }
    return InitialsLess(a.initials, b.initials);
}

void SortOrgUsers(const std::vector<zr_gen::UserState>& states, int sortRule, int nameMode, CUserInfoList& users)
{
    std::map<qint64, int32_t> stateOf;
    for (const zr_gen::UserState& state : states) {
        stateOf[state.gid] = state.state;
    }
    for (CUserInfo& user : users) {
        const auto found = stateOf.find(user.gid);
        // Users without a delivered state keep their own.
        if (found != stateOf.end()) {
            user.state = found->second;
        }
    }
    const OrgItemSortLess less(sortRule, nameMode);
    std::vector<std::pair<OrgSortKey, CUserInfo>> keyed;
    keyed.reserve(users.size());
    for (CUserInfo& user : users) {
        // std::move is just a cast here; the user is moved inside emplace_back, after KeyOf has
        // finished.
        keyed.emplace_back(less.KeyOf(user), std::move(user));
    }
    std::sort(keyed.begin(), keyed.end(), [&less](const auto& a, const auto& b) { return less(a.first, b.first); });
    for (size_t i = 0; i < keyed.size(); ++i) {
        users[i] = std::move(keyed[i].second);
    }
}
