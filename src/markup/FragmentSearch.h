// The search of an overview: every whole-word occurrence of a fragment in a
// text of code page 1251 bytes, letter case ignored (Cyrillic included).
//
// Letter case is folded with the code page's own table (cp1251::Lower), and
// word characters are those of cp1251::IsWordChar: Latin and Cyrillic
// letters, digits and the underscore. An occurrence is whole when neither of
// its edges joins a word: it is rejected only where a word character of the
// fragment's edge meets a word character of the text right outside it. So
// "Сумма" is not found in "СуммаДок" or "_Сумма", and a fragment that begins
// or ends with a blank or a sign is found wherever its characters stand.
//
// Positions are byte offsets of the text; with the CR LF breaks of the views
// they are the views' positions. The search reads only the bytes it is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class FragmentSearch {
public:
    explicit FragmentSearch(std::string_view fragment);

    // Start of the first occurrence lying wholly inside [from, to); -1 when
    // there is none. The range is clamped to the text; the characters just
    // outside the range still decide whether an occurrence is whole.
    int FindFirst(std::string_view text, int from, int to) const;
    // Every occurrence in [from, to), in text order: each search starts
    // behind the previous hit.
    std::vector<int> FindAll(std::string_view text, int from, int to) const;

    int Length() const { return static_cast<int>(lowered.size()); }

private:
    std::string lowered; // the fragment, lower-cased
    bool wordAtStart = false, wordAtEnd = false;
    // The bytes whose lower case is the fragment's first byte (a letter's
    // two cases, or the byte itself): the search looks for these sixteen
    // bytes at a time before it compares a place in full.
    char firstA = 0, firstB = 0;
};

} // namespace kesta
