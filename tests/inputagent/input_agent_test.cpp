/*
 * Feeds text lines to the agent and compares, in order, the calls it makes on a platform that
 * records them as strings. The fixture's tests hand single lines to one CInputAgent, which keeps
 * its desktop metrics between lines; the InputAgentMain tests run the whole reading loop on a
 * stream and check its return code too. Expected calls are built by small string helpers, which
 * must spell a call just as the recorder does. A line that is carried out ends in the 10 unit
 * sleep, and a refused line leaves no call.
 */
#include "input_agent.h"

#include "recording_input_platform.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <stdexcept>

namespace inputagent {
namespace {

using test::CRecordingInputPlatform;
using test::Hex;
using Calls = std::vector<std::string>;

// Stands for one injection holding one record, as Mouse does; scrolling puts two records in one
// injection, so its tests write the string out.
std::string Key(std::uint32_t scanCode, std::uint32_t flags)
{
    return "send[key " + Hex(scanCode) + " " + Hex(flags) + "]";
}

std::string Mouse(std::int32_t dx, std::int32_t dy, std::int32_t data, std::uint32_t flags)
{
    return "send[mouse " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(data) + " "
        + Hex(flags) + "]";
}

// A button record carries no movement, so a click lands wherever the pointer already is.
std::string Button(std::uint32_t flags)
{
    return Mouse(0, 0, 0, flags);
}

const std::string kSleep10 = "sleep 10";

// gtest builds a new fixture for each test, so a desktop kept by the agent does not reach the next
// test.
class InputAgentTest : public ::testing::Test {
protected:
    // Clears the record first, so the result holds the calls of this line alone. The agent itself
    // is not reset.
    Calls Run(const std::string& line)
    {
        platform.calls.clear();
        agent.HandleLine(line);
        return platform.calls;
    }

    // Declared before the agent, which is constructed from it, and so destroyed after it.
    CRecordingInputPlatform platform;
    CInputAgent agent {platform};
};

TEST(AbsoluteMouseCoordinateTest, NormalisesOverTheDesktop)
{
    // The distance from the origin is scaled to 65536 units over the extent, truncated, and moved
    // one away from zero, with 0 itself going to 1. For example 1919 * 65536 / 1920 is 65501.87,
    // which gives 65501 + 1 = 65502. Results outside 32 bits stop at the limits, as the last two
    // rows show.
    const struct {
        std::int32_t value, origin, extent, expected;
    } cases[] = {
        {960, 0, 1920, 32769},
        {540, 0, 1080, 32769},
        {0, 0, 1920, 1},
        {-1920, -1920, 3840, 1},
        {1919, 0, 1920, 65502},
        // Left of the desktop: truncated toward zero, then one further away.
        {-1, 0, 1920, -35},
        // Beyond 32767 pixels from the origin the product needs more than 32 bits.
        {35000, 0, 40000, 57345},
        {40000, 0, 1920, 1365334},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), 1,
            std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 1,
            std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AbsoluteMouseCoordinate(c.value, c.origin, c.extent), c.expected)
            << c.value << " " << c.origin << " " << c.extent;
    }
}

TEST_F(InputAgentTest, MovesInAbsoluteDesktopUnits)
{
    EXPECT_EQ(Run("moveMouse 960 540"), (Calls {Mouse(32769, 32769, 0, 0xC001), kSleep10}));
    // On a 1920 by 1080 desktop 10 becomes 341 + 1 and 20 becomes 1213 + 1.
    EXPECT_EQ(Run("moveMouse 10 20px"), (Calls {Mouse(342, 1214, 0, 0xC001), kSleep10}));
    // An extra number changes nothing, though an extra word that is no number makes the line fail.
    EXPECT_EQ(Run("moveMouse 10 20 30"), (Calls {Mouse(342, 1214, 0, 0xC001), kSleep10}));
    EXPECT_EQ(Run("dragMouse 960 540"), (Calls {Mouse(32769, 32769, 0, 0xC001), kSleep10}));
}

TEST_F(InputAgentTest, FetchesTheDesktopOnceAndKeepsIt)
{
    platform.left = -1920;
    platform.width = 3840;
    EXPECT_EQ(Run("moveMouse -1920 0"), (Calls {Mouse(1, 1, 0, 0xC001), kSleep10}));
    // One fetch costs four metric calls. The count staying at 4 below, with the same result after
    // the desktop changed, shows that the first values are used again.
    EXPECT_EQ(platform.metricsCalls, 4);
    platform.left = 0;
    platform.width = 1920;
    EXPECT_EQ(Run("moveMouse -1920 0"), (Calls {Mouse(1, 1, 0, 0xC001), kSleep10}));
    EXPECT_EQ(platform.metricsCalls, 4);
}

TEST_F(InputAgentTest, DesktopWithoutSizeMovesNothingUntilItHasOne)
{
    // A desktop with a zero side is not kept: the next line asks again, so the move works as soon
    // as both sides have a size.
    platform.width = 0;
    EXPECT_EQ(Run("moveMouse 960 540"), Calls {});
    platform.height = 0;
    platform.width = 1920;
    EXPECT_EQ(Run("dragMouse 960 540"), Calls {});
    platform.height = 1080;
    EXPECT_EQ(Run("moveMouse 960 540"), (Calls {Mouse(32769, 32769, 0, 0xC001), kSleep10}));
}

TEST_F(InputAgentTest, MalformedAndUnknownLinesDoNothing)
{
    // Command names match by exact case and must come first, so a leading space spoils the line.
    // Arguments of moves and scrolls must be numbers: the double space in "moveMouse 10  20" makes
    // an empty one, and 99999999999 overflows.
    const char* lines[] = {
        "",
        " ",
        " moveMouse 1 2",
        "MOVEMOUSE 1 2",
        "movemouse 1 2",
        "keytap a",
        "bogus 1 2",
        "moveMouse 10 20 x",
        "moveMouse 10  20",
        "moveMouse 10",
        "moveMouse",
        "moveMouse x 1",
        "dragMouse 1 99999999999",
        "scrollMouse 1",
        "scrollMouse 1 2 -",
        "mouseClick",
        "mouseToggle",
        "keyTap",
    };
    for (const char* line : lines) {
        EXPECT_EQ(Run(line), Calls {}) << '"' << line << '"';
    }
    // A trailing space gives no extra word, so this one still moves.
    EXPECT_EQ(Run("moveMouse 960 540 "), (Calls {Mouse(32769, 32769, 0, 0xC001), kSleep10}));
}

TEST_F(InputAgentTest, ClicksSingleOrDouble)
{
    // The second click needs the exact word "true" as the third and last word. Another spelling or
    // a fourth word gives one click with the same button, and an unknown or empty button word
    // means left.
    const struct {
        const char* line;
        Calls calls;
    } cases[] = {
        {"mouseClick right", {Button(0x8), Button(0x10), kSleep10}},
        {"mouseClick right true", {Button(0x8), Button(0x10), "sleep 200", Button(0x8), Button(0x10), kSleep10}},
        {"mouseClick right true x", {Button(0x8), Button(0x10), kSleep10}},
        {"mouseClick right True", {Button(0x8), Button(0x10), kSleep10}},
        {"mouseClick Right", {Button(0x2), Button(0x4), kSleep10}},
        {"mouseClick left false", {Button(0x2), Button(0x4), kSleep10}},
        {"mouseClick middle", {Button(0x20), Button(0x40), kSleep10}},
        {"mouseClick  ", {Button(0x2), Button(0x4), kSleep10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.line), c.calls) << c.line;
    }
}

TEST_F(InputAgentTest, TogglesOneButton)
{
    // A direction other than the exact word "down" releases. The button word counts when it is the
    // third and last word, so "down right x" falls back to left.
    const struct {
        const char* line;
        Calls calls;
    } cases[] = {
        {"mouseToggle down right", {Button(0x8), kSleep10}},
        {"mouseToggle down right x", {Button(0x2), kSleep10}},
        {"mouseToggle Down", {Button(0x4), kSleep10}},
        {"mouseToggle up middle", {Button(0x40), kSleep10}},
        {"mouseToggle down", {Button(0x2), kSleep10}},
        {"mouseToggle sideways right", {Button(0x10), kSleep10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.line), c.calls) << c.line;
    }
}

TEST_F(InputAgentTest, ScrollsBothWheelsInOneInjection)
{
    EXPECT_EQ(Run("scrollMouse 0 -120"), (Calls {"send[mouse 0 0 -120 0x800, mouse 0 0 0 0x1000]", kSleep10}));
    // The vertical record comes first. The horizontal amount changes sign, so 30 goes out as -30;
    // the lowest 32-bit value has no positive twin and becomes 2147483647.
    EXPECT_EQ(Run("scrollMouse 30 240"), (Calls {"send[mouse 0 0 240 0x800, mouse 0 0 -30 0x1000]", kSleep10}));
    EXPECT_EQ(Run("scrollMouse -2147483648 0"),
        (Calls {"send[mouse 0 0 0 0x800, mouse 0 0 2147483647 0x1000]", kSleep10}));
}

TEST_F(InputAgentTest, TapsAKeyWithModifiersHeld)
{
    // Modifiers go down before the key and up after it, both times in the order
    // Command, Alt, Control, Shift; released scan codes carry bit 7.
    EXPECT_EQ(Run("keyTap a control shift"),
        (Calls {Key(0x1D, 0x8), Key(0x2A, 0x8), Key(0x1E, 0x8), kSleep10, Key(0x9E, 0xA), Key(0x9D, 0xA),
            Key(0xAA, 0xA), kSleep10}));
    // An unknown modifier word is skipped, and the ones after it still count.
    EXPECT_EQ(Run("keyTap a shift bogus control"),
        (Calls {Key(0x2A, 0x8), Key(0x1E, 0x8), kSleep10, Key(0x9E, 0xA), Key(0xAA, 0xA), kSleep10}));
    EXPECT_EQ(Run("keyTap a shift control alt command"),
        (Calls {Key(0x5B, 0x9), Key(0x38, 0x8), Key(0x1D, 0x8), Key(0x2A, 0x8), Key(0x1E, 0x8), kSleep10,
            Key(0x9E, 0xA), Key(0xDB, 0xB), Key(0xB8, 0xA), Key(0x9D, 0xA), Key(0xAA, 0xA), kSleep10}));
}

TEST_F(InputAgentTest, TapsKeysBySingleCharacterOrName)
{
    // A release repeats the press with bit 7 set in the scan code and 0x2 added to the flags: 0x1E
    // with 0x8 becomes 0x9E with 0xA. Key names are matched by case, so "Enter" finds no key, yet
    // its modifier is still pressed and released.
    const struct {
        const char* line;
        Calls calls;
    } cases[] = {
        // The shift state of the character's key is not applied.
        {"keyTap A", {Key(0x1E, 0x8), kSleep10, Key(0x9E, 0xA), kSleep10}},
        {"keyTap ?", {Key(0x35, 0x8), kSleep10, Key(0xB5, 0xA), kSleep10}},
        {"keyTap 1 shift", {Key(0x2A, 0x8), Key(0x02, 0x8), kSleep10, Key(0x82, 0xA), Key(0xAA, 0xA), kSleep10}},
        {"keyTap numpad_/", {Key(0x35, 0x8), kSleep10, Key(0xB5, 0xA), kSleep10}},
        {"keyTap delete", {Key(0x53, 0x9), kSleep10, Key(0xD3, 0xB), kSleep10}},
        {"keyTap right_control", {Key(0x1D, 0x9), kSleep10, Key(0x9D, 0xB), kSleep10}},
        {"keyTap numpad_0", {Key(0x52, 0x8), kSleep10, Key(0xD2, 0xA), kSleep10}},
        {"keyTap f12", {Key(0x58, 0x8), kSleep10, Key(0xD8, 0xA), kSleep10}},
        {"keyTap audio_mute", {Key(0x20, 0x9), kSleep10, Key(0xA0, 0xB), kSleep10}},
        // No key: the records still go out, with the scan code its low byte maps to.
        {"keyTap audio_rewind", {Key(0x00, 0x8), kSleep10, Key(0x80, 0xA), kSleep10}},
        {"keyTap nosuchkey", {Key(0x00, 0x8), kSleep10, Key(0x80, 0xA), kSleep10}},
        {"keyTap Enter control", {Key(0x1D, 0x8), Key(0x00, 0x8), kSleep10, Key(0x80, 0xA), Key(0x9D, 0xA), kSleep10}},
        // A character the layout lacks is -1.
        {"keyTap \xE9", {Key(0x00, 0x8), kSleep10, Key(0x80, 0xA), kSleep10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.line), c.calls) << c.line;
    }
}

TEST(InputAgentMainTest, RunsEveryLineAndEndsWithTheInput)
{
    CRecordingInputPlatform platform;
    // The last line has no line feed and must still run; the unknown and empty lines before it add
    // no calls.
    std::istringstream input("moveMouse 960 540\r\nbogus\n\nmouseClick left\r\nkeyTap a");
    EXPECT_EQ(InputAgentMain(input, platform), 0);
    EXPECT_EQ(platform.calls,
        (Calls {Mouse(32769, 32769, 0, 0xC001), kSleep10, Button(0x2), Button(0x4), kSleep10, Key(0x1E, 0x8),
            kSleep10, Key(0x9E, 0xA), kSleep10}));
}

TEST(InputAgentMainTest, CarriageReturnInsideALineIsKept)
{
    CRecordingInputPlatform platform;
    // Only the one before the line feed goes; "540\r" still reads as 540.
    std::istringstream input("mouseClick right\r\r\nmoveMouse 960 540\r\r\n");
    // The carriage return left on "right\r" makes it an unknown button word, so the click is a
    // left one.
    EXPECT_EQ(InputAgentMain(input, platform), 0);
    EXPECT_EQ(platform.calls, (Calls {Button(0x2), Button(0x4), kSleep10, Mouse(32769, 32769, 0, 0xC001), kSleep10}));
}

// Gives one line, then fails every read.
class FailingBuffer final : public std::streambuf {
public:
    FailingBuffer()
    {
        // The get area leaves out the closing zero byte, so the reader gets 13 characters ending
        // in a line feed. m_line is already filled here, since member initialisers run before the
        // constructor body.
        setg(m_line, m_line, m_line + sizeof m_line - 1);
    }

protected:
    // Called once the 13 characters are used up. The stream catches the exception and sets its bad
    // bit, so the reading loop meets a failed read, not a throw.
    int_type underflow() override
    {
        ++reads;
        throw std::runtime_error("read failed");
    }

public:
    int reads = 0;

private:
    char m_line[14] = "mouseClick a\n";
};

TEST(InputAgentMainTest, StopsWhenReadingFails)
{
    CRecordingInputPlatform platform;
    FailingBuffer buffer;
    std::istream input(&buffer);
    // The line that came before the failure is still carried out, with "a" meaning the left
    // button. The failure then makes the return code 1, where a plain end of input gives 0.
    EXPECT_EQ(InputAgentMain(input, platform), 1);
    EXPECT_EQ(platform.calls, (Calls {Button(0x2), Button(0x4), kSleep10}));
    EXPECT_EQ(buffer.reads, 1);
}

} // namespace
} // namespace inputagent
