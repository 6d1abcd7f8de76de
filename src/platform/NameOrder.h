// The order of names as a Russian reader expects it, the same wherever the
// program sorts names: letter case ignored, Ё and Е as one letter, Latin
// letters before Cyrillic ones, the other Cyrillic letters of code page 1251
// beside their nearest Russian ones (Ґ after Г, Є after Е, І and Ї after И,
// Ў after У...). Characters that are not letters keep the order of their
// bytes and come before every letter from 'a' on ("_" before "a", digits
// before letters). A name that is a prefix of another comes first.
//
// Names equal in this order ("Ёлка" and "елка", "Abc" and "ABC") compare
// equal: a stable sort keeps them in the order they came in.
//
// Byte tables, not the process locale: the result is the same on every
// machine.
#pragma once

#include <string_view>

namespace kesta {

// Negative when `a` sorts before `b`, positive when after, 0 when equal; over
// code page 1251 bytes.
int CompareNames(std::string_view a, std::string_view b);

// The same over UTF-16 text (the window's captions): a unit is weighed as its
// code page 1251 byte; a unit the code page lacks sorts after every byte, by
// its value.
int CompareNames(std::u16string_view a, std::u16string_view b);

inline bool NameBefore(std::string_view a, std::string_view b) { return CompareNames(a, b) < 0; }

} // namespace kesta
