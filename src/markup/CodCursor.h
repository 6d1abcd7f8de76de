// The markup engine: turns the text of one module into its schema.
//
// Every schema line is the line prefix (the labels "%d%c_" of the enclosing
// conditions 'i' and loops 'с' (0xF1), outermost first), the gap of `gapWidth`
// blanks, the trimmed code line and CR LF. Beside the text the engine yields the
// colour runs, the procedure index and the line map.
//
// Text is code page 1251 bytes. Positions count bytes of the schema text, a
// CR LF counting as two. The module text ends at its first zero byte; only a CR
// ends a line, and the byte after a CR is taken for its LF.
//
// The engine reads the caller's text in place: it must stay alive and
// unchanged until MarkUp() returns. Each line is read once to find where it
// ends and scanned once for its keywords and block ends.
//
// Lines of any length and nesting of any depth are taken whole. The one limit
// is the size of the schema text, tied to the module's size (SchemaLimit: 64
// times the text, at least 256 MiB, at most 1 GiB; real modules stay below 3
// times): pathological nesting makes the prefixes grow with the square of the
// depth, and past the limit the markup ends at a line boundary, `complete`
// turns false and `stoppedAtLine` names the first module line left out.
//
// One object marks up one module: construct, call MarkUp() once, read the
// results. Nothing throws except std::bad_alloc.
#pragma once

#include "markup/SchemaTypes.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class BlockObserver; // markup/BlockObserver.h

// One open block on the block stack.
struct blokkk {
    char symbol = 'i';  // 'i' condition, '\xF1' (Cyrillic с) loop
    std::string label;  // "%d%c_", rewritten whenever a prefix is built
    int32_t number = 0; // label number, from 1 in opening order
};

class CodCursor {
public:
    static constexpr char kConditionSymbol = 'i';
    static constexpr char kLoopSymbol = '\xF1';
    static constexpr int kMinGap = 3;
    static constexpr int kMaxGap = 32;
    static constexpr int kDefaultGap = 15;
    // The schema limit: kSchemaLimitFactor times the text, never below
    // kMinSchemaLimit nor above kMaxSchemaSize (positions are int).
    static constexpr size_t kSchemaLimitFactor = 64;
    static constexpr size_t kMinSchemaLimit = size_t{256} << 20;
    static constexpr size_t kMaxSchemaSize = size_t{1} << 30;
    static size_t SchemaLimit(size_t textLength);
    // Makes every engine constructed from now on take `limit` in place of
    // SchemaLimit (0 restores it): lets window tests reach the limit with a
    // small module.
    static void SetSchemaLimitForTests(size_t limit);

    // `text` is the whole module, read in place (see above); `gapWidth` is
    // clamped to 3..32.
    CodCursor(const char* text, int length, int gapWidth);
    // A text past 2 GiB is read up to there: the schema limit stops the
    // markup long before.
    CodCursor(std::string_view module, int gap)
        : CodCursor(module.data(), static_cast<int>(std::min<size_t>(module.size(), INT_MAX)), gap) {}
    CodCursor(const CodCursor&) = delete;
    CodCursor& operator=(const CodCursor&) = delete;

    // Marks the module up and returns the schema text (also in `output`).
    const std::string& MarkUp();

    int outputLength = 0;
    int gapWidth = kDefaultGap;
    int labelCounter = 0;
    int textLength = 0;
    int sourceLine = 1;
    std::vector<blokkk> blocks;
    std::string output;
    std::vector<ColorPos> colourRuns;
    std::vector<BkMk> procedures;
    std::vector<int> lineMap;
    // The text offset of each schema line's code (after its leading blanks):
    // pieceOffsets[k] belongs to schema line k, as lineMap[k + 1] does.
    std::vector<uint32_t> pieceOffsets;
    // The most bytes the schema may take; SchemaLimit(textLength) unless a
    // test sets it before MarkUp().
    size_t schemaLimit = 0;
    bool complete = true;              // false when the schema reached schemaLimit
    int stoppedAtLine = 0;             // then: the first module line not in the schema
    uint32_t stoppedAtOffset = 0;      // and the offset of the first code left out
    int moduleLines = 0;               // lines of the module (its CRs plus one)
    BlockObserver* observer = nullptr; // when set, told of every schema line (not owned)

    // Exposed for tests of the line rules.
    static bool IsWhite(unsigned char c) { return c == 32 || (c >= 9 && c <= 13); }
    // Position of the first whole-word match of `word` in the lower-cased
    // `line` outside string literals and before any "//"; -1 when none. The
    // reference for ScanLine's keyword bits.
    static int IsKeyword(std::string_view line, std::string_view word);
    // Whether the line holds a block end word (КонецЦикла, EndDo, КонецЕсли,
    // EndIf, any letter case) before its first "//" (at `comment`, or kNone).
    // The reference for ScanLine's kBlockEnd bit.
    static bool IsBlockEnd(std::string_view line);
    static bool IsBlockEnd(std::string_view line, size_t comment);

    // Everything the markup asks of one line, in one pass, letter case
    // ignored: bit w (w < kKeywordCount) is set when IsKeyword(lower-cased
    // line, word w) would match, and bit kBlockEnd when IsBlockEnd(line,
    // comment) holds, `comment` being the line's first "//" (or kNone).
    enum Keyword : unsigned {
        kWordIf,
        kWordIfEn,
        kWordLoop,
        kWordDo,
        kWordElse,
        kWordElseIf,
        kWordElseEn,
        kWordElsIf,
        kWordFunction,
        kWordFunctionEn,
        kWordProcedure,
        kWordProcedureEn,
        kKeywordCount,
        kBlockEnd = kKeywordCount
    };
    static unsigned ScanLine(std::string_view line, size_t comment);

    static constexpr size_t kNone = static_cast<size_t>(-1);

private:
    // Returns false when the text is exhausted; otherwise `trimmedLine` holds
    // the next schema line's code.
    bool NextLine();
    const std::string& FormatLabel(blokkk& block);
    void PushBlock(char symbol);
    void PopBlock();
    std::string_view ShortPrefix() const;
    // Sizes the output and the arrays from the module's line and statement
    // counts before the first line is written.
    void Reserve();
    // Where the next `bytes` bytes of the schema go; the output's size runs
    // ahead of outputLength and is cut back to it at the end.
    char* Room(size_t bytes);

    const char* text = nullptr; // the module up to its first zero byte
    size_t lineStart = 0;
    size_t nextLine = 0;           // kNone once the text is exhausted
    std::string_view trimmedLine;  // the current line, cut and trimmed (into text)
    size_t trimmedComment = kNone; // first "//" in trimmedLine
    std::string fullPrefix;        // the labels of all open blocks
    bool markedUp = false;
};

} // namespace kesta
