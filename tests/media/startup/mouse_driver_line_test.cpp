// Which AUTOEXEC.BAT lines load a DOS mouse driver.
#include "media/startup/mouse_driver_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LineCase {
    const char* line;
    bool loadsDriver;
};

TEST(MouseDriverLine, RecognisesDriverNamesAfterFoldersAtAndLoadHigh)
{
    const LineCase cases[] = {
        {"mouse", true},
        {"@C:\\DOS\\MOUSE.COM /Y", true},
        {"LH C:\\OXBMOUSE\\CTMOUSE.EXE", true},
        {"@lh ctmouse", true},
        {"loadhigh mouse.exe", true},
        {"C:MOUSE", true},
        {"\tMOUSE\t/Y", true},
        {"   ctmouse.exe", true},
        {"MOUSE\r", true},
        {"@C:\\OXBMOUSE\\CTMOUSE.EXE /S14 /R1 /B\r", true},
        {"REM MOUSE", false},
        {"DEVICE=C:\\MOUSE.SYS", false},
        {"CALL MOUSE.BAT", false},
        {"LH /L:1 MOUSE", false},  // the word after LH is "/L:1"
        {"LH", false},
        {"@", false},
        {"", false},
        {" \t\r", false},
        {"CTMOUSE.EXE/Y", false},  // no separator before the option
        {"@@MOUSE", false},        // only one '@' is dropped
        {"LH @MOUSE", false},      // nor after the load-high word
        {"MOUSE.SYS", false},
        {"MOUSEX", false},
        {"C:\\MOUSE\\DRIVER.COM", false},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(isMouseDriverLine(c.line), c.loadsDriver) << '"' << c.line << '"';
}

TEST(MouseDriverLine, ScansEveryLineOfTheFile)
{
    EXPECT_FALSE(loadsMouseDriver(""));
    EXPECT_TRUE(loadsMouseDriver("@ECHO OFF\r\nPROMPT $P$G\r\nc:\\util\\mouse.com\r\n"));
    EXPECT_TRUE(loadsMouseDriver("@ECHO OFF\nLH CTMOUSE"));  // LF only, no final line end
    EXPECT_TRUE(loadsMouseDriver("PATH C:\\\r\nMOUSE\r\n\x1A"));
    EXPECT_FALSE(loadsMouseDriver("@ECHO OFF\r\nREM MOUSE\r\nLH /L:1 MOUSE\r\n"));
    // CR alone is no line end: the first word is what comes first.
    EXPECT_FALSE(loadsMouseDriver("ECHO\rMOUSE\r\n"));
}

}  // namespace
