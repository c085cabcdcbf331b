/*
 * Keeps held keys in press order; a repeated key-down or an unmatched key-up changes nothing, so
 * no key is listed twice.
 */
#include "selftest/held_inputs.h"

#include <algorithm>
#include <utility>

void HeldInputs::note(HeldKey key, bool down)
{
    const auto at = std::find(keys_.begin(), keys_.end(), key);
    if (down && at == keys_.end())
        keys_.push_back(key);
    else if (!down && at != keys_.end())
        keys_.erase(at);
}

bool HeldInputs::holds(HeldKey key) const
{
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

std::vector<HeldKey> HeldInputs::takeAll()
{
    return std::exchange(keys_, {});
}
