#include "user_sort.h"

#include "client_utils/pinyin_converter.h"

namespace {

QString SortName(int rule, const CUserInfo& user)
{
    if (rule == 1 || rule == 3) {
        return user.account;
    }
    return ChineseToPinyin(user.chsName.isEmpty() ? user.account : user.chsName);
}

} // namespace

bool UserSortCompare::operator()(const CUserInfo& a, const CUserInfo& b) const
{
    if (a.state != b.state && static_cast<qint64>(a.state) * b.state < 1) {
        return a.state > b.state;
    }
    return SortName(m_rule, a) < SortName(m_rule, b);
}
