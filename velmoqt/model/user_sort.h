#pragma once

// The order of users in member lists: present users before absent ones, then by name under the
// enterprise's name display rule. Any thread.

#include "data/user_info.h"

// A strict weak order on users for std::sort.
class UserSortCompare final {
public:
    explicit UserSortCompare(int nameRule) : m_rule(nameRule) {}
    bool operator()(const CUserInfo& a, const CUserInfo& b) const;

private:
    int m_rule;
};
