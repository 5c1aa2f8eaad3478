/*
 * Checks how text is split around emoticon codes, then the shape of the emoticon table, then the
 * lookups between code, file name and display text. The splitting cases go through Split, which
 * turns the pieces into plain pairs that gtest can compare and print. The table checks pin counts
 * and a few rows, so adding, removing or moving rows means updating them.
 */
#include "data/sys_face_table.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using Pieces = std::vector<std::pair<int, std::string>>;

Pieces Split(const QString& text)
{
    std::vector<SysFaceTextPiece> pieces;
    SplitSysFaceText(text, pieces);
    Pieces result;
    for (const SysFaceTextPiece& piece : pieces) {
        result.emplace_back(piece.kind, piece.text.toStdString());
    }
    return result;
}

} // namespace

TEST(SysFaceTableTest, SplitsTextIntoPlainAndEmoticonPieces)
{
    struct Case {
        const char* text;
        Pieces pieces;
    };
    // Kind 0 is text and kind 2 an emoticon. An emoticon at the start, or right after another, has
    // an empty text piece before it, but none follows the last one. An unknown code splits after
    // its marker: "a/:qq b" gives "a/:" and "qq b".
    const Case cases[] = {
        {"hi /::) there", {{0, "hi "}, {2, "/::)"}, {0, " there"}}},
        {"/::)", {{0, ""}, {2, "/::)"}}},
        {"a/:qq b/:kiss", {{0, "a/:"}, {0, "qq b"}, {2, "/:kiss"}}},
        {"ends with /:", {{0, "ends with /:"}}},
        {"/::)/::(", {{0, ""}, {2, "/::)"}, {0, ""}, {2, "/::("}}},
        {"/:?/:!!!x", {{0, ""}, {2, "/:?"}, {0, ""}, {2, "/:!!!"}, {0, "x"}}},
        {"plain", {{0, "plain"}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Split(QString::fromUtf8(c.text)), c.pieces) << c.text;
    }

    std::vector<SysFaceTextPiece> pieces{{0, "kept"}};
    SplitSysFaceText("x", pieces);
    EXPECT_EQ(pieces.size(), 2u) << "appends without clearing";
}

TEST(SysFaceTableTest, TableShape)
{
    const QList<SysFaceInfo> rows = GetSysFaceList();
    // ASSERT, because front() and rows[13] below need the rows to exist.
    ASSERT_EQ(rows.size(), 151);
    QSet<QString> codes;
    QSet<QString> files;
    for (const SysFaceInfo& row : rows) {
        codes.insert(row.code);
        files.insert(row.file);
        EXPECT_TRUE(row.code.startsWith("/:")) << row.code.toStdString();
    }
    EXPECT_EQ(codes.size(), 151);
    // Fewer than the 151 rows because equal file names, empty ones included, count once in the
    // set; the codes are all different.
    EXPECT_EQ(files.size(), 145);
    EXPECT_EQ(rows.front().code, "/:facepalm");
    EXPECT_EQ(rows.front().faceId, 179);
    EXPECT_EQ(rows[13].file, "110_Doge2.png");
    EXPECT_EQ(rows[13].name, "Doge");
    EXPECT_EQ(rows.back().code, "/:helpless");
}

TEST(SysFaceTableTest, Lookups)
{
    EXPECT_EQ(GetSysFaceFileByCode("/::+"), "16.gif");
    EXPECT_EQ(GetSysFaceFileByCode("/:drinkcola"), "116_Drink Cola.png");
    EXPECT_EQ(GetSysFaceFileByCode("/:thanks"), "");
    EXPECT_EQ(GetSysFaceFileByCode("/:nosuch"), "");
    EXPECT_EQ(GetSysFaceFileName("/::)"), "1_Smile.png");
    EXPECT_EQ(GetSysFaceCodeByFile("1_Smile.png"), "/::)");
    EXPECT_EQ(GetSysFaceCodeByFile("nosuch.png"), "");
    // Pictures without a file name are not emoticons, although image-less rows have none.
    EXPECT_EQ(GetSysFaceCodeByFile(""), "");
    EXPECT_EQ(GetSysFaceText("/:kiss"), "[Kiss]");
    // Unlike the file lookups, an unknown code gives a fixed sentence here, not an empty string.
    EXPECT_EQ(GetSysFaceText("/:nosuch"), "[Emoticons that are not supported, please update the current version]");
}
