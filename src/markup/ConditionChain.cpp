/*
 * Finds the boundary lines around a caret that stands in a schema line's labels, by comparing line
 * beginnings and looking for keywords. The caret's line gives the selection width and the key; two
 * separate walks, up and then down, step over lines that start with the key and test the first one
 * that does not. The lines are fetched through the caller's callback as needed, so nothing is
 * parsed or stored beyond the result.
 */
#include "markup/ConditionChain.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <string_view>

namespace kesta {
namespace {

// The keywords in code page 1251, lower case.
const std::string kElse = cp1251::FromUtf8("иначе");
const std::string kIf = cp1251::FromUtf8("если");
const std::string kLoop = cp1251::FromUtf8("цикл");
const std::string kEndIf = cp1251::FromUtf8("конецесли");
const std::string kEndLoop = cp1251::FromUtf8("конеццикла");

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(cp1251::Lower(static_cast<unsigned char>(c)));
    return text;
}

bool Contains(const std::string& lowered, const std::string& keyword) {
    return lowered.find(keyword) != std::string::npos;
}

} // namespace

ConditionChain WalkConditionChain(const std::function<std::string(int)>& lineText, int lineCount,
                                  int caretLine, int column) {
    ConditionChain chain;
    if (caretLine < 0 || column < 0) return chain;
    const std::string caret = lineText(caretLine);
    const size_t space = caret.find(' ');
    // For "1i_   x" the first blank is at 3, so the width is 5 and columns 0 to 4 count as on the
    // labels.
    chain.width = space == std::string::npos ? 1 : static_cast<int>(space) + 2;
    if (column + 1 > chain.width) return chain;
    chain.onLabels = true;

    const size_t keyLength = static_cast<size_t>(column) + 1;
    // The key takes in the character behind the caret: column 2 on "1i_ x" gives "1i_". Both cuts
    // stop at the line's end, so a shorter line simply compares unequal.
    const std::string key = caret.substr(0, std::min(keyLength, caret.size()));
    const auto belongs = [&](int line) {
        const std::string text = lineText(line);
        return std::string_view(text).substr(0, std::min(keyLength, text.size())) == key;
    };

    // Upward: collected bottom-up, handed over topmost first.
    for (int j = caretLine - 1; j >= 0;) {
        if (belongs(j)) {
            --j;
            continue;
        }
        const std::string lowered = Lowered(lineText(j));
        // The else word is tested before the others because "иначеесли" also contains "если"; in
        // the other order that line would end the walk instead of leading into the previous
        // branch.
        if (Contains(lowered, kElse)) {
            chain.above.push_back(j);
            if (j - 1 >= 0 && belongs(j - 1)) {
                // Line j - 1 is already known to belong, so the walk resumes behind it. Without
                // such a line the else line is kept and the walk ends.
                j -= 2;
                continue;
            }
        } else if (Contains(lowered, kIf) || Contains(lowered, kLoop)) {
            chain.above.push_back(j);
        }
        break;
    }
    std::reverse(chain.above.begin(), chain.above.end());

    for (int e = caretLine + 1; e < lineCount;) {
        if (belongs(e)) {
            ++e;
            continue;
        }
        const std::string lowered = Lowered(lineText(e));
        if (Contains(lowered, kElse)) {
            chain.below.push_back(e);
            if (e + 1 < lineCount && belongs(e + 1)) {
                e += 2;
                continue;
            }
        } else if (Contains(lowered, kEndIf) || Contains(lowered, kEndLoop)) {
            chain.below.push_back(e);
        }
        break;
    }
    return chain;
}

} // namespace kesta
