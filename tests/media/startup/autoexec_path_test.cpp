// PATH lines of AUTOEXEC.BAT completed with the supplied tool folders.
#include "media/startup/autoexec_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kTools = "C:\\DEV\\GWBASIC;C:\\UTILS\\EDITOR;C:\\UTILS\\CALC;C:\\NET\\ROAMER";
const std::string kAdded = "@PATH %PATH%;" + kTools + "\r\n";

struct PathCase {
    std::string before;
    std::string after;
};

TEST(AutoexecPath, CompletesRewritesOrAddsPathLines)
{
    const PathCase cases[] = {
        // no file content, no PATH line
        {"", kAdded},
        {"@ECHO OFF\r\n", kAdded + "@ECHO OFF\r\n"},
        {"@REM Oxbrin DOS mouse - COM1 / IRQ4\r\n@C:\\OXBMOUSE\\CTMOUSE.EXE /S14 /R1 /B\r\n",
         kAdded + "@REM Oxbrin DOS mouse - COM1 / IRQ4\r\n@C:\\OXBMOUSE\\CTMOUSE.EXE /S14 /R1 /B\r\n"},
        // completion
        {"PATH C:\\DOS\r\n", "PATH C:\\DOS;" + kTools + "\r\n"},
        {"set path=c:\\dos;c:\\net\\roamer\\  \r\n",
         "set path=c:\\dos;c:\\net\\roamer\\;C:\\DEV\\GWBASIC;C:\\UTILS\\EDITOR;C:\\UTILS\\CALC  \r\n"},
        {"  @ path=C:\\DEV\\GWBASIC;c:\\utils\\editor\\\\ ; C:\\UTILS\\CALC;C:\\NET\\ROAMER\r\n",
         "  @ path=C:\\DEV\\GWBASIC;c:\\utils\\editor\\\\ ; C:\\UTILS\\CALC;C:\\NET\\ROAMER\r\n"},
        {"SET  PATH=C:\\\r\n", "SET  PATH=C:\\;" + kTools + "\r\n"},
        // empty values and no separator: no PATH line
        {"PATH\r\n", kAdded + "PATH\r\n"},
        {"PATH=\r\n", kAdded + "PATH=\r\n"},
        {"PATH   \r\n", kAdded + "PATH   \r\n"},
        {"SET PATH=  \r\n", kAdded + "SET PATH=  \r\n"},
        {"PATHS C:\\\r\n", kAdded + "PATHS C:\\\r\n"},
        {"PATH ;\r\n", "PATH ;;" + kTools + "\r\n"},
        // two PATH lines, each on its own
        {"PATH C:\\DOS\r\nPATH %PATH%;C:\\DEV\\GWBASIC\r\n",
         "PATH C:\\DOS;" + kTools +
             "\r\nPATH %PATH%;C:\\DEV\\GWBASIC;C:\\UTILS\\EDITOR;C:\\UTILS\\CALC;C:\\NET\\ROAMER\r\n"},
        // known old lines rewritten whole; with a trailing blank they are ordinary PATH lines
        {"path C:\\;C:\\DOCS;C:\\UTILS\r\n", "path C:\\;" + kTools + "\r\n"},
        {"path C:\\;C:\\DOCS;C:\\UTILS\\GWBASIC\r\n", "path C:\\;" + kTools + "\r\n"},
        {"@PATH %PATH%;C:\\UTILS\r\n", "@PATH %PATH%;" + kTools + "\r\n"},
        {"@PATH %PATH%;C:\\UTILS\\GWBASIC\n", "@PATH %PATH%;" + kTools + "\n"},
        {"path C:\\;C:\\DOCS;C:\\UTILS \r\n", "path C:\\;C:\\DOCS;C:\\UTILS;" + kTools + " \r\n"},
        // line ends kept: LF only, none at the end, several CRs, a trailing ^Z line
        {"@ECHO OFF\nPATH C:\\DOS\nCLS\n", "@ECHO OFF\nPATH C:\\DOS;" + kTools + "\nCLS\n"},
        {"PATH C:\\DOS", "PATH C:\\DOS;" + kTools},
        {"PATH C:\\DOS\r\r\n", "PATH C:\\DOS;" + kTools + "\r\r\n"},
        {"PATH C:\\DOS\r\n\x1A", "PATH C:\\DOS;" + kTools + "\r\n\x1A"},
        {"@ECHO OFF\r\n\x1A", kAdded + "@ECHO OFF\r\n\x1A"},
        // already complete: unchanged byte for byte
        {"@PATH %PATH%;" + kTools + "\r\n", "@PATH %PATH%;" + kTools + "\r\n"},
        {"path c:\\dev\\gwbasic;c:\\utils\\editor;c:\\utils\\calc;c:\\net\\roamer",
         "path c:\\dev\\gwbasic;c:\\utils\\editor;c:\\utils\\calc;c:\\net\\roamer"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(ensureAutoexecPath(c.before), c.after) << c.before;
}

TEST(AutoexecPath, SecondApplicationChangesNothing)
{
    for (std::string text : {"", "PATH\r\n", "set path=c:\\dos  \r\n", "PATH C:\\DOS\nPATH ;\n", "PATH=\r\nX"}) {
        std::string once = ensureAutoexecPath(text);
        EXPECT_EQ(ensureAutoexecPath(once), once) << text;
    }
}

}  // namespace
