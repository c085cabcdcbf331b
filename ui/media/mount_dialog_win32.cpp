/*
 * Builds the Mount Drive panel and runs it until the user mounts or leaves. One MountDialog holds
 * the chosen drive and path, and the handlers change these first and then call
 * refreshMountDialog(), which derives the caption, status text and Mount's state from them. A
 * drive click and a successful Browse both take that path, so the verdict on screen belongs to the
 * current pair. runMountDialog() makes the first refresh itself, before the panel runs, and reads
 * the choice from the same object afterwards.
 */
#include "ui/media/mount_dialog_win32.h"

#include "ui/media/media_texts.h"
#include "ui/media/mount_dialog_verdict.h"
#include "ui/panels/panel_keys.h"
#include "ui/panels/panel_theme_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace {

// Panel size in the units of the control rectangles, which are left, top, right, bottom. Rows run
// from 20 to 560, so a width of 580 leaves a margin of 20 on both sides.
constexpr int32_t kWidth = 580;
constexpr int32_t kHeight = 418;

// The theme needs an existing control, so it is applied after creation; `field` is set for the
// path box and `primary` for Mount.
HWND addThemed(Panel& panel, const wchar_t* className, const std::wstring& text, DWORD style, const PixelRect& units,
               int32_t id, bool field = false, bool primary = false)
{
    HWND control = panel.addControl(className, text, style, units, id);
    applyTheme(control, field, primary);
    return control;
}

// Sets all three buttons explicitly, because BM_SETCHECK does not clear the other radio buttons:
// drive 1 gives unchecked, checked, unchecked. It does not classify the image again; a caller that
// changes the drive of a running dialog must refresh afterwards.
void selectDrive(MountDialog& dialog, int32_t drive)
{
    dialog.drive = drive;
    for (int32_t i = 0; i < static_cast<int32_t>(dialog.driveButtons.size()); ++i) {
        SendMessageW(dialog.driveButtons[i], BM_SETCHECK, i == drive ? BST_CHECKED : BST_UNCHECKED, 0);
        setSelectedLook(dialog.driveButtons[i], i == drive);
    }
}

void browse(MountDialog& dialog)
{
    // The filter index follows the current drive: 1 for C:, 0 for A: and B:.
    const std::vector<std::wstring> chosen =
        dialog.openFiles(dialog.panel.hwnd, kChooseImageTitle, imageDialogFilter(dialog.drive == 2 ? 1 : 0), false);
    // An empty result keeps the earlier image and its verdict.
    if (chosen.empty())
        return;
    dialog.path = chosen.front();
    SetWindowTextW(dialog.pathEdit, dialog.path->c_str());
    refreshMountDialog(dialog);
}

}  // namespace

// Clamping keeps `drive` a valid index into driveButtons, so a start drive of 3 becomes 2, C:. The
// path has been moved out of the parameter by the time the body runs, so the body reads the
// member. The status text stays empty until the first refreshMountDialog().
MountDialog::MountDialog(HWND owner, int32_t startDrive, std::optional<std::wstring> startPath,
                         MountClassifier classifier, OpenFilesPicker picker)
    : panel(owner, kMountDialogTitle, kWidth, kHeight),
      drive(std::clamp(startDrive, 0, 2)),
      path(std::move(startPath)),
      classify(std::move(classifier)),
      openFiles(std::move(picker))
{
    constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
    panel.addHeader(L"Mount a disk", L"Choose a drive and a raw disk image. Oxbrin saves a private copy.", kWidth);
    addThemed(panel, WC_STATICW, L"Target drive", kLabel, {20, 90, 560, 112}, -1);
    const wchar_t* const driveNames[] = {L"A:  Floppy", L"B:  Floppy", L"C:  Hard disk"};
    for (int32_t i = 0; i < 3; ++i) {
        // WS_GROUP on A: starts the group within which the automatic radio buttons clear each
        // other; the write-protect box starts the next one.
        const DWORD style = BS_AUTORADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
        // Left edges are 20, 204 and 388; with a width of 172 the gaps are 12 and the last button
        // ends at 560, level with the other rows.
        const int32_t left = 20 + 184 * i;
        driveButtons[i] =
            addThemed(panel, WC_BUTTONW, driveNames[i], style, {left, 118, left + 172, 160}, mount_control::DriveA + i);
        SetPropW(driveButtons[i], kDriveProperty, reinterpret_cast<HANDLE>(1));
    }
    addThemed(panel, WC_STATICW, L"Disk image source", kLabel, {20, 174, 560, 196}, -1);
    pathEdit = addThemed(panel, WC_EDITW, path.value_or(L""), ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP,
                         {20, 202, 442, 234}, mount_control::Path, true);
    SendMessageW(pathEdit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"No image selected"));
    addThemed(panel, WC_BUTTONW, L"&Browse...", BS_PUSHBUTTON | WS_TABSTOP, {454, 202, 560, 234},
              mount_control::Browse);
    writeProtect = addThemed(panel, WC_BUTTONW, L"&Write-protect the saved copy",
                             BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, {20, 246, 560, 274}, mount_control::WriteProtect);
    status = addThemed(panel, WC_STATICW, L"", kLabel, {20, 285, 560, 357}, mount_control::Status);
    mount = addThemed(panel, WC_BUTTONW, mountdialogtext::kMount, BS_DEFPUSHBUTTON | WS_TABSTOP, {330, 366, 440, 398},
                      mount_control::Mount, false, true);
    addThemed(panel, WC_BUTTONW, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, {452, 366, 560, 398}, IDCANCEL);
    selectDrive(*this, drive);
}

void refreshMountDialog(MountDialog& dialog)
{
    // These values stand when there is no image or the classifier returns nothing, and an
    // exception replaces only the status. The caption starts from the button's present text, so in
    // those cases it does not change.
    std::wstring caption = getWindowText(dialog.mount);
    std::wstring status = mountdialogtext::kBrowseFirst;
    bool enabled = false;
    if (dialog.path) {
        try {
            if (const std::optional<MediaClassification> classified =
                    dialog.classify(*dialog.path, dialog.panel.hwnd)) {
                const MountVerdict verdict = mountVerdict(dialog.drive, classified->kind);
                caption = verdict.caption;
                status = verdict.status;
                enabled = verdict.mountEnabled;
            }
        } catch (const std::exception& error) {
            status = errorText(error);
        }
    }
    setTextIfChanged(dialog.mount, caption);
    setTextIfChanged(dialog.status, status);
    EnableWindow(dialog.mount, enabled);
}

void handleMountDialogCommand(MountDialog& dialog, int32_t id, int32_t code)
{
    // Zero is BN_CLICKED; other notifications with the same ids must not start another
    // classification.
    if (code != 0)
        return;
    // Ids 110 to 112 map to drives 0 to 2, in the order the constructor assigned them.
    if (id >= mount_control::DriveA && id < mount_control::DriveA + 3) {
        selectDrive(dialog, id - mount_control::DriveA);
        refreshMountDialog(dialog);
    } else if (id == mount_control::Browse) {
        // The enabled test makes the verdict binding: a command carrying Mount's id cannot finish
        // the panel while the button is disabled.
        browse(dialog);
    } else if (id == mount_control::Mount && IsWindowEnabled(dialog.mount)) {
        dialog.panel.finish(kPanelOk);
    }
}

std::optional<MountChoice> runMountDialog(HWND owner, int32_t drive, std::optional<std::wstring> path,
                                          MountClassifier classify, OpenFilesPicker openFiles)
{
    MountDialog dialog(owner, drive, std::move(path), std::move(classify), std::move(openFiles));
    refreshMountDialog(dialog);
    // The handler refers to the local dialog, which outlives the modal loop below.
    dialog.panel.onCommand = [&dialog](int32_t id, int32_t code) { handleMountDialogCommand(dialog, id, code); };
    if (dialog.panel.runModal(dialog.driveButtons[dialog.drive]) != kPanelOk || !dialog.path)
        return std::nullopt;
    // The check box has to be read here, while the dialog still owns its panel.
    return MountChoice{dialog.drive, *dialog.path, SendMessageW(dialog.writeProtect, BM_GETCHECK, 0, 0) == BST_CHECKED};
}
