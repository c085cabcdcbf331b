// The import flow into C: and the ZIP preview that leads to it.
#include "ui/media/media_manager_view_win32.h"

#include "diskfs/dos_name.h"
#include "ui/media/background_wait_win32.h"
#include "ui/media/dos_text_prompt_win32.h"
#include "ui/media/import_choices.h"
#include "ui/media/import_names.h"
#include "ui/panels/choice_panel_win32.h"

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t kDestinationTitle[] = L"Where should the program or files go?";
constexpr wchar_t kDestinationText[] =
    L"Choose a destination on C:. Complete folders keep their subfolders. Names are converted safely to DOS 8.3; "
    L"collisions never silently overwrite a file.";
constexpr wchar_t kTypedDestinationTitle[] = L"DOS destination";
constexpr wchar_t kTypedDestinationText[] = L"Enter an existing folder on C:, for example C:\\GAMES.";
constexpr wchar_t kTypedDestinationAgain[] =
    L"The destination cannot be empty. Enter an existing folder on C:, for example C:\\GAMES.";
constexpr wchar_t kProgramFolderTitle[] = L"DOS program folder";
constexpr wchar_t kProgramFolderText[] = L"Choose a name of up to 8 characters for the program folder.";
constexpr wchar_t kProgramFolderAgain[] =
    L"The folder name cannot be empty. Choose a name of up to 8 characters for the program folder.";
constexpr wchar_t kPolicyTitle[] = L"If a name already exists";
constexpr wchar_t kPolicyText[] =
    L"This choice applies to all conflicts in this import. Generated 8.3 aliases always remain unique.";
constexpr wchar_t kImportRestartTitle[] = L"Import into C:";
constexpr wchar_t kChooseDestinationAndImport[] = L"Choose destination and import...";

enum class ZipPreviewAnswer : int32_t { Import = 101 };

}  // namespace

void MediaManagerWindowsView::runImportFlow(std::vector<std::wstring> paths, bool zip)
{
    if (paths.empty() || manager_->refuseWhileBusy())
        return;

    const int32_t destinationChoice =
        showChoicePanel(dialogOwner(), kDestinationTitle, kDestinationText, choiceEntries(importDestinationChoices()));
    std::optional<std::string> destination = importDestinationForChoice(destinationChoice);
    // Typed names are checked by the import's own rules before the restart is asked: an
    // empty field would mean the root or a folder named by the import, so it is asked again.
    if (destinationChoice == kTypedDestinationChoice) {
        destination = promptDosText(dialogOwner(),
                                    {kTypedDestinationTitle, kTypedDestinationText, kTypedDestinationAgain,
                                     widenDosText(manager_->currentDosFolder())},
                                    [this](const std::string& typed) { return dosFolderRefusal(typed); });
    }
    if (!destination)
        return;

    ImportRequest import;
    import.destination = std::move(*destination);
    // The source may be a remembered path on a share that no longer answers: checked off this thread.
    auto source = std::make_shared<std::optional<std::wstring>>();
    if (!checkOffThread(dialogOwner(), [source, paths, zip, check = hooks_.pathType] {
            *source = programFolderSource(paths, zip, check);
        }))
        return;
    if (*source) {
        std::optional<std::string> folderName = promptDosText(
            dialogOwner(),
            {kProgramFolderTitle, kProgramFolderText, kProgramFolderAgain, suggestProgramFolder(**source)},
            [](const std::string& typed) -> std::optional<std::wstring> {
                if (std::optional<std::string> refusal = dosNameRefusal(typed))
                    return widenDosText(*refusal);
                return std::nullopt;
            });
        if (!folderName)
            return;
        import.folderName = std::move(*folderName);
        import.makeFolder = true;
    }

    const std::optional<ConflictPolicy> policy = importPolicyForChoice(
        showChoicePanel(dialogOwner(), kPolicyTitle, kPolicyText, choiceEntries(importPolicyChoices())));
    if (!policy)
        return;
    import.policy = *policy;
    // Every import carries the question, whatever the policy; a remembered answer lasts one import.
    manager_->beginImport();
    import.askConflict = manager_->conflictCallback();

    if (!confirmRestart(kImportRestartTitle))
        return;
    MediaRequest request;
    request.kind = zip ? MediaRequestKind::ImportZip : MediaRequestKind::ImportFiles;
    request.paths = std::move(paths);
    request.import = std::move(import);
    manager_->startOperation(std::move(request));
}

std::optional<std::wstring> MediaManagerWindowsView::dosFolderRefusal(const std::string& folder)
{
    // The standard folders are made by the import itself.
    if (isStandardImportFolder(folder))
        return std::nullopt;
    // A listing of the folder on the machine thread, by the rules the import resolves it
    // with; while it runs the windows stay live but take no input.
    MediaRequest listing;
    listing.kind = MediaRequestKind::ListFolder;
    listing.dosPath = folder;
    auto result = std::make_shared<std::future<MediaResult>>(manager_->submitCheck(std::move(listing)));
    auto answer = std::make_shared<std::optional<MediaResult>>();
    // No answer (the machine stopped, or the program is quitting and the next panel ends at
    // once): the import decides.
    if (!runWhileDispatching(dialogOwner(), [result, answer] { *answer = result->get(); }) || !answer->has_value() ||
        (*answer)->ok)
        return std::nullopt;
    return (*answer)->message;
}

void MediaManagerWindowsView::previewZip(const std::wstring& listing, const std::vector<std::wstring>& archive)
{
    // The archive's paths are copied first: the import's request replaces the one they came from.
    std::vector<std::wstring> paths = archive;
    if (askChoice<ZipPreviewAnswer>(dialogOwner(), kZipPreviewTitle, listing,
                                    {{ZipPreviewAnswer::Import, kChooseDestinationAndImport}}) ==
        ZipPreviewAnswer::Import)
        runImportFlow(std::move(paths), true);
}
