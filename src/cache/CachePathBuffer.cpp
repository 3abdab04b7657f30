// SPDX-License-Identifier: MIT
#include "CachePathBuffer.h"

#include "IconCacheName.h"

#include <charconv>
#include <cstring>

namespace {

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7f;
}

}

bool CachePathBuffer::build(const std::string &prefix, const char *model, int width, int height)
{
    if (!model || prefix.empty())
        return false;
    // The length counts bytes before any replacement, which is enough because an unsafe character
    // gives way to a single underscore.
    const size_t modelLength = std::strlen(model);
    // Two numbers of at most 11 characters, '_', 'x', ".png" and the zero byte.
    if (prefix.size() + modelLength + 30 > kCapacity)
        return false;
    char *out = m_bytes;
    std::memcpy(out, prefix.data(), prefix.size());
    out += prefix.size();
    for (size_t i = 0; i < modelLength; ++i) {
        const char c = model[i];
        // A refusal here leaves a half-written path in the buffer, so path() and copyTo() are
        // meaningful only after build() has returned true.
        if (!isPrintableAscii(c))
            return false;
        *out++ = IconCacheName::isUnsafe(char16_t(c)) ? '_' : c;
    }
    char *const end = m_bytes + kCapacity;
    *out++ = '_';
    out = std::to_chars(out, end, width).ptr;
    *out++ = 'x';
    out = std::to_chars(out, end, height).ptr;
    std::memcpy(out, ".png", 5);
    // Adds the four characters of ".png" but not the zero byte copied with them, which copyTo()
    // adds.
    m_size = size_t(out - m_bytes) + 4;
    return true;
}

void CachePathBuffer::copyTo(char *out) const
{
    std::memcpy(out, m_bytes, m_size + 1);
}
