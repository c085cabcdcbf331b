// The import flow for real, its panels answered by script: each destination, a typed one
// (cleared, non-ASCII), the program folder and its suggestion, each policy, a cancel at
// every question, commands 2008, 2009 and 2010 through the scripted pickers, the ZIP
// preview leading to a ZIP import, and the conflict question of a running import asked
// from another thread as the machine thread asks it.
#ifdef _WIN32
#include "host/utf8.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/ui/media_view_fixture.h"
#include "tests/ui/panel_script.h"
#include "ui/main_window_win32.h"
#include "ui/panels/choice_panel_win32.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/text_prompt_win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using windowtest::PanelScript;
using windowtest::PanelStep;

// These texts are compared whole with what the panels show, so a change of wording in the
// interface has to be repeated here.
constexpr wchar_t kDestinationTitle[] = L"Where should the program or files go?";
constexpr wchar_t kTypedTitle[] = L"DOS destination";
constexpr wchar_t kTypedText[] = L"Enter an existing folder on C:, for example C:\\GAMES.";
constexpr wchar_t kFolderTitle[] = L"DOS program folder";
constexpr wchar_t kFolderText[] = L"Choose a name of up to 8 characters for the program folder.";
constexpr wchar_t kPolicyTitle[] = L"If a name already exists";
constexpr wchar_t kRestartTitle[] = L"Import into C:";
constexpr char kAsciiMessage[] = "Use ASCII DOS names in the destination path.";

// One panel as the user saw it: its title, its text (a choice panel's text or a prompt's
// explanation), the choice ids in the order shown, and a prompt's field as it opened.
struct PanelSeen {
    std::wstring title;
    std::wstring text;
    std::vector<int32_t> choices;
    std::wstring field;
};

// Walks the direct children in Z order, from the top down. The expected orders of choice ids in
// the tests rest on this walk.
std::vector<HWND> children(HWND panel)
{
    std::vector<HWND> found;
    for (HWND child = GetWindow(panel, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        found.push_back(child);
    return found;
}

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Tells the two kinds of panel apart by the control kChoiceTextId, which only a choice panel has.
// A choice panel leaves the field empty, and a prompt leaves the choices empty.
PanelSeen describe(HWND panel)
{
    PanelSeen seen;
    seen.title = getWindowText(panel);
    if (HWND text = GetDlgItem(panel, kChoiceTextId)) {
        seen.text = getWindowText(text);
        for (HWND child : children(panel)) {
            const int32_t id = GetDlgCtrlID(child);
            // The cancel button and the check box are windows of class Button too, so they have to
            // be left out by id.
            if (className(child) == L"Button" && id != IDCANCEL && id != kChoiceCheckBoxId)
                seen.choices.push_back(id);
        }
        return seen;
    }
    // A prompt: header, explanation, field.
    int32_t statics = 0;
    for (HWND child : children(panel)) {
        // The class test comes first, so the counter moves on for Static controls alone. The first
        // one is the header and the second the explanation.
        if (className(child) == L"Static" && ++statics == 2)
            seen.text = getWindowText(child);
    }
    seen.field = getWindowText(GetDlgItem(panel, kPromptEditId));
    return seen;
}

std::wstring writeFile(const testsupport::TempDir& temp, const char* name, std::vector<unsigned char> bytes)
{
    testsupport::writeFile(temp / name, bytes);
    return testsupport::widePath(temp / name);
}

// The folder gets one small file so that there is something in it to import. The name may hold
// spaces or signs that DOS refuses, which the suggestion tests use.
std::wstring makeFolder(const testsupport::TempDir& temp, const std::wstring& name)
{
    std::filesystem::create_directory(temp.path() / name);
    testsupport::writeFile(temp.path() / name / "GAME.EXE", {'M', 'Z'});
    return testsupport::widePath(temp.path() / name);
}

class MediaImportTest : public windowtest::MediaViewFixture {
protected:
    // Records the panel, then acts on it.
    PanelStep seen(std::function<void(HWND)> act)
    {
        // The panel is described before the act, since the act may change its field or close it.
        // The step keeps a pointer to the fixture, so it must not outlive the test.
        return [this, act](HWND panel) {
            transcript.push_back(describe(panel));
            act(panel);
        };
    }
    PanelStep choose(int32_t id)
    {
        // SendMessageW returns after the click has been handled. An id that is not on the panel
        // gives a null handle, and then no button is clicked.
        return seen([id](HWND panel) { SendMessageW(GetDlgItem(panel, id), BM_CLICK, 0, 0); });
    }
    PanelStep type(std::wstring text)
    {
        // Replaces the whole default text, then confirms with Enter in the field, so the prompt's
        // keyboard path is covered here while accept() covers the OK button.
        return seen([text](HWND panel) {
            HWND edit = GetDlgItem(panel, kPromptEditId);
            SetWindowTextW(edit, text.c_str());
            windowtest::postKey(edit, VK_RETURN);
        });
    }
    // OK on the prompt's default text.
    PanelStep accept()
    {
        return seen([](HWND panel) { SendMessageW(GetDlgItem(panel, IDOK), BM_CLICK, 0, 0); });
    }
    PanelStep cancel()
    {
        // Posted rather than sent, so the step returns without waiting for the panel to close.
        return seen([](HWND panel) { PostMessageW(panel, WM_CLOSE, 0, 0); });
    }

    // Runs `action` with its panels answered by the steps; every step runs, no panel is left.
    void answered(std::vector<PanelStep> steps, const std::function<void()>& action)
    {
        // The script must be in place before the action starts, because the action does not return
        // until its panels have been answered.
        PanelScript script(std::move(steps));
        action();
        // An unfinished script means that fewer panels came up than there were steps; the number
        // of panels seen helps to find the question that was missed.
        EXPECT_TRUE(script.finished()) << "panels seen: " << transcript.size();
        EXPECT_FALSE(script.timedOut());
    }
    void runFlow(std::vector<std::wstring> paths, bool zip, std::vector<PanelStep> steps)
    {
        answered(std::move(steps), [&] { view.runImportFlow(std::move(paths), zip); });
    }

    std::vector<std::wstring> titles() const
    {
        std::vector<std::wstring> shown;
        for (const PanelSeen& panel : transcript)
            shown.push_back(panel.title);
        return shown;
    }

    testsupport::TempDir temp;
    // Panels in the order shown. It grows over all runs within one test, so a test that starts a
    // second run clears it first if it wants to count from zero.
    std::vector<PanelSeen> transcript;
};

// --- destination, program folder and policy ---------------------------------------------

// Each destination and each policy, one row each.
struct ChoiceCase {
    // The two choices belong to different panels and share numbers: 101 is C:\GAMES on the
    // destination panel but Keep both on the policy panel, and 105 is the typed folder on the
    // first but Ask on the second.
    int32_t destinationChoice;
    const char* destination;
    int32_t policyChoice;
    ConflictPolicy policy;
};

class MediaImportChoiceTest : public MediaImportTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MediaImportChoiceTest, EachChoiceSendsItsFolderAndPolicyAndSeveralFilesGetNoProgramFolder)
{
    const ChoiceCase& row = GetParam();
    const std::vector<std::wstring> files{writeFile(temp, "GAME.EXE", {'M', 'Z'}),
                                          writeFile(temp, "README.TXT", {'x'})};
    // The three steps answer destination, policy and restart. With two files there is no
    // program-folder prompt, so a fourth panel would find no step.
    runFlow(files, false, {choose(row.destinationChoice), choose(row.policyChoice), choose(1)});

    EXPECT_EQ(titles(), (std::vector<std::wstring>{kDestinationTitle, kPolicyTitle, kRestartTitle}));
    // Stops here if the count is wrong, since the lines below index into the transcript.
    ASSERT_EQ(transcript.size(), 3u);
    // The order on screen, not the numeric order: 106 stands between 102 and 103, and the typed
    // folder 105 comes last.
    EXPECT_EQ(transcript[0].choices, (std::vector<int32_t>{101, 102, 106, 103, 104, 105}));
    EXPECT_EQ(transcript[0].text,
              L"Choose a destination on C:. Complete folders keep their subfolders. Names are "
              L"converted safely to DOS 8.3; collisions never silently overwrite a file.");
    EXPECT_EQ(transcript[1].choices, (std::vector<int32_t>{105, 101, 102, 103, 104}));
    EXPECT_EQ(transcript[2].choices, std::vector<int32_t>{1});

    ASSERT_EQ(requests.size(), 1u);
    const MediaRequest& request = requests[0];
    EXPECT_EQ(request.kind, MediaRequestKind::ImportFiles);
    EXPECT_EQ(request.drive, kDriveC);
    EXPECT_EQ(request.paths, files);
    EXPECT_EQ(request.import.destination, row.destination);
    EXPECT_EQ(request.import.folderName, "");
    EXPECT_FALSE(request.import.makeFolder);
    EXPECT_EQ(request.import.policy, row.policy);
    EXPECT_TRUE(request.import.askConflict) << "installed whatever the policy";
}

// Five rows use each fixed destination and each policy once, without trying all 25 pairs.
// Destination 105 is absent because it opens a further prompt, which has tests of its own.
INSTANTIATE_TEST_SUITE_P(Rows, MediaImportChoiceTest,
                         ::testing::Values(ChoiceCase{101, "C:\\GAMES", 105, ConflictPolicy::Ask},
                                           ChoiceCase{102, "C:\\DEV", 101, ConflictPolicy::KeepBoth},
                                           ChoiceCase{106, "C:\\NET", 102, ConflictPolicy::Merge},
                                           ChoiceCase{103, "C:\\UTILS", 103, ConflictPolicy::Replace},
                                           ChoiceCase{104, "C:\\", 104, ConflictPolicy::Skip}));

TEST_F(MediaImportTest, ATypedDestinationStartsFromTheFolderOnShowAndGoesAsTyped)
{
    // Puts C:\GAMES\KEEN on show before the import. This listing is requests[0], so the import
    // below is requests[1].
    manager.refreshFolder();
    answer(MediaResult{true, L"", {}, "C:\\GAMES\\KEEN", 0});
    const std::wstring file = writeFile(temp, "GAME.EXE", {'M', 'Z'});
    // Set only after the refresh, so that the refresh stays an ordinary request. From here a
    // listing is answered on the spot and goes to answeredAtOnce; an empty optional leaves any
    // other request in requests.
    respondAtOnce = [](const MediaRequest& request) -> std::optional<MediaResult> {
        if (request.kind != MediaRequestKind::ListFolder)
            return std::nullopt;
        // Success with the path echoed back says that the typed folder exists.
        return MediaResult{true, L"", {}, request.dosPath, 0};
    };
    runFlow({file}, false, {choose(105), type(L"c:\\dev\\Tools"), choose(104), choose(1)});
    ASSERT_EQ(answeredAtOnce.size(), 1u);
    EXPECT_EQ(answeredAtOnce[0].kind, MediaRequestKind::ListFolder) << "the folder is looked up first";
    EXPECT_EQ(answeredAtOnce[0].dosPath, "c:\\dev\\Tools");

    EXPECT_EQ(titles(), (std::vector<std::wstring>{kDestinationTitle, kTypedTitle, kPolicyTitle, kRestartTitle}))
        << "one file: no program-folder question";
    ASSERT_EQ(transcript.size(), 4u);
    EXPECT_EQ(transcript[1].text, kTypedText);
    EXPECT_EQ(transcript[1].field, L"C:\\GAMES\\KEEN");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].import.destination, "c:\\dev\\Tools") << "no case change";
    EXPECT_EQ(requests[1].import.policy, ConflictPolicy::Skip);
    EXPECT_FALSE(requests[1].import.makeFolder);
}

TEST_F(MediaImportTest, AClearedDestinationIsAskedForAgainNeverTakenAsTheRoot)
{
    const std::wstring file = writeFile(temp, "GAME.EXE", {'M', 'Z'});
    // The cancel answers the second typed prompt: the empty text did not end the flow, nor was it
    // taken for C:\.
    runFlow({file}, false, {choose(105), type(L""), cancel()});
    EXPECT_EQ(titles(), (std::vector<std::wstring>{kDestinationTitle, kTypedTitle, kTypedTitle}));
    EXPECT_TRUE(requests.empty()) << "a cancel after the cleared field starts nothing";

    transcript.clear();
    // Three spaces count as cleared, just like an empty field. C:\GAMES is then accepted without a
    // listing, as it is one of the standard folders, so the import is the only request.
    runFlow({file}, false, {choose(105), type(L"   "), type(L"C:\\GAMES"), choose(101), choose(1)});
    EXPECT_EQ(titles(),
              (std::vector<std::wstring>{kDestinationTitle, kTypedTitle, kTypedTitle, kPolicyTitle, kRestartTitle}));
    ASSERT_EQ(transcript.size(), 5u);
    EXPECT_EQ(transcript[2].field, L"C:\\") << "the folder on show again";
    EXPECT_NE(transcript[2].text.find(L"cannot be empty"), std::wstring::npos) << "says why it asks again";
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].import.destination, "C:\\GAMES");
}

TEST_F(MediaImportTest, ARefusedDestinationOrFolderNameIsAskedAgainBeforeTheRestart)
{
    // The machine thread's listing decides whether a typed destination exists.
    const std::wstring missing = L"The selected DOS folder does not exist.";
    // Only C:\TOOLS exists for this responder; any other listing fails with the message that the
    // prompt must repeat. The lambda holds references to locals, so it is good only within this
    // test.
    respondAtOnce = [&](const MediaRequest& request) -> std::optional<MediaResult> {
        if (request.kind != MediaRequestKind::ListFolder)
            return std::nullopt;
        if (request.dosPath == "C:\\TOOLS")
            return MediaResult{true, L"", {}, request.dosPath, 0};
        return MediaResult{false, missing, {}, {}, 0};
    };
    const std::wstring folder = makeFolder(temp, L"KEEN");

    // A standard folder is made by the import: it is not looked up.
    runFlow({folder}, false, {choose(105), type(L"C:\\UTILS"), accept(), choose(101), cancel()});
    // Destination, typed folder, program folder, policy and restart make five panels, with the
    // cancel on the last. So C:\UTILS was accepted although the responder would have refused it.
    EXPECT_EQ(transcript.size(), 5u);
    EXPECT_TRUE(answeredAtOnce.empty());

    transcript.clear();
    // C:\NOPE is refused by the listing and C:\TOOLS accepted; then MY KEEN is refused for its
    // space and KEEN accepted. Seven steps give seven panels.
    runFlow(
        {folder}, false,
        {choose(105), type(L"C:\\NOPE"), type(L"C:\\TOOLS"), type(L"MY KEEN"), type(L"KEEN"), choose(101), choose(1)});
    EXPECT_EQ(titles(), (std::vector<std::wstring>{kDestinationTitle, kTypedTitle, kTypedTitle, kFolderTitle,
                                                   kFolderTitle, kPolicyTitle, kRestartTitle}))
        << "each refused name is asked again before the restart question";
    ASSERT_EQ(transcript.size(), 7u);
    // The reason for the refusal is put in front of the usual explanation, with one space between
    // them.
    EXPECT_EQ(transcript[2].text, missing + L" " + kTypedText);
    EXPECT_EQ(transcript[2].field, L"C:\\NOPE") << "as typed";
    EXPECT_EQ(transcript[4].text, std::wstring(L"Use a DOS 8.3 name without slashes or spaces. ") + kFolderText);
    // A refused name comes back for correction, unlike a cleared field, which is filled with the
    // default again.
    EXPECT_EQ(transcript[4].field, L"MY KEEN");
    // One listing for C:\NOPE and one for C:\TOOLS. The program-folder names were judged without a
    // listing.
    ASSERT_EQ(answeredAtOnce.size(), 2u);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].import.destination, "C:\\TOOLS");
    EXPECT_EQ(requests[0].import.folderName, "KEEN");
}

struct ProgramFolderCase {
    // Name of the host folder to create. A ZIP row leaves it empty, since the test uses a fixed
    // archive name.
    const wchar_t* item;
    bool zip;
    const wchar_t* typed;  // null: OK on the suggestion
    const wchar_t* suggested;
    const char* folderName;
};

class MediaImportProgramFolderTest : public MediaImportTest, public ::testing::WithParamInterface<ProgramFolderCase> {};

TEST_P(MediaImportProgramFolderTest, OneFolderOrAZipGetsASuggestedProgramFolder)
{
    const ProgramFolderCase& row = GetParam();
    const std::wstring item =
        row.zip ? writeFile(temp, "tetris-2.5.zip", {'P', 'K', 3, 4}) : makeFolder(temp, row.item);
    // A null typed text means OK on the suggestion. Choice 101 is C:\GAMES here, 102 on the policy
    // panel is Merge, and 1 agrees to the restart.
    runFlow({item}, row.zip, {choose(101), row.typed ? type(row.typed) : accept(), choose(102), choose(1)});

    EXPECT_EQ(titles(), (std::vector<std::wstring>{kDestinationTitle, kFolderTitle, kPolicyTitle, kRestartTitle}));
    ASSERT_EQ(transcript.size(), 4u);
    EXPECT_EQ(transcript[1].text, kFolderText);
    EXPECT_EQ(transcript[1].field, row.suggested);
    ASSERT_EQ(requests.size(), 1u);
    // The kind of request follows the zip flag given to runImportFlow.
    EXPECT_EQ(requests[0].kind, row.zip ? MediaRequestKind::ImportZip : MediaRequestKind::ImportFiles);
    EXPECT_EQ(requests[0].paths, std::vector<std::wstring>{item});
    EXPECT_EQ(requests[0].import.folderName, row.folderName);
    EXPECT_TRUE(requests[0].import.makeFolder);
    EXPECT_EQ(requests[0].import.policy, ConflictPolicy::Merge);
}

// My Game (1990) loses its spaces and brackets, becomes MYGAME1990 and is cut to eight characters:
// MYGAME19. tetris-2.5.zip loses its extension, hyphen and dot and gives TETRIS25. A name of signs
// alone leaves nothing, so PROGRAM is offered. The typed Keen4 keeps its case.
INSTANTIATE_TEST_SUITE_P(Items, MediaImportProgramFolderTest,
                         ::testing::Values(ProgramFolderCase{L"My Game (1990)", false, nullptr, L"MYGAME19",
                                                             "MYGAME19"},
                                           ProgramFolderCase{L"--- ~ ---", false, L"Keen4", L"PROGRAM", "Keen4"},
                                           ProgramFolderCase{L"", true, nullptr, L"TETRIS25", "TETRIS25"}));

TEST_F(MediaImportTest, AClearedProgramFolderIsAskedForAgain)
{
    const std::wstring folder = makeFolder(temp, L"Commander Keen");
    runFlow({folder}, false, {choose(101), type(L""), type(L"KEEN"), choose(101), choose(1)});
    EXPECT_EQ(titles(),
              (std::vector<std::wstring>{kDestinationTitle, kFolderTitle, kFolderTitle, kPolicyTitle, kRestartTitle}));
    ASSERT_EQ(transcript.size(), 5u);
    // Commander Keen without its space and in capitals is COMMANDERKEEN, and its first eight
    // characters are COMMANDE. The second prompt offers this suggestion again, not the empty text.
    EXPECT_EQ(transcript[2].field, L"COMMANDE");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].import.folderName, "KEEN");
    EXPECT_TRUE(requests[0].import.makeFolder);
}

// The parameter is the number of questions answered before the cancel.
class MediaImportCancelTest : public MediaImportTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(MediaImportCancelTest, ACancelAtAnyQuestionStartsNothing)
{
    const std::wstring folder = makeFolder(temp, L"KEEN");
    // The longest path through the flow: typed folder, its name, program folder, policy, restart.
    // C:\GAMES needs no listing, so no responder is set.
    std::vector<PanelStep> steps{choose(105), type(L"C:\\GAMES"), accept(), choose(101), choose(1)};
    // Keeps the first answers and drops the rest, so that the cancel lands on the next question.
    // With 2, the destination and the typed folder are answered and the program-folder prompt is
    // cancelled.
    steps.resize(GetParam());
    steps.push_back(cancel());
    runFlow({folder}, false, std::move(steps));

    EXPECT_EQ(transcript.size(), GetParam() + 1) << "no panel after the cancel";
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(manager.busy());
    // After four answers the cancelled panel is the restart question, so its full text can be
    // checked here.
    if (GetParam() == 4) {
        EXPECT_EQ(transcript.back().title, kRestartTitle);
        EXPECT_EQ(transcript.back().text,
                  L"Save your work inside DOS first. This operation restarts DOS so it reads "
                  L"the updated drive.\r\n\r\nOxbrin will keep a backup of C: before changing "
                  L"it. Continue?");
    }
}

// 0 to 4 place the cancel on each of the five questions in turn.
INSTANTIATE_TEST_SUITE_P(Questions, MediaImportCancelTest, ::testing::Values(0u, 1u, 2u, 3u, 4u));

TEST_F(MediaImportTest, NonAsciiTypedNamesStopTheCommandWithTheAsciiMessage)
{
    const std::wstring file = writeFile(temp, "GAME.EXE", {'M', 'Z'});
    openFilesAnswer = {file};
    answered({choose(105), type(L"C:\\SPIELE\\\u00dcBER"), cancel()}, [&] { view.onCommand(2009); });
    folderAnswer = makeFolder(temp, L"KEEN");
    // The same rule for the program-folder prompt, reached this time through the folder picker.
    answered({choose(101), type(L"K\u00dcHN"), cancel()}, [&] { view.onCommand(2008); });

    EXPECT_EQ(titles(), (std::vector<std::wstring>{kDestinationTitle, kTypedTitle, L"Oxbrin Media", kDestinationTitle,
                                                   kFolderTitle, L"Oxbrin Media"}));
    ASSERT_EQ(transcript.size(), 6u);
    EXPECT_EQ(transcript[2].text, util_wide_from_utf8(kAsciiMessage));
    EXPECT_EQ(transcript[5].text, util_wide_from_utf8(kAsciiMessage));
    EXPECT_TRUE(requests.empty());
}

// --- the commands and the ZIP preview ----------------------------------------------------

TEST_F(MediaImportTest, CopyFolderPicksAFolderAndImportsIt)
{
    // No folder has been set for the picker, so it acts as cancelled, and the empty script expects
    // no panel.
    answered({}, [&] { view.onCommand(2008); });
    EXPECT_TRUE(transcript.empty()) << "a cancelled picker asks nothing";

    folderAnswer = makeFolder(temp, L"KEEN");
    // 103 is C:\UTILS, OK takes the suggestion KEEN, 101 is Keep both and 1 agrees to the restart.
    answered({choose(103), accept(), choose(101), choose(1)}, [&] { view.onCommand(2008); });
    // Two copies of the title, one for the cancelled call and one for this one. The round brackets
    // pick the constructor that takes a count.
    EXPECT_EQ(pickerCalls, (std::vector<std::wstring>(2, L"Copy an entire folder and its contents to C:")));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::ImportFiles);
    EXPECT_EQ(requests[0].paths, std::vector<std::wstring>{*folderAnswer});
    EXPECT_EQ(requests[0].import.destination, "C:\\UTILS");
    EXPECT_EQ(requests[0].import.folderName, "KEEN");
}

TEST_F(MediaImportTest, CopyFilesPicksSeveralFilesAndImportsThemAll)
{
    answered({}, [&] { view.onCommand(2009); });
    EXPECT_TRUE(transcript.empty());

    openFilesAnswer = {writeFile(temp, "GAME.EXE", {'M', 'Z'}), writeFile(temp, "GAME.DAT", {1})};
    // Three answers are enough, since several files get no program-folder prompt.
    answered({choose(101), choose(101), choose(1)}, [&] { view.onCommand(2009); });
    EXPECT_EQ(pickerCalls,
              (std::vector<std::wstring>(2, L"Copy files to C: - select EXE, COM, BAT, or any files (several)")));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::ImportFiles);
    EXPECT_EQ(requests[0].paths, openFilesAnswer);
    EXPECT_FALSE(requests[0].import.makeFolder);
}

TEST_F(MediaImportTest, InstallZipPreviewsTheArchiveAndImportsItAsAZip)
{
    const std::wstring zip = writeFile(temp, "tetris-2.5.zip", {'P', 'K', 3, 4, 0, 0});
    openFilesAnswer = {zip};
    // Runs without a script: the command only sends the preview request, and its panels wait for
    // the result.
    view.onCommand(2010);
    EXPECT_EQ(pickerCalls, std::vector<std::wstring>{L"Install from ZIP"});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, MediaRequestKind::PreviewZip);
    EXPECT_EQ(requests[0].paths, std::vector<std::wstring>{zip});

    // Longer than the 3500 characters that the preview shows, so the cut can be checked.
    const std::wstring listing(5000, L'x');
    // The script wraps the answer, because the preview result is what brings up the panels. The
    // first 101 is the preview's only choice and goes on; then come C:\DEV, the suggested
    // TETRIS25, Replace and the restart.
    answered({choose(101), choose(102), accept(), choose(103), choose(1)}, [&] {
        answer(MediaResult{true, listing, {}, {}, 0});
    });
    EXPECT_EQ(titles(), (std::vector<std::wstring>{L"ZIP contents preview", kDestinationTitle, kFolderTitle,
                                                   kPolicyTitle, kRestartTitle}));
    ASSERT_EQ(transcript.size(), 5u);
    EXPECT_EQ(transcript[0].text, listing.substr(0, 3500));
    EXPECT_EQ(transcript[0].choices, std::vector<int32_t>{101});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].kind, MediaRequestKind::ImportZip);
    EXPECT_EQ(requests[1].paths, std::vector<std::wstring>{zip});
    EXPECT_EQ(requests[1].import.destination, "C:\\DEV");
    EXPECT_EQ(requests[1].import.folderName, "TETRIS25");
    EXPECT_TRUE(requests[1].import.makeFolder);
    EXPECT_EQ(requests[1].import.policy, ConflictPolicy::Replace);
}

TEST_F(MediaImportTest, ACancelledZipPreviewStartsNothing)
{
    view.acceptPaths({writeFile(temp, "KEEN.ZIP", {'P', 'K', 3, 4})}, 2);
    ASSERT_EQ(requests.size(), 1u);
    answered({cancel()}, [&] { answer(MediaResult{true, L"GAME.EXE 1024", {}, {}, 0}); });
    EXPECT_EQ(titles(), std::vector<std::wstring>{L"ZIP contents preview"});
    // Still only the preview request: the cancel led to no ImportZip.
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_FALSE(manager.busy());
}

// --- the conflict question of a running import ---------------------------------------

// The owner window answers a waiting question as the main window does.
class MediaImportConflictTest : public MediaImportTest {
protected:
    MediaImportConflictTest()
    {
        // Set before the window procedure is replaced, because answerProc relies on it as soon as
        // messages arrive.
        answering = &manager;
        // The old procedure is kept for two reasons: other messages are passed on to it, and the
        // destructor puts it back.
        previousProc = SetWindowLongPtrW(owner.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&answerProc));
        notifyConflict = conflictQuestionNotifier(owner.hwnd);
    }
    ~MediaImportConflictTest() override
    {
        // Nothing may stay blocked on a question once the test ends.
        manager.closeConflicts();
        // Puts the old procedure back before the manager pointer is cleared, so no later message
        // is handled on behalf of a fixture that has ended.
        SetWindowLongPtrW(owner.hwnd, GWLP_WNDPROC, previousProc);
        answering = nullptr;
    }

    // A window procedure has no this pointer, so the function and the two values it needs are
    // static.
    static LRESULT CALLBACK answerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == static_cast<UINT>(AppMessage::ResolveConflict) && answering != nullptr) {
            // Runs on the thread that owns the window, where the panel can be shown while the
            // asking thread waits for its answer.
            answering->answerConflict();
            return 0;
        }
        // The stored value may be a handle rather than a plain function address, so it has to go
        // through CallWindowProcW.
        return CallWindowProcW(reinterpret_cast<WNDPROC>(previousProc), window, message, wParam, lParam);
    }

    // An import request with the policy "Ask me for each conflicting item".
    const MediaRequest& askingImport()
    {
        const std::wstring file = writeFile(temp, "KEEN.EXE", {'M', 'Z'});
        runFlow({file}, false, {choose(101), choose(105), choose(1)});
        EXPECT_EQ(requests.back().import.policy, ConflictPolicy::Ask);
        return requests.back();
    }

    // The request's callback asked for each name on another thread, as the machine thread
    // asks during the import, while this thread dispatches messages and panels.
    std::vector<ConflictPolicy> askFromMachineThread(const MediaRequest& request, std::vector<std::string> names)
    {
        // Copied here and again into the lambda, so the worker does not depend on the lifetime of
        // the request.
        auto callback = request.import.askConflict;
        // The async policy forces a real thread. A deferred task would never become ready in the
        // polling below and would run on this thread at get().
        std::future<std::vector<ConflictPolicy>> worker = std::async(std::launch::async, [callback, names] {
            std::vector<ConflictPolicy> answers;
            for (const std::string& name : names)
                answers.push_back(callback(name));
            return answers;
        });
        // The zero wait only polls, so this thread is free to dispatch the question's message and
        // its panel. Calling get() straight away would block both threads, each waiting for the
        // other.
        const bool done = windowtest::pumpUntil(
            [&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20s);
        // After 20 seconds without a result the open question is closed, so that get() below can
        // return and the test fails instead of hanging.
        if (!done)
            manager.closeConflicts();
        EXPECT_TRUE(done) << "the machine thread was left waiting";
        return worker.get();
    }

    static inline MediaManager* answering = nullptr;
    static inline LONG_PTR previousProc = 0;
};

TEST_F(MediaImportConflictTest, ApplyToRemainingAnswersTheRestOfOneImportAndTheNextImportAsksAgain)
{
    const MediaRequest first = askingImport();
    transcript.clear();
    std::vector<ConflictPolicy> answers;
    // The check box has to be ticked first, since the click on 103, Replace, ends the panel.
    answered({seen([](HWND panel) {
                 SendMessageW(GetDlgItem(panel, kChoiceCheckBoxId), BM_CLICK, 0, 0);
                 SendMessageW(GetDlgItem(panel, 103), BM_CLICK, 0, 0);
             })},
             [&] {
                 answers = askFromMachineThread(first, {"KEEN.EXE", "README.TXT"});
             });
    EXPECT_EQ(answers, (std::vector<ConflictPolicy>{ConflictPolicy::Replace, ConflictPolicy::Replace}));
    ASSERT_EQ(transcript.size(), 1u) << "the second conflict is answered without a panel";
    EXPECT_EQ(transcript[0].title, L"An item already exists on C:");
    EXPECT_EQ(transcript[0].text,
              L"An item with this DOS name already exists: KEEN.EXE\r\nChoose what to do with this item.");
    // The choices of the policy panel without 105, because a question already asked cannot be put
    // off by asking again. The check box is a button too but is filtered out by describe().
    EXPECT_EQ(transcript[0].choices, (std::vector<int32_t>{101, 102, 103, 104}));

    // The import ends (its completion message closed), and the next one asks again.
    answered({cancel()}, [&] { answer(MediaResult{true, L"Imported 1 file(s) to C:\\GAMES.", {}, "C:\\GAMES", 1}); });
    const MediaRequest second = askingImport();
    transcript.clear();
    // A panel appears again and Skip is returned, so the earlier Replace did not carry over into
    // this import.
    answered({choose(104)}, [&] { answers = askFromMachineThread(second, {"KEEN.EXE"}); });
    EXPECT_EQ(answers, std::vector<ConflictPolicy>{ConflictPolicy::Skip});
    EXPECT_EQ(titles(), std::vector<std::wstring>{L"An item already exists on C:"});
}

TEST_F(MediaImportConflictTest, ClosingTheQuestionPanelCancelsTheImport)
{
    const MediaRequest request = askingImport();
    std::vector<ConflictPolicy> answers;
    answered({cancel()}, [&] { answers = askFromMachineThread(request, {"KEEN.EXE"}); });
    EXPECT_EQ(answers, std::vector<ConflictPolicy>{ConflictPolicy::Cancel});
}

TEST_F(MediaImportConflictTest, AQuestionForAWindowThatIsGoneIsCancelledWithoutAPanel)
{
    const MediaRequest request = askingImport();
    // The temporary OwnerWindow ends with this statement, so only the value of its handle is left.
    HWND gone = windowtest::OwnerWindow().hwnd;
    // Changed after the import was requested, so the test passes only if the notifier is looked up
    // when the question is asked.
    notifyConflict = conflictQuestionNotifier(gone);
    auto callback = request.import.askConflict;
    // Nothing on this thread dispatches: the answer must not need it.
    std::future<ConflictPolicy> worker = std::async(std::launch::async, [callback] { return callback("KEEN.EXE"); });
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(worker.get(), ConflictPolicy::Cancel);
}

TEST_F(MediaImportConflictTest, AStopDuringTheQuestionAnswersCancelBeforeTheUserDoes)
{
    const MediaRequest request = askingImport();
    std::vector<ConflictPolicy> answers;
    answered({seen([this](HWND panel) {
                 // The session stops while the panel is up: the machine thread is freed first.
                 manager.closeConflicts();
                 // Ends the panel with Keep both, after the question has already been settled as
                 // Cancel.
                 SendMessageW(GetDlgItem(panel, 101), BM_CLICK, 0, 0);
             })},
             [&] {
                 // The script has one step for two names: LATER.EXE is asked after the stop and
                 // must get Cancel without a panel.
                 answers = askFromMachineThread(request, {"KEEN.EXE", "LATER.EXE"});
             });
    EXPECT_EQ(answers, (std::vector<ConflictPolicy>{ConflictPolicy::Cancel, ConflictPolicy::Cancel}))
        << "the late Keep both is ignored";
}

}  // namespace
#endif
