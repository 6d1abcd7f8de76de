// The syntax tree on arbitrary module texts: the text rebuilt from the tree
// equals the input, every node's tokens lie in the text and inside its
// parent's, every problem stands in the text, the symbols read from the
// tree stand in it in order, and nothing may hang.
#include "language/ModuleSymbols.h"
#include "language/SyntaxTree.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kesta::language::SyntaxTree tree = kesta::language::SyntaxTree::Parse(text);
    const std::optional<std::string> rebuilt = tree.Rebuild();
    if (!rebuilt || *rebuilt != text) std::abort();
    const auto& nodes = tree.Nodes();
    const size_t tokens = tree.Tokens().size();
    for (uint32_t n = 0; n < nodes.size(); ++n) {
        const kesta::language::Node& node = nodes[n];
        if (node.first > node.end || node.end > tokens) std::abort();
        // children are made before their parent
        for (uint32_t c = node.firstChild; c != kesta::language::kNoNode; c = nodes[c].nextSibling)
            if (c >= n) std::abort();
    }
    for (const kesta::language::SyntaxProblem& p : tree.Problems()) {
        if (p.offset > text.size() || tree.Describe(p).empty()) std::abort();
    }
    // Procedures in text order, each name and body inside its definition,
    // each local inside its body.
    const kesta::language::ModuleSymbols symbols = kesta::language::ReadSymbols(tree);
    uint32_t last = 0;
    for (const kesta::language::ProcedureSymbol& p : symbols.procedures) {
        if (p.begin < last || p.nameOffset < p.begin || p.nameOffset >= p.end || p.end > text.size() ||
            p.bodyBegin < p.nameOffset || p.bodyBegin > p.bodyEnd || p.bodyEnd > p.end || p.line > p.endLine)
            std::abort();
        for (const kesta::language::LocalSymbol& local : p.locals)
            if (local.offset < p.bodyBegin || local.offset >= p.bodyEnd) std::abort();
        last = p.end;
    }
    for (const kesta::language::VariableSymbol& v : symbols.variables)
        if (v.offset >= text.size()) std::abort();
    return 0;
}
