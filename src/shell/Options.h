// The user's options as one value: what the options page shows, what the
// panes are given when they mark up a module, and what the settings store
// keeps from run to run (LoadOptions and SaveOptions, a mirrored pair).
// The defaults are the program's look on a first start.
#pragma once

#include "markup/CodCursor.h"
#include "platform/qt/Colours.h"

#include <cstdint>

namespace kesta {

class Registry;

struct Options {
    int gap = CodCursor::kDefaultGap; // "Добавлять N пробелов перед строкой" (UpDown1)
    bool highlightGlobal = false;  // "Подсветка в глобальном модуле" (CheckBox5)
    bool highlightSelected = true; // "Подсветка в локальном модуле" (CheckBox2)
    bool hints = true;             // "Подсказки" (CheckBox7)
    bool splash = true;            // "Заставка" (CheckBox8)
    // Colours, platform values 0x00BBGGRR.
    int32_t panelColour = 0; // the overview panel
    int32_t globalSchemaBackground = colour::kGlobalSchema;
    int32_t selectedSchemaBackground = colour::kSelectedSchema;
    int32_t globalHeaderBackground = colour::kBlockHeader;
    int32_t selectedHeaderBackground = colour::kBlockHeader;

    bool operator==(const Options&) const = default;
};

// The options kept in the store under HKEY_CURRENT_USER: \SOFTWARE\Kesta (DWORD
// values Hints, Splash, WS, ColorGlob, ColorLoc) and \SOFTWARE\Kesta\Colors
// (the decimal text of obzorcol, embrasure1col, embrasure2col, dest1col,
// dest2col). A value that is missing, of another type or not a 32-bit decimal
// keeps its default; the gap is kept within CodCursor's bounds. Leaves the
// registry's key closed; nothing here throws.
Options LoadOptions(Registry& registry);
// Writes every value LoadOptions reads. A store that cannot be written loses
// them; nothing here throws.
void SaveOptions(Registry& registry, const Options& options);

} // namespace kesta
