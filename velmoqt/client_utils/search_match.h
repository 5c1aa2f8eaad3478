#pragma once

// Matching a search key against users and names, and placing the highlight. Stateless: any
// thread. Each matcher allocates the record it returns; the caller owns it.

#include <QString>

#include <utility>
#include <vector>

namespace ClientUtils {

enum SearchMatchType {
    kMatchMobile = 1,
    kMatchPhone = 2,
    kMatchAccount = 3,
    kMatchText = 4,
    kMatchInitials = 5,
    kMatchFullPinyin = 6,
};

struct SearchMatchInfo {
    int matchType = 0;
    // The searched text, lower-cased.
    QString text;
    // Types 1-4: position of the key in the text; 5: position in the initials; 6: index of the
    // character (among those with a pinyin) whose pinyin the match begins with.
    int start = 0;
    // Types 1-5: the key's length; 6: the number of characters the match covers.
    int length = 0;
    // Types 1-3: the searched text again; 4-6: the pinyin of the text.
    QString pinyin;
    std::vector<std::pair<int, int>> ranges;
    bool visible = false;
};

// The user matcher on the fields it reads (MatchUserSearchKey of user_search.h takes the
// record): mobile and phone (only with searchPhones), then account, then the Chinese name;
// null when nothing matches or the key is empty.
SearchMatchInfo* MatchUserFields(const QString& mobile, const QString& phone, const QString& account,
                                 const QString& chsName, const QString& key, bool searchPhones);

// The text itself, then its pinyin initials, then its full pinyin from a character's start;
// null when nothing matches or either text is empty.
SearchMatchInfo* MatchKeywordPositions(const QString& text, const QString& key);
SearchMatchInfo* MatchKeyword(const QString& text, const QString& key);

// Whether the highlight shows in the displayed name of the given name mode.
bool CheckSearchTypeKind(int matchType, int nameMode);

// Offset of the highlighted part within the displayed name made by FormatUserName.
int GetSearchPrefixLength(const QString& chsName, const QString& account, int matchType, int nameMode);

bool IsDigits(const QString& text);

} // namespace ClientUtils
