// The generated configuration of the benchmarks (GeneratedConfiguration.h)
// with a known word planted at the end of its modules, for the index
// benchmark's search.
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
