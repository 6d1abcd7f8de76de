// The configuration of the index benchmark, shaped as the generated one: 5,000 metadata objects of
// five kinds (about 22,000 compound file elements and 6,000 modules, some
// 55 MB of module text), deterministic, written with the test suite's
// compound file writer.
#pragma once

#include <string>

namespace kesta::bench {

// Writes it to `file`; false with a message in `error` when writing fails.
// With `plantedHits`, modules end with a line that holds the word
// kPlantedWord (once or twice), so that a whole-word search finds it exactly
// that often (at most two per module).
bool WritePlantedConfiguration(const std::string& file, std::string& error, int plantedHits = 0);

constexpr const char* kPlantedWord = "Контрагент"; // UTF-8

} // namespace kesta::bench
