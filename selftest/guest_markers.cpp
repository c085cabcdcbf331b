/*
 * Finds markers at line starts; the prompt wait builds on that and remembers between ticks that a
 * screen without a prompt was seen.
 */
#include "selftest/guest_markers.h"

bool screenShowsMarker(std::string_view screen, std::string_view marker)
{
    // An empty marker would match any screen.
    if (marker.empty())
        return false;
    for (size_t at = screen.find(marker); at != std::string_view::npos; at = screen.find(marker, at + 1)) {
        if (at == 0 || screen[at - 1] == '\n')
            return true;
    }
    return false;
}

bool FreshPromptWait::see(std::string_view screen)
{
    const bool prompt = screenShowsMarker(screen, kDosPrompt);
    if (!prompt)
        cleared_ = true;
    return cleared_ && prompt;
}
