/*
 * Holds the fixed list of emoticons and answers lookups between their text codes, image files and
 * display names. One table is built on first use from kFaceRows: an ordered list for the picker
 * plus two maps, one keyed by code and one by file. The free functions all reach it through
 * Table() and only read it. SplitSysFaceText cuts a message into plain text and codes, and those
 * codes can then be passed to the lookups by code. Names are translated while the table is built,
 * so the translator has to be installed before the first call.
 */
#include "sys_face_table.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>

namespace {

// One row as compiled in. It uses plain C strings, so nothing is translated or converted until
// SysFaceTable is constructed.
struct FaceRow {
    // Carried along for the caller and not used as a lookup key; the maps go by code and by file.
    int faceId;
    // Source text for translation. QT_TRANSLATE_NOOP only marks it for the translation tools and
    // leaves it unchanged. It is not unique: ids 109 and 132 are both "Kiss", so a name cannot be
    // turned back into a code.
    const char* name;
    // Empty in the last seven rows, which have a code and a name but no image. The number in front
    // is not the face id: id 14 has "1_Smile.png".
    const char* file;
    // Must begin with "/:", because SplitSysFaceText looks for that marker before it tries any
    // code. It must also be unique, since a later row with the same code would replace the earlier
    // one in m_byCode.
    const char* code;
};

// Picker order. Face ids are data only (two rows share 137); file names are listed, not derived.
const FaceRow kFaceRows[] = {
    {179, QT_TRANSLATE_NOOP("QObject", "Facepalm"), "149_FacePalm.png", "/:facepalm"},
    {180, QT_TRANSLATE_NOOP("QObject", "LoL"), "150_LaughAndCry.png", "/:laughandcry"},
    {135, QT_TRANSLATE_NOOP("QObject", "Happy"), "106_Happy.png", "/:happy"},
    {136, QT_TRANSLATE_NOOP("QObject", "Awesome"), "107_Awesome.png", "/:awesome"},
    {146, QT_TRANSLATE_NOOP("QObject", "Yeah!"), "117_Yeah.png", "/:yeah"},
    {174, QT_TRANSLATE_NOOP("QObject", "Congratulations"), "144_Congratulations.png", "/:congratulations"},
    {172, QT_TRANSLATE_NOOP("QObject", "Cheers"), "142_Cheers.png", "/:cheers"},
    {147, QT_TRANSLATE_NOOP("QObject", "PushGlasses"), "118_PushGlasses.png", "/:pushglasses"},
    {155, QT_TRANSLATE_NOOP("QObject", "Puzzling"), "125_Puzzling.png", "/:what"},
    {165, QT_TRANSLATE_NOOP("QObject", "Roger"), "135_Roger.png", "/:roger"},
    {141, QT_TRANSLATE_NOOP("QObject", "Salute2"), "112_Salute.png", "/:salute"},
    {145, QT_TRANSLATE_NOOP("QObject", "Drink Cola"), "116_Drink Cola.png", "/:drinkcola"},
    {173, QT_TRANSLATE_NOOP("QObject", "Shoot"), "143_Shoot.png", "/:shoot"},
    {139, QT_TRANSLATE_NOOP("QObject", "Doge"), "110_Doge2.png", "/:cooldog"},
    {14, QT_TRANSLATE_NOOP("QObject", "Smile"), "1_Smile.png", "/::)"},
    {1, QT_TRANSLATE_NOOP("QObject", "Grimace"), "2_Grimace.png", "/::~"},
    {2, QT_TRANSLATE_NOOP("QObject", "Drool"), "3_Drool.png", "/::B"},
    {3, QT_TRANSLATE_NOOP("QObject", "Scowl"), "4_Scowl.png", "/::|"},
    {4, QT_TRANSLATE_NOOP("QObject", "CoolGuy"), "5_CoolGuy.png", "/:8-)"},
    {9, QT_TRANSLATE_NOOP("QObject", "Sob"), "6_Sob.png", "/::'("},
    {6, QT_TRANSLATE_NOOP("QObject", "Shy"), "7_Shy.png", "/::$"},
    {7, QT_TRANSLATE_NOOP("QObject", "Silent"), "8_Silent.png", "/::X"},
    {8, QT_TRANSLATE_NOOP("QObject", "Sleep"), "9_Sleep.png", "/::Z"},
    {5, QT_TRANSLATE_NOOP("QObject", "Cry"), "10_Cry.png", "/::<"},
    {10, QT_TRANSLATE_NOOP("QObject", "Awkward"), "11_Awkward.png", "/::-|"},
    {11, QT_TRANSLATE_NOOP("QObject", "Angry"), "12_Angry.png", "/::@"},
    {12, QT_TRANSLATE_NOOP("QObject", "Tongue"), "13_Tongue.png", "/::P"},
    {13, QT_TRANSLATE_NOOP("QObject", "Grin"), "14_Grin.png", "/::D"},
    {0, QT_TRANSLATE_NOOP("QObject", "Astonish"), "15_Astonish.png", "/::O"},
    {15, QT_TRANSLATE_NOOP("QObject", "Frown"), "16_Frown.png", "/::("},
    {16, QT_TRANSLATE_NOOP("QObject", "Cool"), "16.gif", "/::+"},
    {96, QT_TRANSLATE_NOOP("QObject", "Shame"), "18_Shame.png", "/:--b"},
    {18, QT_TRANSLATE_NOOP("QObject", "Scream"), "19_Scream.png", "/::Q"},
    {19, QT_TRANSLATE_NOOP("QObject", "Puke"), "20_Puke.png", "/::T"},
    {20, QT_TRANSLATE_NOOP("QObject", "Chuckle"), "21_Chuckle.png", "/:,@P"},
    {21, QT_TRANSLATE_NOOP("QObject", "Joyful"), "21.gif", "/:,@-D"},
    {22, QT_TRANSLATE_NOOP("QObject", "Slight"), "23_Slight.png", "/::d"},
    {23, QT_TRANSLATE_NOOP("QObject", "Smug"), "24_Smug.png", "/:,@o"},
    {24, QT_TRANSLATE_NOOP("QObject", "Hunger"), "25_Hunger.png", "/::g"},
    {25, QT_TRANSLATE_NOOP("QObject", "Drowsy"), "26_Drowsy.png", "/:|-)"},
    {26, QT_TRANSLATE_NOOP("QObject", "Panic"), "26.gif", "/::!"},
    {27, QT_TRANSLATE_NOOP("QObject", "Sweat"), "28_Sweat.png", "/::L"},
    {28, QT_TRANSLATE_NOOP("QObject", "Laugh"), "29_Laugh.png", "/::>"},
    {29, QT_TRANSLATE_NOOP("QObject", "Commando"), "29.gif", "/::,@"},
    {30, QT_TRANSLATE_NOOP("QObject", "Strive"), "31_Determined.png", "/:,@f"},
    {31, QT_TRANSLATE_NOOP("QObject", "Scold"), "32_Scold.png", "/::-S"},
    {32, QT_TRANSLATE_NOOP("QObject", "Shocked"), "33_Shocked.png", "/:?"},
    {33, QT_TRANSLATE_NOOP("QObject", "Hiss"), "34_Shhh.png", "/:,@x"},
    {34, QT_TRANSLATE_NOOP("QObject", "Dizzy"), "37_Dizzy.png", "/:,@@"},
    {35, QT_TRANSLATE_NOOP("QObject", "Crazy"), "35.gif", "/::8"},
    {36, QT_TRANSLATE_NOOP("QObject", "Toasted"), "37_Toasted.png", "/:,@!"},
    {37, QT_TRANSLATE_NOOP("QObject", "Skull"), "37.gif", "/:!!!"},
    {38, QT_TRANSLATE_NOOP("QObject", "Hammer"), "38.gif", "/:xx"},
    {39, QT_TRANSLATE_NOOP("QObject", "Bye"), "40_Bye.png", "/:bye"},
    {97, QT_TRANSLATE_NOOP("QObject", "Speechless"), "97.gif", "/:wipe"},
    {98, QT_TRANSLATE_NOOP("QObject", "NosePick"), "42_NosePick.png", "/:dig"},
    {99, QT_TRANSLATE_NOOP("QObject", "Clap"), "43_Clap.png", "/:handclap"},
    {100, QT_TRANSLATE_NOOP("QObject", "Embarrass"), "44_Embarrass.png", "/:&-("},
    {101, QT_TRANSLATE_NOOP("QObject", "Trick"), "45_Trick.png", "/:B-)"},
    {102, QT_TRANSLATE_NOOP("QObject", "Bah!L"), "102.gif", "/:<@"},
    {103, QT_TRANSLATE_NOOP("QObject", "Bah!R"), "103.gif", "/:@>"},
    {104, QT_TRANSLATE_NOOP("QObject", "Yawn"), "48_Yawn.png", "/::-O"},
    {105, QT_TRANSLATE_NOOP("QObject", "Pooh-pooh"), "49_Pooh-pooh.png", "/:>-|"},
    {106, QT_TRANSLATE_NOOP("QObject", "Shrunken"), "50_Shrunken.png", "/:P-("},
    {107, QT_TRANSLATE_NOOP("QObject", "TearingUp"), "51_TearingUp.png", "/::'|"},
    {108, QT_TRANSLATE_NOOP("QObject", "Sly"), "52_Sly.png", "/:X-)"},
    {109, QT_TRANSLATE_NOOP("QObject", "Kiss"), "53_Kiss.png", "/::*"},
    {110, QT_TRANSLATE_NOOP("QObject", "Scare"), "110.gif", "/:@x"},
    {111, QT_TRANSLATE_NOOP("QObject", "Whimper"), "55_Whimper.png", "/:8*"},
    {158, QT_TRANSLATE_NOOP("QObject", "Oh"), "128_Oh.png", "/:oh"},
    {137, QT_TRANSLATE_NOOP("QObject", "Peep"), "108_Peep.png", "/:peep"},
    {137, QT_TRANSLATE_NOOP("QObject", "Onlooker"), "111_WaitAndSee.png", "/:chigua"},
    {157, QT_TRANSLATE_NOOP("QObject", "Speechless"), "127_Speechless.png", "/:speechless"},
    {150, QT_TRANSLATE_NOOP("QObject", "Puzzled"), "121_Puzzled.png", "/:puzzled"},
    {175, QT_TRANSLATE_NOOP("QObject", "Smugshrug"), "145_Smugshrug.png", "/:smugshrug"},
    {170, QT_TRANSLATE_NOOP("QObject", "Jealous"), "140_Jealous.png", "/:jealous"},
    {156, QT_TRANSLATE_NOOP("QObject", "Snort"), "126_Snort.png", "/:anger"},
    {140, QT_TRANSLATE_NOOP("QObject", "WeWillSee"), "120_WeWillSee.png", "/:wws"},
    {169, QT_TRANSLATE_NOOP("QObject", "CrazyBusy"), "139_CrazyBusy.png", "/:busy"},
    {168, QT_TRANSLATE_NOOP("QObject", "Dark Circles"), "138_Dark Circles.png", "/:darkcircle"},
    {171, QT_TRANSLATE_NOOP("QObject", "Baldness"), "141_Baldness.png", "/:bald"},
    {163, QT_TRANSLATE_NOOP("QObject", "Please"), "133_Please.png", "/:please"},
    {166, QT_TRANSLATE_NOOP("QObject", "Respect"), "136_Respect.png", "/:gangster"},
    {49, QT_TRANSLATE_NOOP("QObject", "Hug"), "79_Hug.png", "/:hug"},
    {142, QT_TRANSLATE_NOOP("QObject", "RaiseHands"), "113_RaiseHands.png", "/:raise"},
    {76, QT_TRANSLATE_NOOP("QObject", "ThumbsUp"), "80_ThumbsUp.png", "/:strong"},
    {77, QT_TRANSLATE_NOOP("QObject", "ThumbsDown"), "81_ThumbsDown.png", "/:weak"},
    {78, QT_TRANSLATE_NOOP("QObject", "Shake"), "82_Shake.png", "/:share"},
    {79, QT_TRANSLATE_NOOP("QObject", "Peace"), "83_Peace.png", "/:v"},
    {118, QT_TRANSLATE_NOOP("QObject", "Salute"), "84_Salute.png", "/:@)"},
    {119, QT_TRANSLATE_NOOP("QObject", "Beckon"), "85_Beckon.png", "/:jj"},
    {120, QT_TRANSLATE_NOOP("QObject", "Fist"), "86_Fist.png", "/:@@"},
    {121, QT_TRANSLATE_NOOP("QObject", "Poor"), "87_Poor.png", "/:bad"},
    {122, QT_TRANSLATE_NOOP("QObject", "LoveYou"), "88_LoveYou.png", "/:lvu"},
    {123, QT_TRANSLATE_NOOP("QObject", "NO"), "89_NO.png", "/:no"},
    {124, QT_TRANSLATE_NOOP("QObject", "OK"), "90_OK.png", "/:ok"},
    {154, QT_TRANSLATE_NOOP("QObject", "FingerHeart"), "124_FingerHeart.png", "/:bixin"},
    {151, QT_TRANSLATE_NOOP("QObject", "Flower"), "122_Flower.png", "/:flower"},
    {63, QT_TRANSLATE_NOOP("QObject", "Rose"), "64_Rose.png", "/:rose"},
    {64, QT_TRANSLATE_NOOP("QObject", "Wilt"), "65_Wilt.png", "/:fade"},
    {116, QT_TRANSLATE_NOOP("QObject", "Lips"), "66_Lips.png", "/:showlove"},
    {66, QT_TRANSLATE_NOOP("QObject", "Heart"), "67_Heart.png", "/:heart"},
    {67, QT_TRANSLATE_NOOP("QObject", "BrokenHeart"), "68_BrokenHeart.png", "/:break"},
    {60, QT_TRANSLATE_NOOP("QObject", "Coffee"), "61_Coffee.png", "/:coffee"},
    {144, QT_TRANSLATE_NOOP("QObject", "MilkTea"), "115_MilkTea.png", "/:milktea"},
    {143, QT_TRANSLATE_NOOP("QObject", "Coke"), "114_Coke.png", "/:coke"},
    {113, QT_TRANSLATE_NOOP("QObject", "Beer"), "58_Beer.png", "/:beer"},
    {89, QT_TRANSLATE_NOOP("QObject", "Watermelon"), "57_Watermelon.png", "/:<W>"},
    {53, QT_TRANSLATE_NOOP("QObject", "Cake"), "69_Cake.png", "/:cake"},
    {148, QT_TRANSLATE_NOOP("QObject", "PinkCake"), "119_PinkCake.png", "/:pinkcake"},
    {153, QT_TRANSLATE_NOOP("QObject", "Celebrating"), "132_Celebrating.png", "/:celebrate"},
    {69, QT_TRANSLATE_NOOP("QObject", "Gift"), "78_Gift.png", "/:gift"},
    {164, QT_TRANSLATE_NOOP("QObject", "Firecracker"), "134_Firecracker.png", "/:firecracker"},
    {152, QT_TRANSLATE_NOOP("QObject", "RedPacket"), "123_RedPacket.png", "/:hongbao"},
    {177, QT_TRANSLATE_NOOP("QObject", "Broadcast"), "147_Broadcast.png", "/:broadcast"},
    {54, QT_TRANSLATE_NOOP("QObject", "Lightning"), "70_Lightning.png", "/:li"},
    {55, QT_TRANSLATE_NOOP("QObject", "Bomb"), "71_Bomb.png", "/:bome"},
    {57, QT_TRANSLATE_NOOP("QObject", "Football"), "73_Football.png", "/:footb"},
    {114, QT_TRANSLATE_NOOP("QObject", "Basketball"), "59_Basketball.png", "/:basketb"},
    {115, QT_TRANSLATE_NOOP("QObject", "Pingpong"), "60_Pingpong.png", "/:oo"},
    {138, QT_TRANSLATE_NOOP("QObject", "Doge"), "109_Doge.png", "/:doge"},
    {46, QT_TRANSLATE_NOOP("QObject", "Pig"), "63_Pig.png", "/:pig"},
    {117, QT_TRANSLATE_NOOP("QObject", "Ladybug"), "74_Ladybug.png", "/:ladybug"},
    {75, QT_TRANSLATE_NOOP("QObject", "Moon"), "76_Moon.png", "/:moon"},
    {74, QT_TRANSLATE_NOOP("QObject", "Sun"), "77_Sun.png", "/:sun"},
    {59, QT_TRANSLATE_NOOP("QObject", "Poop"), "59.gif", "/:shit"},
    {56, QT_TRANSLATE_NOOP("QObject", "Knife"), "56.gif", "/:kn"},
    {61, QT_TRANSLATE_NOOP("QObject", "Rice"), "61.gif", "/:eat"},
    {42, QT_TRANSLATE_NOOP("QObject", "Love"), "42.gif", "/:love"},
    {85, QT_TRANSLATE_NOOP("QObject", "Kissing"), "85.gif", "/:<L>"},
    {43, QT_TRANSLATE_NOOP("QObject", "Waddle"), "43.gif", "/:jump"},
    {41, QT_TRANSLATE_NOOP("QObject", "Tremble"), "41.gif", "/:shake"},
    {86, QT_TRANSLATE_NOOP("QObject", "Aaagh!"), "86.gif", "/:<O>"},
    {125, QT_TRANSLATE_NOOP("QObject", "Twirl"), "125.gif", "/:circle"},
    {126, QT_TRANSLATE_NOOP("QObject", "Kowtow"), "126.gif", "/:kotow"},
    {127, QT_TRANSLATE_NOOP("QObject", "Back"), "127.gif", "/:turn"},
    {128, QT_TRANSLATE_NOOP("QObject", "RopeSkipping"), "128.gif", "/:skip"},
    {129, QT_TRANSLATE_NOOP("QObject", "Surrender"), "129.gif", "/:oY"},
    {130, QT_TRANSLATE_NOOP("QObject", "Excitement"), "130.gif", "/:#-0"},
    {131, QT_TRANSLATE_NOOP("QObject", "Flurry"), "131.gif", "/:hiphot"},
    {132, QT_TRANSLATE_NOOP("QObject", "Kiss"), "132.gif", "/:kiss"},
    {133, QT_TRANSLATE_NOOP("QObject", "Taiji-L"), "133.gif", "/:<&"},
    {134, QT_TRANSLATE_NOOP("QObject", "Taiji-R"), "134.gif", "/:&>"},
    {112, QT_TRANSLATE_NOOP("QObject", "Cleaver"), "112.gif", "/:pd"},
    {167, QT_TRANSLATE_NOOP("QObject", "FaceSlap"), "", "/:awkward"},
    {160, QT_TRANSLATE_NOOP("QObject", "ActingCute"), "", "/:adorable"},
    {161, QT_TRANSLATE_NOOP("QObject", "Spurting"), "", "/:spurting"},
    {162, QT_TRANSLATE_NOOP("QObject", "Surprise"), "", "/:suprise"},
    {176, QT_TRANSLATE_NOOP("QObject", "Afflatus"), "", "/:afflatus"},
    {178, QT_TRANSLATE_NOOP("QObject", "Thanks"), "", "/:thanks"},
    {159, QT_TRANSLATE_NOOP("QObject", "Helpless"), "", "/:helpless"},
};

// The converted rows with their two indexes. The members are public, but the only instance is
// handed out as a const reference by Table(), so nothing changes after the constructor has
// finished.
class SysFaceTable final {
public:
    SysFaceTable()
    {
        // Translates and converts each row once. The names stay in the language active at this
        // moment, and a translator installed later does not change them.
        for (const FaceRow& row : kFaceRows) {
            SysFaceInfo info;
            info.faceId = row.faceId;
            // The context "QObject" has to match the one in the QT_TRANSLATE_NOOP entries; with
            // another context no translation would be found and the English source text would be
            // returned.
            info.name = QCoreApplication::translate("QObject", row.name);
            info.file = QString::fromUtf8(row.file);
            info.code = QString::fromUtf8(row.code);
            m_rows.append(info);
        }
        // qAsConst keeps the range-for from detaching the list, which a non-const Qt container may
        // do when begin() is called.
        for (const SysFaceInfo& info : qAsConst(m_rows)) {
            m_byCode.insert(info.code, info);
            m_byFile.insert(info.file, info); // the rows without an image share "", the last wins
            // std::max needs both arguments to have one type, so m_longestCode has to keep the
            // type that QString::size() returns. With the present rows the result is 17, from
            // "/:congratulations".
            m_longestCode = std::max(m_longestCode, info.code.size());
        }
    }

    // Keeps the order of kFaceRows, which the maps lose because QMap sorts by key.
    QList<SysFaceInfo> m_rows;
    // Keys are case-sensitive and have to stay so: "/::D" is Grin while "/::d" is Slight.
    QMap<QString, SysFaceInfo> m_byCode;
    // The entry under the empty key is not a usable result, so GetSysFaceCodeByFile turns an empty
    // name away before looking here.
    QMap<QString, SysFaceInfo> m_byFile;
    // Upper limit for the code lengths SplitSysFaceText tries at each marker; it follows the table
    // by itself when a longer code is added.
    int m_longestCode = 0;
};

const SysFaceTable& Table()
{
    // Thread-safe one-time build: a second caller waits for the complete table.
    static const SysFaceTable table;
    return table;
}

} // namespace

// Builds the table at a moment the caller picks, for instance once the translator is installed,
// instead of at the first lookup. Further calls have no effect.
void InitSysFaceTable()
{
    Table();
}

// Returns a copy that shares its data with the table until one side changes, so a caller may
// reorder or edit its list without affecting the lookups.
QList<SysFaceInfo> GetSysFaceList()
{
    return Table().m_rows;
}

// An empty result has two meanings: the code is unknown, or it belongs to a row without an image,
// such as "/:thanks". GetSysFaceText tells them apart, as it still gives the name for the latter.
QString GetSysFaceFileByCode(const QString& code)
{
    const auto& byCode = Table().m_byCode;
    const auto it = byCode.constFind(code);
    return it == byCode.constEnd() ? QString() : it->file;
}

// Same answer as GetSysFaceFileByCode, including the empty string for unknown codes and rows
// without an image.
QString GetSysFaceFileName(const QString& code)
{
    return GetSysFaceFileByCode(code);
}

// Reverse of GetSysFaceFileByCode for rows with an image: "64_Rose.png" gives "/:rose". The whole
// file name has to match exactly, without a folder in front.
QString GetSysFaceCodeByFile(const QString& file)
{
    // The image-less rows share the empty key; an image without a file name is no emoticon.
    if (file.isEmpty()) {
        return QString();
    }
    const auto& byFile = Table().m_byFile;
    const auto it = byFile.constFind(file);
    return it == byFile.constEnd() ? QString() : it->code;
}

// Gives the readable form of a code: "/:rose" becomes "[Rose]" in the language the table was built
// with. It also works for rows without an image.
QString GetSysFaceText(const QString& code)
{
    const auto& byCode = Table().m_byCode;
    const auto it = byCode.constFind(code);
    if (it == byCode.constEnd()) {
        // Translated at each call, unlike the names in the table, so this text follows a later
        // change of language.
        return QCoreApplication::translate(
            "QObject", "[Emoticons that are not supported, please update the current version]");
    }
    return QLatin1Char('[') + it->name + QLatin1Char(']');
}

// Appends to pieces without clearing it: kind 0 is plain text, kind 2 a code from the table.
// Joined in order, the new pieces give the text again. "Hi/:rose!" becomes "Hi" (0), "/:rose" (2)
// and "!" (0); an empty text adds nothing.
void SplitSysFaceText(const QString& text, std::vector<SysFaceTextPiece>& pieces)
{
    const SysFaceTable& table = Table();
    const QLatin1String marker("/:");
    int start = 0; // the rest of the text begins here
    for (;;) {
        const int f = text.indexOf(marker, start);
        if (f < 0) {
            break;
        }
        // Length of the code found at f; 0 means that no code starts there.
        int matched = 0;
        // Codes are never longer than the longest in the table, so longer tries cannot match.
        const int longest = std::min(table.m_longestCode, text.size() - f);
        // Tries lengths upward and stops at the first hit, so the shortest code wins. A new code
        // must therefore not be the beginning of another, or the longer one would never be found.
        // No word end is required: "/:okay" gives the code "/:ok" and the text "ay".
        for (int n = 2; n <= longest; ++n) {
            if (table.m_byCode.contains(text.mid(f, n))) {
                matched = n;
                break;
            }
        }
        if (matched > 0) {
            // The text in front of the code is added even when it is empty, so a message that
            // starts with a code, or has two in a row, yields empty kind 0 pieces. Code that draws
            // the pieces has to accept them.
            pieces.push_back({0, text.mid(start, f - start)});
            pieces.push_back({2, text.mid(f, matched)});
            start = f + matched;
        } else {
            // The marker itself goes out as text and the search resumes right behind it. "a/:zz"
            // gives "a/:" and then "zz", so neighbouring plain pieces can occur. Moving past the
            // marker is also what ends the loop, since the same position would otherwise be found
            // again.
            pieces.push_back({0, text.mid(start, f + marker.size() - start)});
            start = f + marker.size();
        }
    }
    // Adds what follows the last marker or code, or the whole text when it has no marker. Nothing
    // is added when the text ends exactly with a code.
    if (start < text.size()) {
        pieces.push_back({0, text.mid(start)});
    }
}
