// Windows key messages and typed characters become XT scan codes in the send queue.
#include "ui/keyboard_input.h"
#include "ui/virtual_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Codes = std::vector<uint8_t>;

// Key data as Windows builds it.
uint32_t keyData(uint8_t scan, bool extended, bool down, bool repeat = false, bool alt = false)
{
    // The scan code sits in bits 16 to 23, so A (0x1E) pressed is 0x001E0000. A key-up carries
    // both the released and the previously-down bit, as Windows sends it, so code that looks for
    // repeats must also check that the key goes down.
    return uint32_t{scan} << 16 | (extended ? keydata::Extended : 0) | (alt ? keydata::AltContext : 0) |
           (repeat ? keydata::PreviouslyDown : 0) | (down ? 0 : keydata::Released | keydata::PreviouslyDown);
}

class KeyboardInputTest : public ::testing::Test {
protected:
    KeyOutcome press(uint32_t vk, uint8_t scan, bool extended = false, bool alt = false)
    {
        // The outcome tells the window what to do, while the scan codes go into the queue and are
        // read with sent().
        return keys_.onKey({vk, keyData(scan, extended, true, false, alt), true}, context_);
    }
    KeyOutcome repeat(uint32_t vk, uint8_t scan, bool extended = false)
    {
        // Differs from a press only in the previously-down bit, which is how Windows marks
        // auto-repeat.
        return keys_.onKey({vk, keyData(scan, extended, true, true), true}, context_);
    }
    KeyOutcome release(uint32_t vk, uint8_t scan, bool extended = false, bool alt = false)
    {
        return keys_.onKey({vk, keyData(scan, extended, false, false, alt), false}, context_);
    }
    // Everything queued so far, as the ticks of an unpaused machine would send it.
    Codes sent()
    {
        // Takes codes tick by tick until one comes back empty. This drains the queue, so each call
        // shows only what was queued since the last one. Held keys stay held.
        Codes all;
        for (Codes tick; !(tick = keys_.takeForTick(false)).empty();)
            all.insert(all.end(), tick.begin(), tick.end());
        return all;
    }

    KeyboardInput keys_;
    // Changes to the context last until the end of a test; each test gets a new fixture.
    KeyContext context_;
};

// The virtual key is always 'X', so only the scan code can decide what is sent. The break code is
// the make code with bit 7 set: 0x1E breaks as 0x9E.
TEST_F(KeyboardInputTest, EveryXtKeyMakesAndBreaksItsOwnCode)
{
    // The 83 keys of the XT keyboard, as the US layout reports them without the extended bit.
    for (int scan = 1; scan <= 0x53; ++scan) {
        press('X', static_cast<uint8_t>(scan));
        release('X', static_cast<uint8_t>(scan));
        EXPECT_EQ(sent(), (Codes{static_cast<uint8_t>(scan), static_cast<uint8_t>(scan | 0x80)})) << "scan " << scan;
    }
}

TEST_F(KeyboardInputTest, ExtendedKeysSendTheirPlainTwinAndKeysBeyondTheXtSendNothing)
{
    struct Case {
        const char* name;
        uint8_t scan;
        bool extended;
        Codes codes;
    } cases[] = {
        {"right Ctrl", 0x1D, true, {0x1D, 0x9D}},
        {"right Alt", 0x38, true, {0x38, 0xB8}},
        {"keypad Enter", 0x1C, true, {0x1C, 0x9C}},
        {"keypad /", 0x35, true, {0x35, 0xB5}},
        {"Home", 0x47, true, {0x47, 0xC7}},
        {"Up", 0x48, true, {0x48, 0xC8}},
        {"PgUp", 0x49, true, {0x49, 0xC9}},
        {"Left", 0x4B, true, {0x4B, 0xCB}},
        {"Right", 0x4D, true, {0x4D, 0xCD}},
        {"End", 0x4F, true, {0x4F, 0xCF}},
        {"Down", 0x50, true, {0x50, 0xD0}},
        {"PgDn", 0x51, true, {0x51, 0xD1}},
        {"Insert", 0x52, true, {0x52, 0xD2}},
        {"Delete", 0x53, true, {0x53, 0xD3}},
        {"F11", 0x57, false, {}},
        {"F12", 0x58, false, {}},
        {"left Windows", 0x5B, true, {}},
        {"Apps", 0x5D, true, {}},
        {"fake left Shift", 0x2A, true, {}},
        {"fake right Shift", 0x36, true, {}},
        {"Print Screen part", 0x37, true, {}},
        {"no scan code", 0x00, false, {}},
    };
    for (const Case& c : cases) {
        // The extended bit itself is never sent, since the expected codes hold no 0xE0 prefix:
        // right Ctrl sends 0x1D and 0x9D like the left one. With the bit set, 0x2A, 0x36 and 0x37
        // send nothing, although they are ordinary keys without it.
        press('X', c.scan, c.extended);
        release('X', c.scan, c.extended);
        EXPECT_EQ(sent(), c.codes) << c.name;
    }
}

TEST_F(KeyboardInputTest, AutoRepeatRepeatsKeysButNotModifiersOrLocks)
{
    // One press and two repeats give three make codes, but the release gives a single break.
    press('A', 0x1E);
    repeat('A', 0x1E);
    repeat('A', 0x1E);
    release('A', 0x1E);
    EXPECT_EQ(sent(), (Codes{0x1E, 0x1E, 0x1E, 0x9E}));

    // Ctrl, both Shifts, Alt and the three lock keys. Repeats of these stay silent, so a held key
    // gives one make and one break.
    for (uint8_t silent : {0x1D, 0x2A, 0x36, 0x38, 0x3A, 0x45, 0x46}) {
        press('X', silent);
        repeat('X', silent);
        repeat('X', silent);
        release('X', silent);
        EXPECT_EQ(sent(), (Codes{silent, static_cast<uint8_t>(silent | 0x80)})) << int{silent};
    }

    // A second key-down without the repeat bit is not a repeat.
    press('A', 0x1E);
    press('A', 0x1E);
    EXPECT_EQ(sent(), Codes{0x1E});
}

TEST_F(KeyboardInputTest, BothVariantsHeldPressTheKeyOnce)
{
    // Left and right Ctrl share the code 0x1D. The make goes out when the first of them goes down
    // and the break when the last goes up, so letting go of one does not end Ctrl for the guest.
    press(vk::Control, 0x1D);
    press(vk::Control, 0x1D, true);
    release(vk::Control, 0x1D);
    EXPECT_EQ(sent(), Codes{0x1D});
    release(vk::Control, 0x1D, true);
    EXPECT_EQ(sent(), Codes{0x9D});

    // The two Shifts are two keys of their own.
    press(vk::Shift, 0x2A);
    press(vk::Shift, 0x36);
    release(vk::Shift, 0x2A);
    release(vk::Shift, 0x36);
    EXPECT_EQ(sent(), (Codes{0x2A, 0x36, 0xAA, 0xB6}));
}

TEST_F(KeyboardInputTest, CtrlOrAltReleasedOnTheOtherVariantReleasesTheKey)
{
    // The release names a side that is not held. For Ctrl and Alt it then ends the side that is
    // held, as otherwise the guest would be left with a stuck modifier.
    press(vk::Menu, 0x38);
    release(vk::Menu, 0x38, true);
    press(vk::Control, 0x1D, true);
    release(vk::Control, 0x1D, false);
    EXPECT_EQ(sent(), (Codes{0x38, 0xB8, 0x1D, 0x9D}));
    // Not for other keys: an extended Home's release does not end the plain keypad 7.
    press('X', 0x47);
    // The 7 on the keypad stays held here, so no break may follow its make.
    release('X', 0x47, true);
    EXPECT_EQ(sent(), Codes{0x47});
}

TEST_F(KeyboardInputTest, CtrlVirtualKeysTakeTheCtrlScanCodeAndSide)
{
    // Injected Ctrl keys may carry no scan code: the virtual key says which Ctrl it is.
    keys_.onKey({vk::RightControl, 0, true}, context_);
    // The second Ctrl adds to the count but sends no code. The right one then goes up, which takes
    // the count from 2 to 1 and again sends nothing.
    keys_.onKey({vk::LeftControl, 0, true}, context_);
    keys_.onKey({vk::RightControl, keydata::Released, false}, context_);
    EXPECT_EQ(sent(), Codes{0x1D});
    // The count is kept per XT code, while the down flags are kept per variant, with the extended
    // one 128 places further on.
    EXPECT_EQ(keys_.state().pressCount[0x1D], 1);
    EXPECT_EQ(keys_.state().down[0x1D], 1) << "the left one is still down";

    // Other keys without a scan code ask the keyboard layout (MapVirtualKeyW).
    context_.scanCodeOfKey = [](uint32_t virtualKey) { return virtualKey == 0x25 ? 0xE04Bu : 0u; };
    // The high byte 0xE0 of the answer marks an extended key and the low byte is the scan code. So
    // 0xE04B lands at 0x4B + 128.
    keys_.onKey({0x25, 0, true}, context_);
    EXPECT_EQ(keys_.state().down[0x4B + 128], 1) << "Left arrow, extended";
    // The key-up has no scan code either, so it must be looked up the same way to find the key
    // that is held.
    keys_.onKey({0x25, keydata::Released, false}, context_);
    // The layout answers 0 for this key, and a key without a code is dropped.
    keys_.onKey({0x99, 0, true}, context_);
    EXPECT_EQ(sent(), (Codes{0x4B, 0xCB}));
}

TEST_F(KeyboardInputTest, PauseAndPrintScreenAreXtChords)
{
    // On the XT these are Ctrl+Num Lock and Shift+*. The press queues the whole chord with its
    // breaks, so the repeat and the release of Pause have nothing to add.
    press(vk::Pause, 0x45);
    repeat(vk::Pause, 0x45);
    release(vk::Pause, 0x45);
    press(vk::Snapshot, 0x37, true);
    release(vk::Snapshot, 0x37, true);
    EXPECT_EQ(sent(), (Codes{0x1D, 0x45, 0xC5, 0x9D, 0x2A, 0x37, 0xB7, 0xAA}));

    // With Ctrl already held, only the inner key is sent. A second Ctrl make would be needless,
    // and a Ctrl break would release a key the user still holds. Shift and Print Screen work the
    // same way.
    press(vk::Control, 0x1D);
    press(vk::Pause, 0x45);
    press(vk::Shift, 0x2A);
    press(vk::Snapshot, 0x37, true);
    EXPECT_EQ(sent(), (Codes{0x1D, 0x45, 0xC5, 0x2A, 0x37, 0xB7}));
}

TEST_F(KeyboardInputTest, WindowShortcutsNeverReachTheGuest)
{
    // Alt is known from the context bit of the message alone; no Alt key is pressed here. Both
    // shortcuts are swallowed on the way down and up, and only the press of F4 asks for the window
    // to close.
    EXPECT_EQ(press(vk::Return, 0x1C, false, true), KeyOutcome{});
    EXPECT_EQ(release(vk::Return, 0x1C, false, true), KeyOutcome{});
    EXPECT_EQ(press(vk::F4, 0x3E, false, true), (KeyOutcome{KeyAction::Close, -1}));
    EXPECT_EQ(release(vk::F4, 0x3E, false, true), KeyOutcome{});
    EXPECT_EQ(sent(), Codes{});
    // Without Alt they are keys.
    press(vk::Return, 0x1C);
    press(vk::F4, 0x3E);
    EXPECT_EQ(sent(), (Codes{0x1C, 0x3E}));
}

TEST_F(KeyboardInputTest, CtrlShiftDriveShortcutsOpenDrivesOnlyWithAMediaManager)
{
    struct Case {
        uint32_t vk;
        uint8_t scan;
        int32_t drive;
    } cases[] = {{'A', 0x1E, 0}, {'B', 0x30, 1}, {'C', 0x2E, 2}, {'M', 0x32, 2}, {'D', 0x20, 3}};
    // The test presses neither Ctrl nor Shift: this flag alone turns the letters into shortcuts,
    // so the caller must set it only while they apply. C and M both open drive 2.
    context_.driveShortcuts = true;
    for (const Case& c : cases) {
        EXPECT_EQ(press(c.vk, c.scan), (KeyOutcome{KeyAction::OpenDrive, c.drive})) << char(c.vk);
        // The release must be swallowed with its press, or the guest would get a break for a key
        // it never saw go down.
        EXPECT_EQ(release(c.vk, c.scan), KeyOutcome{}) << char(c.vk);
    }
    EXPECT_EQ(sent(), Codes{}) << "neither the press nor the release reaches the guest";
    // A letter that is no shortcut goes through to the guest even while the flag is set.
    EXPECT_EQ(press('X', 0x2D), KeyOutcome{});
    EXPECT_EQ(sent(), Codes{0x2D});

    context_.driveShortcuts = false;
    EXPECT_EQ(press('D', 0x20), KeyOutcome{});
    EXPECT_EQ(sent(), Codes{0x20});
}

TEST_F(KeyboardInputTest, PacketKeysAndIgnoredCtrlSendNothing)
{
    // Windows uses the packet key to carry a typed character, which arrives as a character message
    // as well.
    keys_.onKey({vk::Packet, 0, true}, context_);
    // Ctrl is dropped under all three of its virtual keys, while other keys still go through.
    context_.ignoreCtrl = true;
    for (uint32_t ctrl : {vk::Control, vk::LeftControl, vk::RightControl})
        press(ctrl, 0x1D);
    press('X', 0x2D);
    EXPECT_EQ(sent(), Codes{0x2D});
}

TEST_F(KeyboardInputTest, FocusLossReleasesEveryHeldKeyOnce)
{
    // Pressed in the order Alt, A, Ctrl but released by rising scan code: 0x9D, 0x9E, 0xB8. Ctrl
    // is held on both sides and still gets one break.
    press(vk::Menu, 0x38, true);
    press('A', 0x1E);
    press(vk::Control, 0x1D);
    press(vk::Control, 0x1D, true);
    EXPECT_EQ(sent(), (Codes{0x38, 0x1E, 0x1D}));
    keys_.releaseAll();
    EXPECT_EQ(sent(), (Codes{0x9D, 0x9E, 0xB8}));
    // The key-ups that come later find nothing held.
    release('A', 0x1E);
    release(vk::Control, 0x1D);
    release(vk::Menu, 0x38, true);
    // With nothing held any more, a second call must queue nothing, so it does no harm to call it
    // again.
    keys_.releaseAll();
    EXPECT_EQ(sent(), Codes{});
}

TEST_F(KeyboardInputTest, TypedTextNeitherRepressesNorReleasesHeldKeys)
{
    // A capital needs Shift, so the character brings its own Shift make and break around the key.
    keys_.onChar(u'A');
    EXPECT_EQ(sent(), (Codes{0x2A, 0x1E, 0x9E, 0xAA}));

    press(vk::Shift, 0x2A);
    // Shift is already held, so only the A is sent. An added Shift break would end the user's own
    // Shift early.
    keys_.onChar(u'A');
    EXPECT_EQ(sent(), (Codes{0x2A, 0x1E, 0x9E}));
    release(vk::Shift, 0x2A);
    EXPECT_EQ(sent(), Codes{0xAA});

    press(vk::Control, 0x1D, true);
    // Character 1 is A with Ctrl. Ctrl is held already, so only the letter's make and break are
    // queued.
    keys_.onChar(1);  // Ctrl+A
    // The b needs no Ctrl, yet the held one is left alone: no break is sent in front of it.
    keys_.onChar(u'b');
    EXPECT_EQ(sent(), (Codes{0x1D, 0x1E, 0x9E, 0x30, 0xB0}));
    release(vk::Control, 0x1D, true);
    EXPECT_EQ(sent(), Codes{0x9D});

    press(vk::Menu, 0x38);
    // This letter has no key of its own and is typed as Alt plus its code page 437 number, 130, on
    // the keypad: 1 is 0x4F, 3 is 0x51 and 0 is 0x52. Alt is already held, so it is not sent
    // again.
    keys_.onChar(u'\u00e9');
    EXPECT_EQ(sent(), (Codes{0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2}));

    // The euro sign is not in code page 437, so there is no number to type and it is dropped. 0x7F
    // sends nothing either.
    keys_.onChar(u'\u20ac');
    keys_.onChar(0x7F);
    EXPECT_EQ(sent(), Codes{});
}

TEST_F(KeyboardInputTest, CtrlPollCatchesLostCtrlKeyUps)
{
    // The poll takes the two-bit state of the Ctrl keys, 1 for left and 2 for right. It queues a
    // code only where this changes whether Ctrl as a whole is down.
    press(vk::Control, 0x1D);
    keys_.pollCtrl(1);
    EXPECT_EQ(sent(), Codes{0x1D}) << "the poll agrees with the key message";
    keys_.pollCtrl(0);  // the key-up never reached the window
    EXPECT_EQ(sent(), Codes{0x9D});
    EXPECT_EQ(keys_.state().pressCount[0x1D], 0);
    keys_.pollCtrl(0);
    // Right goes down and sends the make. With 3 the left one joins it, which raises the count to
    // 2 without a further code.
    keys_.pollCtrl(2);
    keys_.pollCtrl(3);
    EXPECT_EQ(sent(), Codes{0x1D});
    EXPECT_EQ(keys_.state().pressCount[0x1D], 2);
    EXPECT_EQ(keys_.state().extraVariantDown[0x1D], 1);
    // Right is up but left is still down, so the count falls to 1 and no break is due.
    keys_.pollCtrl(1);
    EXPECT_EQ(sent(), Codes{});

    // After a release the poll reads the keys from scratch.
    keys_.releaseAll();
    EXPECT_EQ(sent(), Codes{0x9D});
    // The same state as in the last poll, yet the make is sent again. So releaseAll must also
    // forget what the poll last saw, or a Ctrl still held would stay lost.
    keys_.pollCtrl(1);
    EXPECT_EQ(sent(), Codes{0x1D});
}

TEST_F(KeyboardInputTest, TicksSendTwoCodesEachAndNoneWhilePaused)
{
    // Eight of the characters take two codes each and the colon four because of its Shift, which
    // makes 20. Enter adds two more.
    for (char16_t ch : std::u16string(u"dir /w c:"))
        keys_.onChar(ch);
    keys_.onChar(13);
    const size_t queued = keys_.queue().size();
    ASSERT_GE(queued, 20u);
    // A paused tick must return nothing and also leave the queue as it is.
    EXPECT_EQ(keys_.takeForTick(true), Codes{});
    EXPECT_EQ(keys_.queue().size(), queued) << "paused: the codes wait";
    EXPECT_EQ(keys_.takeForTick(false), (Codes{0x20, 0xA0}));
    // Starts at 1 for the tick taken just above. The 22 codes need 11 ticks at two codes each.
    int ticks = 1;
    Codes rest;
    for (Codes tick; !(tick = keys_.takeForTick(false)).empty(); ++ticks) {
        EXPECT_LE(tick.size(), 2u);
        rest.insert(rest.end(), tick.begin(), tick.end());
    }
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(rest.back(), 0x9C) << "Enter comes last";

    // A reset drops the queue and the held keys without sending their breaks.
    press('A', 0x1E);
    // Unlike releaseAll, this queues no breaks. It must still clear the held keys, or the late
    // key-up below would send a break.
    keys_.discardAll();
    EXPECT_TRUE(keys_.queue().empty());
    release('A', 0x1E);
    EXPECT_EQ(sent(), Codes{});
}

TEST(SystemKeys, MnemonicsAndAltSpaceGoToWindowsEverythingElseToTheGuest)
{
    // The first flag of a route sends the key to the guest and the second leaves it to Windows;
    // each row sets exactly one. The letter F shows that the Alt bit decides: with it the key goes
    // to Windows, without it to the guest.
    const uint32_t alt = keydata::AltContext;
    struct Case {
        uint32_t vk;
        uint32_t data;
        SystemKeyRoute route;
    } cases[] = {
        {vk::Menu, alt, {true, false}},    // a lone Alt does not open the menu
        {vk::Return, alt, {true, false}},  // Alt+Enter: onKey swallows it
        {vk::F4, alt, {true, false}},      // Alt+F4: onKey closes
        {'F', alt, {false, true}},        {'D', alt, {false, true}},       {'H', alt, {false, true}},
        {'I', alt, {false, true}},        {'M', alt, {false, true}},       {'S', alt, {false, true}},
        {'V', alt, {false, true}},        {vk::Space, alt, {false, true}}, {'X', alt, {true, false}},
        {'1', alt, {true, false}},        {0x70, alt, {true, false}},  // Alt+X, Alt+1, Alt+F1
        {0x79, 0, {true, false}},                                      // F10 without Alt
        {'F', 0, {true, false}},                                       // no Alt context bit
    };
    for (const Case& c : cases)
        EXPECT_EQ(routeSystemKey(c.vk, c.data), c.route) << c.vk;

    // The same seven letters and the space as in the key table, here in both cases, since a
    // character message carries the case and a virtual key does not.
    for (char16_t ch : std::u16string(u"dfhimsvDFHIMSV "))
        EXPECT_TRUE(systemCharGoesToWindows(ch)) << char(ch);
    // Printed as a number because the carriage return would not show as a character.
    for (char16_t ch : std::u16string(u"xa1\r"))
        EXPECT_FALSE(systemCharGoesToWindows(ch)) << int(ch);
}

}  // namespace
