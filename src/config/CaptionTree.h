// A TreeSink that keeps the tree in memory: captions, records and images, in
// the order FillTree gave them. The command line prints it and exports from
// it, so both follow the window's tree exactly; the window's model reads it
// too. Every walk over it is a loop: a damaged metadata text may nest
// records as deep as it is long.
#pragma once

#include "config/TreeSink.h"

#include <deque>
#include <string>
#include <vector>

namespace kesta {

class CaptionTree : public TreeSink {
public:
    struct Item {
        std::string caption; // code page 1251
        MDObj* data = nullptr;
        int image = 0;
        int selectedImage = 0;
        Item* parent = nullptr;
        std::vector<Item*> children;
        int row = 0;   // its place among its parent's children (or the top level)
        int level = 0; // 0 at the top level
    };

    void Clear() override;
    Node Add(Node parent, std::string_view caption, MDObj* data, int image, int selectedImage) override;

    const std::vector<Item*>& TopLevel() const { return top; }
    bool Empty() const { return items.empty(); }
    size_t Size() const { return items.size(); }
    // The deepest level of any item; 0 for an empty tree.
    int MaxLevel() const { return maxLevel; }

    // Calls visit(item, level) for every item, depth first, parents first.
    template <class Visit> void ForEach(Visit&& visit) const {
        std::vector<std::pair<const Item*, int>> stack;
        for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, 0);
        while (!stack.empty()) {
            auto [item, level] = stack.back();
            stack.pop_back();
            visit(*item, level);
            for (auto it = item->children.rbegin(); it != item->children.rend(); ++it)
                stack.emplace_back(*it, level + 1);
        }
    }

private:
    std::deque<Item> items; // stable addresses: items are handed out as nodes
    std::vector<Item*> top;
    int maxLevel = 0;
};

} // namespace kesta
