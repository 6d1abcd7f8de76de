// A TreeSink that keeps the tree in memory: captions, records and images, in
// the order FillTree gave them. The command line prints it and exports from
// it, so both follow the window's tree exactly.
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
    };

    void Clear() override;
    Node Add(Node parent, std::string_view caption, MDObj* data, int image,
             int selectedImage) override;

    const std::vector<Item*>& TopLevel() const { return top; }
    bool Empty() const { return items.empty(); }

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
};

} // namespace kesta
