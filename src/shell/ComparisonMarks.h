// What a comparison says about each row of the open configuration's
// metadata tree: added, changed (renamed, properties, module text),
// unreadable, or holding such rows below it. Rows are matched to the
// changes by the rows of the records the comparison read (the same file, in
// the same order). Objects only in the other file have no row here; they are
// listed beside the tree.
//
// Data() answers the tree model's roles for a marked row (a colour, a note);
// the marks point at the caption tree's items, so they must be dropped
// before that tree goes (the model drops its provider on Show).
#pragma once

#include "analysis/ConfigurationDiff.h"
#include "config/CaptionTree.h"

#include <QVariant>

#include <unordered_map>

namespace kesta {

class ComparisonMarks {
public:
    enum class Kind { Added, Changed, Unreadable, Below };
    struct Mark {
        Kind kind = Kind::Below;
        int record = -1; // index into the diff's records, when a record change
        int module = -1; // index into the diff's modules, when a module change
    };

    // `diff` from the other configuration to the open one shown by `tree`.
    ComparisonMarks(const ConfigurationDiff& diff, const CaptionTree& tree);

    const Mark* Find(const CaptionTree::Item* item) const;
    QVariant Data(const CaptionTree::Item& item, int role) const;
    size_t Count() const { return marks.size(); }

private:
    void Put(const CaptionTree::Item* item, Mark mark);

    const ConfigurationDiff& diff;
    std::unordered_map<const CaptionTree::Item*, Mark> marks;
};

// The text colour of a mark (its background is a light tint of it).
QColor MarkColour(ComparisonMarks::Kind kind);

} // namespace kesta
