// Compound files from a few bytes of fuzz input, so that the whole-file
// targets reach the walk, the metadata and the modules with small inputs
// instead of mutating kilobytes of headers and tables.
//
// The input is a list of elements, each: one byte whose low six bits pick a
// path from a table of the names a configuration or an external report uses
// (storages on the way are made) and whose high two bits say how the data is
// stored (as given; raw deflate of it; a metadata length prefix before it;
// raw deflate cut in half); one byte of length (255: two more bytes, little
// endian); the data. Picking the last path instead patches the built file:
// two bytes of offset, one byte of value. The file is a valid version 3
// compound file: small streams in the mini stream, siblings as a chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kesta::fuzzing {

// True when the input starts with the compound file signature (taken as a
// file as it stands) rather than being a compact description.
bool IsCompoundFile(const uint8_t* data, size_t size);

// `patched`, when given, tells whether the input patched the built file.
std::vector<char> BuildCompoundFile(const uint8_t* data, size_t size, bool* patched = nullptr);

} // namespace kesta::fuzzing
