/*
 * Searches text for a fragment without building a folded copy of it. The constructor lowers the
 * fragment once and records its edge kinds and the two forms of its first byte. FindFirst uses
 * those forms to jump between candidates, then checks the rest and the word edges; FindAll repeats
 * it.
 */
#include "markup/FragmentSearch.h"

#include "markup/ByteSearch.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <cstring>

namespace kesta {

FragmentSearch::FragmentSearch(std::string_view fragment) {
    lowered.reserve(fragment.size());
    for (char c : fragment) lowered += static_cast<char>(cp1251::Lower(static_cast<unsigned char>(c)));
    if (!lowered.empty()) {
        wordAtStart = cp1251::IsWordChar(static_cast<unsigned char>(lowered.front()));
        wordAtEnd = cp1251::IsWordChar(static_cast<unsigned char>(lowered.back()));
        // Both start as the lowered byte, so a byte without a second case is looked for twice
        // over. For "a" the loop finds "A" as the other form.
        firstA = firstB = lowered.front();
        for (int c = 0; c < 256; ++c)
            if (c != static_cast<unsigned char>(firstA) &&
                cp1251::Lower(static_cast<unsigned char>(c)) == static_cast<unsigned char>(firstA))
                firstB = static_cast<char>(c);
    }
}

int FragmentSearch::FindFirst(std::string_view text, int from, int to) const {
    const int n = static_cast<int>(lowered.size());
    const int size = static_cast<int>(std::min<size_t>(text.size(), 0x7fffffff));
    from = std::max(from, 0);
    to = std::min(to, size);
    // An empty fragment never matches, which also keeps FindAll from looping on the spot with a
    // step of 0.
    if (n == 0 || to - from < n) return -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto* pattern = reinterpret_cast<const unsigned char*>(lowered.data());
    const int last = to - n; // the last start that fits
    for (int i = from; i <= last; ++i) {
        i = static_cast<int>(
            FindEither(text.data(), static_cast<size_t>(i), static_cast<size_t>(last) + 1, firstA, firstB));
        // A result beyond the last fitting start means no candidate is left; comparing there would
        // read past the range.
        if (i > last) break;
        int k = 1;
        while (k < n && cp1251::Lower(bytes[i + k]) == pattern[k]) ++k;
        if (k < n) continue;
        if (wordAtStart && i > 0 && cp1251::IsWordChar(bytes[i - 1])) continue;
        if (wordAtEnd && i + n < size && cp1251::IsWordChar(bytes[i + n])) continue;
        return i;
    }
    return -1;
}

std::vector<int> FragmentSearch::FindAll(std::string_view text, int from, int to) const {
    std::vector<int> hits;
    // Hits do not overlap: "--" in "----" is found at 0 and 2, not at 1.
    for (int at = FindFirst(text, from, to); at >= 0; at = FindFirst(text, at + Length(), to))
        hits.push_back(at);
    return hits;
}

} // namespace kesta
