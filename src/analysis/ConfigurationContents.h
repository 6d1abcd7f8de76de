// What the comparison of two configurations and the metrics work over: the
// objects of the metadata with their identity, the rows of the metadata tree
// that name them, and the modules with their addresses, tree paths and texts.
// Read here from an open configuration; anything else that holds the same (an
// index of all module texts) can fill it too.
//
// An object is a numbered record (an attribute, a form, a catalogue ...). Its
// identity is its kind and its number, "SbCnts/20", "Params/101": the kind is
// the key of the nearest unnumbered record around it (its category). The
// metadata gives every object a number that stays when the object is renamed
// or moved in its list, so identities match an object across versions; a
// number repeated within one kind (a damaged text) gets "#2", "#3"...
//
// A reference entry (a numbered record inside a "Refers" category) names
// another object by that object's number: it is no object of its own, and
// its number is listed in `references` of the object that holds it.
//
// Everything costs memory in proportion to the metadata text: a record keeps
// its parent's row, never a path of its own. Paths are the captions of the
// metadata tree below its top node joined by "/" ("Справочники/Склады/Модуль
// формы"), made only for what is shown; past kPathLevels levels a path keeps
// its first and last levels around "…". The global module's path is
// "Глобальный модуль". Texts, names and paths are code page 1251.
#pragma once

#include "platform/Threads.h"
#include "config/ModuleAddress.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class CaptionTree;
class MDNod;
class MDObTree;

inline constexpr uint32_t kNoRow = UINT32_MAX;

struct MetadataRecord {
    std::string identity; // kind "/" number
    std::string name;
    std::string properties; // the header after the name, trailing commas and blanks left out
    std::string references; // the numbers of its reference entries, in text order, joined by ","
    uint32_t row = kNoRow;  // its row in ConfigurationContents::rows
};

// A record of the metadata as a row of the tree: what paths are made of.
struct TreeRow {
    std::string caption;
    uint32_t parent = kNoRow; // the enclosing record's row; kNoRow at the top
    uint32_t depth = 0;       // 0 for the top record
    uint32_t anchor = kNoRow; // the row around it at depth kPathHead (itself when not deeper)
};

// Paths show at most this many levels: the first kPathHead, "…", the rest last.
inline constexpr uint32_t kPathLevels = 12;
inline constexpr uint32_t kPathHead = 6;

// The path of `row` among `rows`; empty for the top row.
std::string PathOf(const std::vector<TreeRow>& rows, uint32_t row);

struct ModuleEntry {
    std::string address; // ModuleAddress text; empty for an external report's module
    std::string path;
    uint32_t ownerRow = kNoRow; // the row of the record that owns it; kNoRow for the global module
    ModuleAddress::Kind kind = ModuleAddress::Kind::Global;
    std::string_view text;               // into `owner`'s bytes
    std::shared_ptr<const char[]> owner; // keeps the text alive (shared by whoever holds it)
    bool readable = true;
    // Read whole and inflated without damage of any kind: nothing to tell of
    // it in a list of the file's damage.
    bool intact = false;
    std::string error; // UTF-8, Russian: why the text could not be read
    // Set on both sides by ReadContentsForComparison when the module's stored
    // bytes are the same in both files: the text is then the same and left unread.
    bool sameStoredBytes = false;
};

struct ConfigurationContents {
    std::vector<MetadataRecord> records; // the objects, in the order of the metadata text
    std::vector<TreeRow> rows;           // every record, in the order of the metadata text
    std::vector<ModuleEntry> modules;    // the global module, then in the tree's order, each once
};

// A module of an open configuration whose text is not read yet.
struct ModuleSource {
    std::string address;
    std::string path;
    uint32_t ownerRow = kNoRow;
    ModuleAddress::Kind kind = ModuleAddress::Kind::Global;
    MDNod* node = nullptr;
};

// The configuration's modules (ConfigurationModules), each once, with the
// path of its owner's leaf. `captions` must have been filled from `tree`.
std::vector<ModuleSource> ListModules(const MDObTree& tree, const CaptionTree& captions);

// Reads the text of every source on up to `threads` threads (0: as many as
// the machine has, at most 8) and calls visit(index, text, error) once for
// each: `error` is empty when the text was read whole, and otherwise says why
// not (UTF-8, Russian). Calls come from several threads at once; `text` lives
// during the call only. Reads of the one file are serialised, inflating runs
// in parallel.
// `intact` as ModuleEntry::intact.
using ModuleVisitor =
    std::function<void(size_t index, std::string_view text, const std::string& error, bool intact)>;
void ReadModules(const std::vector<ModuleSource>& sources, unsigned threads, const ModuleVisitor& visit);

// The text of one source, read as ReadModules reads it; `error` empty when
// read whole. Safe to call from several threads with one `readMutex` per file.
ModuleEntry ReadModule(const ModuleSource& source, std::mutex& readMutex);

// Records and every module text of an open configuration.
ConfigurationContents ReadConfigurationContents(const MDObTree& tree, const CaptionTree& captions,
                                                unsigned threads = 0);

// Both configurations' contents, for comparing them: a module whose stored
// (packed) bytes are the same at its address in both files is known to have
// the same text without inflating either side (sameStoredBytes, text empty);
// every other module is read as ReadConfigurationContents reads it.
struct ContentsPair {
    ConfigurationContents a, b;
};
ContentsPair ReadContentsForComparison(const MDObTree& treeA, const CaptionTree& captionsA,
                                       const MDObTree& treeB, const CaptionTree& captionsB,
                                       unsigned threads = 0);

// The contents of an external report: its one module, no records.
ConfigurationContents ExternalReportContents(std::string moduleText);

} // namespace kesta
