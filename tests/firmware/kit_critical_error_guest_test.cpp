// DOS on a copy of the guest kit's C:, booted on our 8088, meets a floppy drive it cannot
// use: B: empty, B: ejected after a mount, or B: write-protected. DOS asks its
// critical-error question, Fail brings back the prompt and the shell still works.
#include "tests/firmware/dos_guest_fixture.h"

#include "tests/support/test_paths.h"

#include <ostream>

namespace fwtest {
namespace {

constexpr const char* kHardDiskPrompt = "C:\\>";
constexpr const char* kQuestion = "(F)ail?";
// DOS takes a floppy in a drive without a change line as unchanged until 2 s after its
// last access.
constexpr double kUnchangedSeconds = 2;
// The shell drops keys typed ahead of its question: the answer comes once it is read.
constexpr double kReadingSeconds = 0.5;

enum class FloppyB { Empty, EjectedAfterMount, WriteProtected };

struct CriticalErrorCase {
    const char* name;  // of the test
    FloppyB floppy;
    const char* command;
    const char* error;  // in the question, lower case
};

const CriticalErrorCase kCases[] = {
    {"DirOfAnEmptyB", FloppyB::Empty, "dir b:", "not ready"},
    {"DirOfBEjectedAfterAMount", FloppyB::EjectedAfterMount, "dir b:", "not ready"},
    {"EchoToAWriteProtectedB", FloppyB::WriteProtected, "echo x>b:\\x.txt", "write-protect"},
};

void PrintTo(const CriticalErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

// A prompt on a line below DOS's last critical-error question.
bool promptAfterQuestion(const std::string& screen)
{
    const size_t question = screen.rfind(kQuestion);
    return question != std::string::npos &&
           screen.find(std::string("\n") + kHardDiskPrompt, question) != std::string::npos;
}

class KitShellCriticalError : public DosGuestTest, public ::testing::WithParamInterface<CriticalErrorCase> {};

TEST_P(KitShellCriticalError, AsksAbortRetryFailAndFailReturnsToAWorkingPrompt)
{
    OXB_REQUIRE_TESTDATA();
    OXB_REQUIRE_GUEST_KIT();
    const CriticalErrorCase& c = GetParam();
    const auto hardDisk = dir_ / "c.img";
    std::filesystem::copy_file(testsupport::guestKitDir() / "dos/system20.img", hardDisk,
                               std::filesystem::copy_options::overwrite_existing);
    const auto floppy = guestCopy("freedos-boot-360k.img");
    const auto before = testsupport::readFile(floppy);
    ASSERT_TRUE(create());
    ASSERT_TRUE(mount(hardDisk, MACHINE_DRIVE_C, true));
    if (c.floppy != FloppyB::Empty) {
        ASSERT_TRUE(mount(floppy, MACHINE_DRIVE_B, c.floppy == FloppyB::EjectedAfterMount));
    }
    machine_set_boot_drive(MACHINE_DRIVE_C);
    ASSERT_TRUE(machine_reset());
    ASSERT_TRUE(runUntilText(kHardDiskPrompt, kBootSeconds)) << screen();

    if (c.floppy == FloppyB::EjectedAfterMount) {
        ASSERT_TRUE(clearScreen(kHardDiskPrompt)) << screen();
        ASSERT_TRUE(command("dir b:", "bytes free")) << screen();
        ASSERT_TRUE(machine_eject_drive(MACHINE_DRIVE_B));
        runSeconds(kUnchangedSeconds + 1);
    }
    ASSERT_TRUE(clearScreen(kHardDiskPrompt)) << screen();
    ASSERT_TRUE(command(c.command, kQuestion)) << screen();
    EXPECT_NE(lowerScreen().find(c.error), std::string::npos) << screen();

    runSeconds(kReadingSeconds);
    typeText("f");
    bool prompt = false;
    for (int frame = 0; frame < kCommandSeconds * 60 && !prompt; ++frame) {
        runSeconds(1.0 / 60);
        prompt = !keysPending() && promptAfterQuestion(screen());
    }
    ASSERT_TRUE(prompt) << "Fail returns to the prompt\n" << screen();
    ASSERT_TRUE(clearScreen(kHardDiskPrompt)) << screen();
    EXPECT_TRUE(command("ver", "FreeCom version")) << screen();
    machine_stop();
    if (c.floppy == FloppyB::WriteProtected) {
        EXPECT_EQ(testsupport::readFile(floppy), before) << "the write-protected image is unchanged";
    }
}

INSTANTIATE_TEST_SUITE_P(FloppyB, KitShellCriticalError, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CriticalErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace fwtest
