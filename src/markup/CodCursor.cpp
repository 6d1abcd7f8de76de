#include "CodCursor.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <cstring>

namespace kesta {

namespace {

// Keywords in code page 1251, lower case.
constexpr std::string_view kIf = "\xE5\xF1\xEB\xE8";                                   // если
constexpr std::string_view kLoop = "\xF6\xE8\xEA\xEB";                                 // цикл
constexpr std::string_view kElse = "\xE8\xED\xE0\xF7\xE5";                             // иначе
constexpr std::string_view kElseIf = "\xE8\xED\xE0\xF7\xE5\xE5\xF1\xEB\xE8";           // иначеесли
constexpr std::string_view kFunction = "\xF4\xF3\xED\xEA\xF6\xE8\xFF";                 // функция
constexpr std::string_view kProcedure = "\xEF\xF0\xEE\xF6\xE5\xE4\xF3\xF0\xE0";        // процедура
constexpr std::string_view kEndLoop = "\xEA\xEE\xED\xE5\xF6\xF6\xE8\xEA\xEB\xE0";      // конеццикла
constexpr std::string_view kEndIf = "\xEA\xEE\xED\xE5\xF6\xE5\xF1\xEB\xE8";            // конецесли

bool IsSeparator(unsigned char c) { return CodCursor::IsWhite(c) || c == '(' || c == ')'; }

size_t Find(std::string_view hay, std::string_view needle) { return hay.find(needle); }

} // namespace

CodCursor::CodCursor(const char* text, int length, int gap)
    : gapWidth(std::clamp(gap, kMinGap, kMaxGap)) {
    length = std::max(length, 0);
    const char* end = text ? static_cast<const char*>(std::memchr(text, 0, length)) : nullptr;
    textLength = text ? (end ? static_cast<int>(end - text) : length) : 0;
    textCopy.assign(text ? text : "", static_cast<size_t>(textLength));
    lineMap.push_back(sourceLine);
    // The schema is about the text plus a gap and labels per line; reserve
    // what the common case needs so that appending rarely reallocates.
    output.reserve(2 * (static_cast<size_t>(gapWidth) + textLength) + 6);
}

bool CodCursor::NextLine() {
    if (nextLine == kNone) {
        trimmedLine = {};
        return false;
    }
    lineStart = std::min(nextLine, textCopy.size());
    lineMap.push_back(sourceLine);

    const std::string_view text = textCopy;
    if (crFrom == kNone || lineStart < crFrom || (crAt != kNone && lineStart > crAt)) {
        crFrom = lineStart;
        crAt = text.find('\r', lineStart);
        commentFrom = kNone;
    }
    const bool crFound = crAt != kNone;
    const size_t lineEnd = crFound ? crAt : text.size();
    if (commentFrom == kNone || lineStart < commentFrom ||
        (commentAt != kNone && lineStart > commentAt)) {
        commentFrom = lineStart;
        commentAt = text.substr(0, lineEnd).find("//", lineStart);
    }
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);

    // Cut after the first ';' unless a "//" comes before it.
    const size_t semi = line.find(';');
    const size_t comment = commentAt == kNone ? kNone : commentAt - lineStart;
    size_t cut = line.size();
    if (semi != kNone && (comment == kNone || semi < comment)) cut = semi + 1;

    if (crFound) {
        nextLine = lineStart + cut;
        if (nextLine < textCopy.size() && textCopy[nextLine] == '\r') {
            nextLine += 2;
            ++sourceLine;
        }
    } else {
        nextLine = cut < line.size() ? lineStart + cut : kNone;
    }

    lineBuffer.assign(line.data(), cut);
    size_t first = 0;
    while (first < lineBuffer.size() && IsWhite(static_cast<unsigned char>(lineBuffer[first])))
        ++first;
    trimmedLine = std::string_view(lineBuffer).substr(first);
    return true;
}

void CodCursor::LowerLine() {
    workCopy.resize(trimmedLine.size());
    for (size_t i = 0; i < trimmedLine.size(); ++i)
        workCopy[i] = static_cast<char>(cp1251::Lower(static_cast<unsigned char>(trimmedLine[i])));
}

int CodCursor::IsKeyword(std::string_view line, std::string_view word) {
    const long a = static_cast<long>(line.size());
    const long b = static_cast<long>(word.size());
    long i = 0;
    bool inString = false;
    if (!line.empty() && line[0] == '|') {
        i = 1;
        inString = true;
    }
    for (; i <= a - b; ++i) {
        const char c = line[i];
        if (c == '"') {
            inString = !inString;
            continue;
        }
        if (inString) continue;
        if (c == '/' && i + 1 < a && line[i + 1] == '/') return -1;
        if (i > 0 && !IsSeparator(static_cast<unsigned char>(line[i - 1]))) continue;
        if (i != a - b && !IsSeparator(static_cast<unsigned char>(line[i + b]))) continue;
        if (line.compare(i, b, word) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool CodCursor::IsBlockEnd(std::string_view line) {
    const size_t comment = Find(line, "//");
    auto before = [&](size_t at) {
        return at != std::string_view::npos && (comment == std::string_view::npos || at < comment);
    };
    size_t at = Find(line, kEndLoop);
    if (at == std::string_view::npos) at = Find(line, "enddo");
    if (before(at)) return true;
    at = Find(line, kEndIf);
    if (at == std::string_view::npos) at = Find(line, "endif");
    return before(at);
}

const std::string& CodCursor::FormatLabel(blokkk& block) {
    block.label = std::to_string(block.number);
    block.label += block.symbol;
    block.label += '_';
    return block.label;
}

void CodCursor::BuildPrefixes() {
    fullPrefix.clear();
    shortPrefix.clear();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::string& label = FormatLabel(blocks[i]);
        fullPrefix += label;
        if (i + 1 < blocks.size()) shortPrefix += label;
    }
}

const std::string& CodCursor::MarkUp() {
    if (markedUp) return output;
    markedUp = true;
    const std::string gap(static_cast<size_t>(gapWidth), ' ');

    while (NextLine()) {
        LowerLine();
        const std::string_view work = workCopy;

        bool opening = false;
        if (IsKeyword(work, kIf) >= 0 || IsKeyword(work, "if") >= 0) {
            blocks.push_back({kConditionSymbol, {}, ++labelCounter});
            opening = true;
        } else if (IsKeyword(work, kLoop) >= 0 || IsKeyword(work, "do") >= 0) {
            blocks.push_back({kLoopSymbol, {}, ++labelCounter});
            opening = true;
        }
        if (!blocks.empty() && IsBlockEnd(work)) {
            blocks.pop_back();
            opening = false;
        }

        BuildPrefixes();
        const bool shortOne = opening || IsKeyword(work, kElse) >= 0 ||
                              IsKeyword(work, kElseIf) >= 0 || IsKeyword(work, "else") >= 0 ||
                              IsKeyword(work, "elsif") >= 0;
        const std::string& prefix = shortOne ? shortPrefix : fullPrefix;
        if (output.size() + prefix.size() + gap.size() + trimmedLine.size() + 2 > kMaxSchemaSize) {
            complete = false;
            lineMap.pop_back();
            break;
        }
        colourRuns.push_back({outputLength, kLabels});
        output += prefix;
        outputLength += static_cast<int>(prefix.size());
        colourRuns.push_back({outputLength, kCode});

        size_t k = 0;
        if (IsKeyword(work, kFunction) >= 0 || IsKeyword(work, "function") >= 0)
            k = 8;
        else if (IsKeyword(work, kProcedure) >= 0 || IsKeyword(work, "procedure") >= 0)
            k = 10;
        if (k != 0) {
            colourRuns.push_back({outputLength, kHeader});
            while (k < work.size() && IsWhite(static_cast<unsigned char>(work[k]))) ++k;
            BkMk entry;
            entry.position = outputLength;
            if (k < trimmedLine.size())
                entry.name.assign(trimmedLine.substr(k, static_cast<size_t>(entry.nameLimit)));
            procedures.push_back(std::move(entry));
        }

        const size_t comment = Find(work, "//");
        if (comment != std::string_view::npos)
            colourRuns.push_back({outputLength + gapWidth + static_cast<int>(comment), kComment});

        output += gap;
        output += trimmedLine;
        output += "\r\n";
        outputLength += gapWidth + static_cast<int>(trimmedLine.size()) + 2;
    }
    return output;
}

} // namespace kesta
