// What the comparison of two configurations and the metrics work over: the
// metadata records with their identity, and the modules with their addresses,
// tree paths and texts. Read here from an open configuration; anything else
// that holds the same (an index of all module texts) can fill it too.
//
// A record's identity is the chain of keys from the outermost record down,
// joined by "/": numbers for objects, attributes and forms ("20" a catalogue,
// "101" its attribute), category keys between them ("SbCnts", "Params"). The
// metadata gives every object a number that stays when the object is renamed,
// so identities match an object across versions whatever its name or place in
// the list; a key repeated among siblings (a damaged text) gets "#2", "#3"...
//
// Paths are the captions of the metadata tree below its top node joined by
// "/" ("Справочники/Склады/Модуль формы"); the global module's is "Глобальный
// модуль". Texts, names and paths are code page 1251.
#pragma once

#include "platform/Threads.h"
#include "config/ModuleAddress.h"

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

struct MetadataRecord {
    std::string identity;
    std::string path;
    std::string name;
    std::string properties; // the header after the name, trailing commas and blanks left out
    bool isObject = false;  // a numbered record (not a category or the top record)
};

struct ModuleEntry {
    std::string address; // ModuleAddress text; empty for an external report's module
    std::string path;
    ModuleAddress::Kind kind = ModuleAddress::Kind::Global;
    std::string_view text;               // into `owner`'s bytes
    std::shared_ptr<const char[]> owner; // keeps the text alive (shared by whoever holds it)
    bool readable = true;
    std::string error; // UTF-8, Russian: why the text could not be read
    // Set on both sides by ReadContentsForComparison when the module's stored
    // bytes are the same in both files: the text is then the same and left unread.
    bool sameStoredBytes = false;
};

struct ConfigurationContents {
    std::vector<MetadataRecord> records; // in the order of the metadata text
    std::vector<ModuleEntry> modules;    // the global module, then in the tree's order
};

// A module of an open configuration whose text is not read yet.
struct ModuleSource {
    std::string address;
    std::string path;
    ModuleAddress::Kind kind = ModuleAddress::Kind::Global;
    MDNod* node = nullptr;
};

// The global module and every module leaf of the tree, each address once.
// `captions` must have been filled from `tree`.
std::vector<ModuleSource> ListModules(const MDObTree& tree, const CaptionTree& captions);

// Every record of the metadata text, with its identity and tree path.
std::vector<MetadataRecord> ListRecords(const MDObTree& tree, const CaptionTree& captions);

// Reads the text of every source on up to `threads` threads (0: as many as
// the machine has, at most 8) and calls visit(index, text, error) once for
// each: `error` is empty when the text was read whole, and otherwise says why
// not (UTF-8, Russian). Calls come from several threads at once; `text` lives
// during the call only. Reads of the one file are serialised, inflating runs
// in parallel.
using ModuleVisitor = std::function<void(size_t index, std::string_view text, const std::string& error)>;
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
