// Searches of code page 1251 bytes for any of a few byte values, sixteen bytes
// at a time where the processor allows.
#pragma once

#include <array>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesta {

// The first position at or after `i` and before `end` whose byte is one of
// the (up to five) bytes of `set`, which `table` marks too; `end` when none.
template <size_t N>
size_t FindAny(const char* p, size_t i, size_t end, const char (&set)[N],
               const std::array<bool, 256>& table) {
    static_assert(N >= 2 && N <= 6);
#if defined(__SSE2__)
    __m128i wanted[N - 1];
    for (size_t k = 0; k + 1 < N; ++k) wanted[k] = _mm_set1_epi8(set[k]);
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_cmpeq_epi8(v, wanted[0]);
        for (size_t k = 1; k + 1 < N; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[k]));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#else
    (void)set;
#endif
    while (i < end && !table[static_cast<unsigned char>(p[i])]) ++i;
    return i;
}

// The first position at or after `i` and before `end` holding byte `a` or
// byte `b`; `end` when none.
inline size_t FindEither(const char* p, size_t i, size_t end, char a, char b) {
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi8(a), wantB = _mm_set1_epi8(b);
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, wantA), _mm_cmpeq_epi8(v, wantB));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < end && p[i] != a && p[i] != b) ++i;
    return i;
}

} // namespace kesta
