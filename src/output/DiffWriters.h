// What changed between two configurations, as text (a summary, then a
// unified diff of each changed module) and as JSON.
#pragma once

#include "analysis/ConfigurationDiff.h"
#include "output/OutputBuffer.h"

#include <string>

namespace kesta {

// The module by its path in the tree (both paths when it moved) and address (UTF-8).
std::string ModuleName(const ModuleChange& m);

// `nameA` and `nameB` name the two files where a module could not be read.
void WriteDiffText(OutputBuffer& out, const ConfigurationDiff& diff, const std::string& nameA,
                   const std::string& nameB);
void WriteDiffJson(OutputBuffer& out, const ConfigurationDiff& diff);

} // namespace kesta
