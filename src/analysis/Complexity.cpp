#include "analysis/Complexity.h"

namespace kesta {

namespace {

using language::Keyword;
using language::kNoNode;
using language::Node;
using language::NodeKind;
using language::SyntaxTree;

class Walk {
public:
    explicit Walk(const SyntaxTree& tree) : nodes_(tree.Nodes()), tokens_(tree.Tokens()) {}

    // Adds the decisions and the cognitive points of `node`'s subtree, the
    // node standing at `nesting`.
    void Add(uint32_t node, int nesting, Complexity& into) {
        stack_.push_back({node, nesting});
        while (!stack_.empty()) {
            const Entry e = stack_.back();
            stack_.pop_back();
            const Node n = nodes_[e.node];
            switch (n.kind) {
            case NodeKind::If:
            case NodeKind::While:
            case NodeKind::For:
            case NodeKind::Except:
                ++into.cyclomatic;
                into.cognitive += 1 + e.nesting;
                PushChildren(n, e.nesting, true);
                break;
            case NodeKind::ElsIf:
                ++into.cyclomatic;
                ++into.cognitive;
                PushChildren(n, e.nesting, true);
                break;
            case NodeKind::Else: PushChildren(n, e.nesting, true); break;
            case NodeKind::Choice:
                ++into.cyclomatic;
                into.cognitive += 1 + e.nesting;
                for (uint32_t c = n.firstChild; c != kNoNode; c = nodes_[c].nextSibling)
                    stack_.push_back({c, e.nesting + 1});
                break;
            case NodeKind::Goto: ++into.cognitive; break;
            case NodeKind::Binary:
                if (Logical(e.node) != Keyword::None) {
                    Sequence(e.node, e.nesting, into);
                    break;
                }
                PushChildren(n, e.nesting, false);
                break;
            default: PushChildren(n, e.nesting, false); break;
            }
        }
    }

private:
    struct Entry {
        uint32_t node;
        int nesting;
    };

    // The children of a node at its nesting; with `bodies`, its Statements
    // one level deeper (the body of a branch, a loop or Исключение).
    void PushChildren(const Node& n, int nesting, bool bodies) {
        for (uint32_t c = n.firstChild; c != kNoNode; c = nodes_[c].nextSibling)
            stack_.push_back({c, bodies && nodes_[c].kind == NodeKind::Statements ? nesting + 1 : nesting});
    }

    // И or ИЛИ for a Binary node of that operator; None for any other node.
    Keyword Logical(uint32_t node) const {
        const Node n = nodes_[node];
        if (n.kind != NodeKind::Binary || n.firstChild == kNoNode) return Keyword::None;
        const uint32_t right = nodes_[n.firstChild].nextSibling;
        const uint32_t end = right != kNoNode ? nodes_[right].first : n.end;
        for (uint32_t i = nodes_[n.firstChild].end; i < end; ++i) {
            if (language::IsTrivia(tokens_.KindAt(i))) continue;
            const Keyword k = tokens_.KeywordAt(i);
            return k == Keyword::And || k == Keyword::Or ? k : Keyword::None;
        }
        return Keyword::None;
    }

    // The И / ИЛИ node that `node` is, through brackets; kNoNode when it is
    // some other expression.
    uint32_t LogicalInside(uint32_t node) const {
        while (node != kNoNode && nodes_[node].kind == NodeKind::Paren &&
               nodes_[node].firstChild != kNoNode && nodes_[nodes_[node].firstChild].nextSibling == kNoNode)
            node = nodes_[node].firstChild;
        return node != kNoNode && Logical(node) != Keyword::None ? node : kNoNode;
    }

    // One boolean expression: its И / ИЛИ operators in written order (an
    // in-order walk through brackets), each a decision, each change of
    // operator a cognitive point; its other operands go to the main walk.
    void Sequence(uint32_t root, int nesting, Complexity& into) {
        Keyword last = Keyword::None;
        pending_.clear();
        uint32_t current = root;
        for (;;) {
            while (current != kNoNode) {
                const uint32_t logical = LogicalInside(current);
                if (logical == kNoNode) {
                    stack_.push_back({current, nesting});
                    break;
                }
                pending_.push_back(logical);
                current = nodes_[logical].firstChild;
            }
            if (pending_.empty()) break;
            const uint32_t op = pending_.back();
            pending_.pop_back();
            const Keyword k = Logical(op);
            ++into.cyclomatic;
            if (k != last) ++into.cognitive;
            last = k;
            current = nodes_[nodes_[op].firstChild].nextSibling;
            // Whatever follows the right operand (an error) is walked as it is.
            if (current != kNoNode)
                for (uint32_t c = nodes_[current].nextSibling; c != kNoNode; c = nodes_[c].nextSibling)
                    stack_.push_back({c, nesting});
        }
    }

    const language::NodeList& nodes_;
    const language::TokenList& tokens_;
    std::vector<Entry> stack_;
    std::vector<uint32_t> pending_;
};

} // namespace

ModuleComplexity MeasureComplexity(const SyntaxTree& tree) {
    ModuleComplexity result;
    const language::NodeList& nodes = tree.Nodes();
    if (nodes.empty()) return result;
    Walk walk(tree);
    for (uint32_t c = nodes[tree.Root()].firstChild; c != kNoNode; c = nodes[c].nextSibling) {
        const Node n = nodes[c];
        uint32_t name = kNoNode;
        if (n.kind == NodeKind::Procedure)
            for (uint32_t k = n.firstChild; k != kNoNode && name == kNoNode; k = nodes[k].nextSibling)
                if (nodes[k].kind == NodeKind::Name && nodes[k].end > nodes[k].first &&
                    tree.Tokens().KindAt(nodes[k].first) == language::TokenKind::Identifier)
                    name = k;
        if (name == kNoNode) {
            walk.Add(c, 0, result.body);
            continue;
        }
        ProcedureComplexity p;
        p.nameOffset = tree.OffsetOf(nodes[name].first);
        walk.Add(c, 0, p.complexity);
        result.procedures.push_back(p);
    }
    return result;
}

} // namespace kesta
