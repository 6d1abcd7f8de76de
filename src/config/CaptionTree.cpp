#include "config/CaptionTree.h"

#include <algorithm>

namespace kesta {

void CaptionTree::Clear() {
    items.clear();
    top.clear();
    maxLevel = 0;
}

TreeSink::Node CaptionTree::Add(Node parent, std::string_view caption, MDObj* data, int image,
                                int selectedImage) {
    Item& item = items.emplace_back();
    item.caption = caption;
    item.data = data;
    item.image = image;
    item.selectedImage = selectedImage;
    item.parent = static_cast<Item*>(parent);
    std::vector<Item*>& siblings = item.parent ? item.parent->children : top;
    item.row = static_cast<int>(siblings.size());
    item.level = item.parent ? item.parent->level + 1 : 0;
    maxLevel = std::max(maxLevel, item.level);
    siblings.push_back(&item);
    return &item;
}

} // namespace kesta
