// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

// Builds a request's cache file path as UTF-8 bytes in a fixed buffer, without any Qt string, for
// the cache hit path. It takes model names of printable ASCII, the names devices report; others,
// and paths that do not fit, are left to IconCacheName, whose naming rule this follows exactly.
class CachePathBuffer
{
public:
    // prefix: the cache folder followed by its separator, UTF-8. False when the fast way does not apply.
    bool build(const std::string &prefix, const char *model, int width, int height);
    const char *path() const { return m_bytes; }
    // Copies the path with its terminating zero byte.
    void copyTo(char *out) const;

private:
    static constexpr size_t kCapacity = 1024;
    char m_bytes[kCapacity];
    size_t m_size = 0;
};
