// Outside Windows the portable implementation is the hash service.
#include "media/sha256.h"

std::optional<Sha256Digest> sha256Platform(std::span<const uint8_t> data)
{
    return sha256Portable(data);
}
