// The self-test's checks of the main window's menu, on the menu as read from Windows:
// the Processor submenu offers exactly the four processors, in order, enabled, only the
// 8088 labelled default and the running one checked; and nothing anywhere offers the
// retired full-screen mode.
#pragma once

#include "ui/menu_bar_model.h"

#include <cstdint>
#include <vector>

inline constexpr char kProcessorMenuIncomplete[] = "Visible Processor menu must contain all four CPU choices";
inline constexpr char kProcessorChoiceWrong[] = "Visible CPU choice missing, mislabeled or disabled";
inline constexpr char kDefaultLabelWrong[] = "Only 8088 may be labeled default";
inline constexpr char kCheckmarkWrong[] = "CPU menu checkmark does not match the running processor";
inline constexpr char kFullscreenItemRemains[] = "Retired fullscreen option remains in the menu";

// The retired full-screen command.
inline constexpr int32_t kRetiredFullscreenCommand = 107;

// Depth-first by position: the first item labelled exactly "&Processor" (its submenu, or
// none when it has none); none when no item is.
const MenuItem* findProcessorMenu(const std::vector<MenuItem>& menu);
// The command of the processor's item: 126 for the 80486, 125 the 80386, 124 the 80286,
// otherwise 123.
int32_t processorMenuCommand(ProcessorModel processor);
// Throws SelfTestFailure with the first rule the submenu breaks (null: no submenu).
void checkProcessorItems(const MenuItem* processorMenu, ProcessorModel runningProcessor);
// Throws SelfTestFailure when an item anywhere has id 107 or a label containing
// "Full screen" or "Alt+Enter".
void checkNoFullscreenItem(const std::vector<MenuItem>& menu);
