// The main window's restart questions: resetting the machine and changing its processor.
#pragma once

// Holds the wording of the two restart questions, each as a title, a text and a choice.
// MainWindow::confirm takes them in that order, and as all three are wide strings, a swapped pair
// would still compile.
inline constexpr wchar_t kResetTitle[] = L"Reset machine";
inline constexpr wchar_t kResetText[] =
    L"Restart the emulated PC? Unsaved work inside DOS will be lost. Files already saved to the disk are kept.";
inline constexpr wchar_t kResetChoice[] = L"Restart the PC";
inline constexpr wchar_t kProcessorTitle[] = L"Change processor";
inline constexpr wchar_t kProcessorText[] =
    L"Restart with the selected processor? Save your work in DOS first. Files already saved on disk are kept.\n\n"
    L"8088 provides the original XT/CGA machine. 286, 386 and 486 include VGA and 16 MB of address space. "
    L"Choose 486 for faster 32-bit DOS games.";
inline constexpr wchar_t kProcessorChoice[] = L"Change processor and restart";
