// Where the metadata tree goes: the window's tree view, a printer, nothing.
// MDObTree::FillTree calls Clear once and then Add for every node, parents
// before their children, each new node the last child of its parent; so every
// sink sees the same nodes, captions and order.
#pragma once

#include <string_view>

namespace kesta {

class MDObj;

class TreeSink {
public:
    // A sink's own handle of a node; null stands for "no node" (the top level).
    using Node = void*;

    virtual ~TreeSink() = default;

    // Removes every node.
    virtual void Clear() = 0;

    // Adds a node as the last child of `parent` (as the last top-level node when
    // `parent` is null) and returns its handle, which must not be null.
    // `caption` is code page 1251 and lives only during the call; `data` stays
    // valid until the configuration that filled the tree is destroyed.
    virtual Node Add(Node parent, std::string_view caption, MDObj* data, int image, int selectedImage) = 0;
};

} // namespace kesta
