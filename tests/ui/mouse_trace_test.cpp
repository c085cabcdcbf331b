// The self-test's mouse trace: its line forms, and lines appended with bare line feeds
// only once the trace has started.
#include "ui/mouse_trace.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(MouseTrace, LinesNameTheMessageAndTheWindowsStateAsBits)
{
    // The message number is given in hex but written in decimal, so 0x201 becomes 513. The four
    // facts appear as 0 or 1 in the order they are listed.
    struct Case {
        uint32_t message;
        uint64_t wParam;
        MouseTraceFacts facts;
        const char* line;
    } cases[] = {
        {0x200, 0, {true, true, false, true}, "512 0 driver 1 enabled 1 paused 0 focus 1\n"},
        {0x201, 1, {false, true, true, false}, "513 1 driver 0 enabled 1 paused 1 focus 0\n"},
        {0x204, 2, {true, false, false, false}, "516 2 driver 1 enabled 0 paused 0 focus 0\n"},
        {0x205, 0, {false, false, false, true}, "517 0 driver 0 enabled 0 paused 0 focus 1\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mouseTraceLine(c.message, c.wParam, c.facts), c.line);
    // This is the largest 64-bit unsigned value, so formatting it as signed or in 32 bits would
    // fail.
    EXPECT_EQ(mouseReleaseLine(18446744073709551615u), "release at 18446744073709551615\n");
}

TEST(MouseTrace, AppendsOnlyOnceStartedAndKeepsEveryLine)
{
    testsupport::TempDir folder;
    MouseTrace trace;
    // A line appended before the start is dropped, not held back: no file appears, and the text is
    // absent from the final contents.
    trace.append("before\n");
    EXPECT_FALSE(trace.on());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / kMouseTraceFile));

    trace.start(folder.path());
    EXPECT_TRUE(trace.on());
    trace.append(mouseTraceLine(0x200, 0, {}));
    trace.append(mouseReleaseLine(7));
    // The trace is still open here, so its lines must already be in the file. Binary mode keeps a
    // carriage return visible that text mode on Windows would hide.
    std::ifstream in(folder.path() / kMouseTraceFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "512 0 driver 0 enabled 0 paused 0 focus 0\nrelease at 7\n");
}

}  // namespace
