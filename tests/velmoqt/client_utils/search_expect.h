/*
 * Gives search tests one shared check of a match: ExpectMatch compares its type, start and length
 * with an Expected and requires empty ranges and a false visible flag.
 */
#pragma once

#include "client_utils/search_match.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct Expected {
    int type;
    int start;
    int length;
};

// Takes ownership of the match and checks its kind and highlight.
inline void ExpectMatch(ClientUtils::SearchMatchInfo* raw, const Expected& expected, const std::string& what)
{
    // Frees the match even when the null check below returns early.
    std::unique_ptr<ClientUtils::SearchMatchInfo> info(raw);
    ASSERT_NE(info, nullptr) << what;
    EXPECT_EQ(info->matchType, expected.type) << what;
    EXPECT_EQ(info->start, expected.start) << what;
    EXPECT_EQ(info->length, expected.length) << what;
    EXPECT_TRUE(info->ranges.empty()) << what;
    EXPECT_FALSE(info->visible) << what;
}
