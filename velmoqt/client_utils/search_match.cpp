/*
 * Finds where a search key occurs in a user's fields or in a name, and works out how that match
 * lies in a displayed name. The plain fields are tried in a fixed order before the name, and the
 * name is tried as text, then by pinyin initials, then by joined pinyin. The first hit ends the
 * search, so the order of the tests also ranks the match types. The resulting match type, together
 * with a name mode, then decides whether a highlight shows and at which offset.
 */
#include "search_match.h"

#include "pinyin_converter.h"

#include <QVarLengthArray>

#include <algorithm>

namespace ClientUtils {

namespace {

// Position of key in text.toLower(), key being lower-cased already; -1 when absent. Plain
// ASCII texts, the usual case for numbers and accounts, are compared without a lowered copy.
int IndexInLowered(const QString& text, const QString& key)
{
    const int n = text.size();
    const int m = key.size();
    const QChar* t = text.constData();
    bool ascii = true;
    for (int i = 0; i < n; ++i) {
        if (t[i].unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Lower-casing outside ASCII can change the length, so this position counts in the lowered
    // copy. That fits MakeFieldMatch, which stores the lowered field next to it.
    if (!ascii) {
        return text.toLower().indexOf(key);
    }
    const QChar* k = key.constData();
    for (int i = 0; i < m; ++i) {
        if (k[i].unicode() >= 0x80) {
            return -1; // lower-casing ASCII never yields anything else
        }
    }
    auto lower = [](char16_t c) -> char16_t { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; };
    // A key longer than the text never enters the loop and gives -1. An empty key would match at
    // 0, which is why MatchUserFields turns it away first.
    for (int i = 0; i + m <= n; ++i) {
        int j = 0;
        while (j < m && lower(t[i + j].unicode()) == k[j].unicode()) {
            ++j;
        }
        if (j == m) {
            return i;
        }
    }
    return -1;
}

SearchMatchInfo* MakeFieldMatch(int type, const QString& field, int start, int keyLength)
{
    auto* info = new SearchMatchInfo;
    info->matchType = type;
    info->text = field.toLower();
    info->pinyin = info->text;
    info->start = start;
    info->length = keyLength;
    return info;
}

SearchMatchInfo* MakeTextMatch(int type, const QString& text, int start, int length, const QString& pinyin)
{
    auto* info = new SearchMatchInfo;
    info->matchType = type;
    info->text = text;
    info->start = start;
    info->length = length;
    info->pinyin = pinyin;
    return info;
}

} // namespace

// The key is lowered once here because IndexInLowered expects it so. A hit in an earlier field
// hides later ones: a key found in both mobile and account is reported as a mobile match.
SearchMatchInfo* MatchUserFields(const QString& mobile, const QString& phone, const QString& account,
                                 const QString& chsName, const QString& key, bool searchPhones)
{
    if (key.isEmpty()) {
        return nullptr;
    }
    const QString lowerKey = key.toLower();
    if (searchPhones) {
        if (!mobile.isEmpty()) {
            const int p = IndexInLowered(mobile, lowerKey);
            if (p >= 0) {
                return MakeFieldMatch(kMatchMobile, mobile, p, lowerKey.size());
            }
        }
        if (!phone.isEmpty()) {
            const int p = IndexInLowered(phone, lowerKey);
            if (p >= 0) {
                return MakeFieldMatch(kMatchPhone, phone, p, lowerKey.size());
            }
        }
    }
    if (!account.isEmpty()) {
        const int p = IndexInLowered(account, lowerKey);
        if (p >= 0) {
            return MakeFieldMatch(kMatchAccount, account, p, lowerKey.size());
        }
    }
    return MatchKeywordPositions(chsName, lowerKey);
}

SearchMatchInfo* MatchKeywordPositions(const QString& text, const QString& key)
{
    if (text.isEmpty() || key.isEmpty()) {
        return nullptr;
    }
    const QString lowerText = text.toLower();
    const QString lowerKey = key.toLower();

    // A direct hit wins over pinyin, and the pinyin is then converted just for the record.
    const int p = lowerText.indexOf(lowerKey);
    if (p >= 0) {
        return MakeTextMatch(kMatchText, lowerText, p, lowerKey.size(), ChineseToPinyin(lowerText));
    }

    // Start of each kept character's pinyin within the joined pinyin; characters without a
    // pinyin are left out of every count.
    QVarLengthArray<int, 32> starts;
    QString joined;
    QString initials;
    joined.reserve(lowerText.size() * 6);
    initials.reserve(lowerText.size());
    // Comparing the length before and after the call shows whether the character added any pinyin.
    // Starts and initials grow together, so index i in both means the same kept character. If the
    // second of three characters has no pinyin, the third one has index 1.
    for (const QChar c : lowerText) {
        const int before = joined.size();
        AppendCharPinyin(c, joined);
        if (joined.size() == before) {
            continue;
        }
        starts.append(before);
        initials.append(joined.at(before));
    }

    const int initialsAt = initials.indexOf(lowerKey);
    if (initialsAt >= 0) {
        return MakeTextMatch(kMatchInitials, lowerText, initialsAt, lowerKey.size(), joined);
    }

    // The key may also occur in the middle of a syllable, so hits that are not in the ascending
    // list of starts are passed over. Searching on from hit + 1 keeps overlapping occurrences in
    // play.
    for (int hit = joined.indexOf(lowerKey); hit >= 0; hit = joined.indexOf(lowerKey, hit + 1)) {
        const auto* found = std::lower_bound(starts.cbegin(), starts.cend(), hit);
        if (found == starts.cend() || *found != hit) {
            continue;
        }
        const int first = static_cast<int>(found - starts.cbegin());
        int covered = 1;
        // A character counts as covered once the key reaches its first letter. With starts 0 and 5
        // and a key of six letters found at 0, 5 < 0 + 6 holds, so two characters are covered.
        for (int k = first + 1; k < starts.size() && starts[k] < hit + lowerKey.size(); ++k) {
            ++covered;
        }
        return MakeTextMatch(kMatchFullPinyin, lowerText, first, covered, joined);
    }
    return nullptr;
}

SearchMatchInfo* MatchKeyword(const QString& text, const QString& key)
{
    return MatchKeywordPositions(text, key);
}

// Phone numbers are not part of the displayed name, so those matches never show. Mode 2 hides
// account matches and mode 3 hides name matches; other modes show both.
bool CheckSearchTypeKind(int matchType, int nameMode)
{
    switch (matchType) {
    case kMatchMobile:
    case kMatchPhone:
        return false;
    case kMatchAccount:
        return nameMode != 2;
    default:
        return nameMode != 3;
    }
}

// With a name of three characters in mode 0, an account match begins at 3 + 2 = 5. If the first
// part is empty there is nothing to skip, and the offset is 0.
int GetSearchPrefixLength(const QString& chsName, const QString& account, int matchType, int nameMode)
{
    // Mode 0 shows "name (account)", mode 1 "account (name)": the second part starts after the
    // first, a blank and a parenthesis. An account match in mode 1 starts the name: offset 0.
    if (matchType == kMatchAccount && nameMode == 0) {
        return chsName.isEmpty() ? 0 : chsName.size() + 2;
    }
    if ((matchType == kMatchText || matchType == kMatchInitials || matchType == kMatchFullPinyin) && nameMode == 1) {
        return account.isEmpty() ? 0 : account.size() + 2;
    }
    return 0;
}

// Accepts ASCII digits alone; an empty text and digits of other scripts give false.
bool IsDigits(const QString& text)
{
    if (text.isEmpty()) {
        return false;
    }
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace ClientUtils
