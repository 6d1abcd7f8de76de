// Findings of the checks (analysis/Checks.h) as compiler-style text, JSON
// and SARIF 2.1.0.
#pragma once

#include "analysis/Checks.h"
#include "output/OutputBuffer.h"

#include <string>
#include <vector>

namespace kesta {

// Where a finding's module is, for the writers: indexed as
// ConfigIndex::Modules(). UTF-8.
struct FindingPlaces {
    std::vector<std::string> addresses; // "35/form"; for a module text file, the file's name
    std::vector<std::string>
        paths; // the module's file as the export names it ("Документы/Приход/Модуль документа.txt")
};

// "АДРЕС:СТРОКА:КОЛОНКА: КОД сообщение", one a line.
void WriteFindingsText(OutputBuffer& out, const std::vector<Finding>& findings, const FindingPlaces& places);
// {"findings": [{"address", "path", "line", "column", "code", "severity", "message"}], "counts": {code: n}}
void WriteFindingsJson(OutputBuffer& out, const std::vector<Finding>& findings, const FindingPlaces& places);
// One run of the tool `version`: every rule (with whether `selection` ran
// it), every finding with its module's path as an artifact URI relative to
// the checked configuration.
void WriteFindingsSarif(OutputBuffer& out, const std::vector<Finding>& findings, const FindingPlaces& places,
                        const CheckSelection& selection, const std::string& version);

// A relative path as a URI reference: every byte but letters, digits,
// "-._~" and '/' percent-encoded.
std::string PathToUri(const std::string& utf8Path);

} // namespace kesta
