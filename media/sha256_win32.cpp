// The Windows hash service: the one-shot CNG hash with the SHA-256 algorithm.
#include "media/sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>

// Each failure ends as nullopt: a block longer than a ULONG can count, no algorithm provider, or a
// failed hash.
std::optional<Sha256Digest> sha256Platform(std::span<const uint8_t> data)
{
    if (data.size() > ULONG_MAX)
        return std::nullopt;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return std::nullopt;
    UCHAR none = 0;
    // An empty span may hold a null pointer, so a real byte's address goes in with length 0.
    PUCHAR input = data.empty() ? &none : const_cast<PUCHAR>(data.data());
    Sha256Digest digest{};
    NTSTATUS status = BCryptHash(algorithm, nullptr, 0, input, static_cast<ULONG>(data.size()), digest.data(),
                                 static_cast<ULONG>(digest.size()));
    // Closed before the status test so that both outcomes release the handle.
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!BCRYPT_SUCCESS(status))
        return std::nullopt;
    return digest;
}
