#pragma once

// The order of users by the enterprise's user-order rule (sort weight, then account or name
// initials); the order of a session's members (presence, then name); and the order of users inside
// an organisation department: presence (under sort rule 0 only), the department's sort id, then
// account or name initials. Any thread.

#include "data/user_info.h"

#include "zr_gen/user_state.h"

#include <QString>

#include <vector>

// The enterprise's user order: a positive sort weight before none, none before a negative one
// (two weights of the same sign are not compared); then under rules 1 and 3 the account,
// case-sensitively; otherwise the first pinyin letters of the name (the account when the name is
// empty) position by position, a longer name before its own prefix. A strict weak order.
class UserSortCompare final {
public:
    explicit UserSortCompare(int rule) : m_rule(rule) {}
    bool operator()(const CUserInfo& a, const CUserInfo& b) const;

private:
    int m_rule;
};

// A session's members: present users before absent ones, then by name under the enterprise's name
// display rule (the account under rules 1 and 3, else the whole pinyin of the name). A strict weak
// order.
class MemberPresenceCompare final {
public:
    explicit MemberPresenceCompare(int nameRule) : m_rule(nameRule) {}
    bool operator()(const CUserInfo& a, const CUserInfo& b) const;

private:
    int m_rule;
};

// What OrgItemSortLess compares of one user, made once per user when a list is sorted.
struct OrgSortKey {
    int32_t state = 0;
    int32_t sortId = 0;
    QString account;
    // The first pinyin letter of each character of the name (or of the account when the name is
    // empty); an empty text for a character without one.
    std::vector<QString> initials;
};

// The organisation order: with sort rule 0 a present user before an absent one; then the larger
// sort id; then, under name display modes 1 and 3, the account; otherwise the name's initials
// position by position, a longer name before its own prefix. A strict weak order.
class OrgItemSortLess final {
public:
    OrgItemSortLess(int sortRule, int nameMode) : m_sortRule(sortRule), m_nameMode(nameMode) {}

    [[nodiscard]] OrgSortKey KeyOf(const CUserInfo& user) const;
    bool operator()(const OrgSortKey& a, const OrgSortKey& b) const;
    bool operator()(const CUserInfo& a, const CUserInfo& b) const { return (*this)(KeyOf(a), KeyOf(b)); }

private:
    int m_sortRule;
    int m_nameMode;
};

// Writes each state into the user of its gid (states of other gids are skipped), then sorts the
// users with OrgItemSortLess (not stable).
void SortOrgUsers(const std::vector<zr_gen::UserState>& states, int sortRule, int nameMode, CUserInfoList& users);
