// INI lookups and the MOUSE.INI rewrite for a serial mouse.
#include "media/startup/ini_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IniText, LooksUpFirstKeyOfSectionInAnyCase)
{
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* value;
    };
    // Values come back in lower case and trimmed, so callers compare with "ps2", not "PS2". An
    // empty result covers a missing section, a missing key and a key without "=". A repeated
    // [boot] section is searched too, the first matching key wins, and "a=b" shows that the split
    // is at the first "=".
    const Case cases[] = {
        {"[Boot]\r\nMOUSE.DRV = MOUSE.DRV\r\n", "boot", "mouse.drv", "mouse.drv"},
        {"[boot]\nmouse.drv=lmouse.drv\n", "boot", "mouse.drv", "lmouse.drv"},
        {"[386Enh]\nmouse.drv=mouse.drv\n[boot]\nshell=progman.exe\n", "boot", "mouse.drv", ""},
        {"[boot]\nshell=x\n[386Enh]\nx=1\n[boot]\nmouse.drv=mouse.drv\n", "boot", "mouse.drv", "mouse.drv"},
        {"[boot]\n;mouse.drv=mouse.drv\nmouse.drv=second\nmouse.drv=third\n", "boot", "mouse.drv", "second"},
        {"[ boot ]\nmouse.drv=mouse.drv\n", "boot", "mouse.drv", ""},  // the name between brackets is not trimmed
        {"  [MOUSE]  \r\n\tMouseType\t=\tPS2 \r\n", "mouse", "mousetype", "ps2"},
        {"[mouse]\nmousetype\n", "mouse", "mousetype", ""},
        {"[mouse]\nmousetype=a=b\n", "mouse", "mousetype", "a=b"},
        {"mousetype=ps2\n[mouse]\n", "mouse", "mousetype", ""},
        {"", "mouse", "mousetype", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iniLookupValue(c.text, c.section, c.key), c.value) << c.text;
}

TEST(IniText, MouseTypeBecomesSerialOnlyInMouseSection)
{
    EXPECT_EQ(setSerialMouseType("[mouse]\r\nMouseType=PS2\r\n"), "[mouse]\r\nMouseType=Serial1\r\n");
    // The matching line is replaced whole, losing its indent and blanks, while the section line
    // keeps its own. The result has CR LF throughout and a final line end, even where the input
    // had none.
    EXPECT_EQ(setSerialMouseType("; mine\n[Other]\nMouseType=PS2\n  [MOUSE] \n  mousetype = ps2 \nRate=3"),
              "; mine\r\n[Other]\r\nMouseType=PS2\r\n  [MOUSE] \r\nMouseType=Serial1\r\nRate=3\r\n");
    EXPECT_EQ(setSerialMouseType("[mouse]\nmousetypes=ps2\nmousetype\n"), "[mouse]\r\nmousetypes=ps2\r\nmousetype\r\n");
}

}  // namespace
