#include "config/CaptionTree.h"

namespace kesta {

void CaptionTree::Clear() {
    items.clear();
    top.clear();
}

TreeSink::Node CaptionTree::Add(Node parent, std::string_view caption, MDObj* data, int image,
                                int selectedImage) {
    Item& item = items.emplace_back();
    item.caption = caption;
    item.data = data;
    item.image = image;
    item.selectedImage = selectedImage;
    item.parent = static_cast<Item*>(parent);
    (item.parent ? item.parent->children : top).push_back(&item);
    return &item;
}

} // namespace kesta
