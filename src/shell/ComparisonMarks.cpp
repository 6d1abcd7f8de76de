/*
 * Turns the result of a comparison into marks on the rows of the shown tree. The constructor first
 * builds lookup tables from the diff, then walks the tree once while counting record rows, and
 * finally marks the ancestors of each hit so that a change can be found from the top. Find and
 * Data only look up the finished map. The object keeps a reference to the diff and the addresses
 * of the tree's items, so both must outlive it.
 */
#include "shell/ComparisonMarks.h"

#include "config/MDObj.h"
#include "platform/qt/Cp1251Text.h"

#include <QBrush>
#include <QColor>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

QColor MarkColour(ComparisonMarks::Kind kind) {
    switch (kind) {
    case ComparisonMarks::Kind::Added: return QColor(0x1B, 0x7A, 0x1B);
    case ComparisonMarks::Kind::Changed: return QColor(0x10, 0x3C, 0xC8);
    case ComparisonMarks::Kind::Unreadable: return QColor(0xB0, 0x10, 0x10);
    case ComparisonMarks::Kind::Below: return QColor(0x80, 0x60, 0x00);
    }
    return {};
}

ComparisonMarks::ComparisonMarks(const ConfigurationDiff& diff, const CaptionTree& tree) : diff(diff) {
    // Records are matched by their row (the tree shows them in the order of
    // the metadata text, as the comparison counted them), modules by their
    // owner's row and the leaf's caption; a module shown again under a
    // reference entry is marked under its owner only.
    std::unordered_map<uint32_t, int> records;
    std::map<std::pair<uint32_t, std::string_view>, int> modules;
    for (size_t i = 0; i < diff.records.size(); ++i)
        if (diff.records[i].rowB != kNoRow) records.emplace(diff.records[i].rowB, static_cast<int>(i));
    for (size_t i = 0; i < diff.modules.size(); ++i) {
        const ModuleChange& m = diff.modules[i];
        if (m.ownerRowB == kNoRow) continue;
        const std::string_view path = m.pathB;
        // Only the part after the last slash is kept, as that is what the leaf shows: "A/B/C" is
        // stored as "C". The keys are views into the diff's own strings, which stay in place while
        // this table is used.
        const size_t slash = path.rfind('/');
        modules.emplace(std::pair{m.ownerRowB, slash == path.npos ? path : path.substr(slash + 1)},
                        static_cast<int>(i));
    }

    // Counts the items that have a record and are not modules; it must go up for each of them,
    // marked or not, or all later rows would be matched to the wrong changes.
    uint32_t next = 0;
    std::vector<uint32_t> rowAt; // by level: the row of the item being walked
    std::vector<const CaptionTree::Item*> marked;
    tree.ForEach([&](const CaptionTree::Item& item, int level) {
        const size_t depth = static_cast<size_t>(level);
        // Cut back to the item's ancestors: after a row at level 3, an item at level 1 keeps only
        // the entry for level 0. The last entry left is then the row of its parent.
        rowAt.resize(std::min(rowAt.size(), depth));
        while (rowAt.size() < depth) rowAt.push_back(kNoRow);
        Mark mark;
        uint32_t row = kNoRow;
        if (item.data && item.data->stream) {
            // A parent without a record of its own has kNoRow here, and since modules with that
            // owner were left out of the table, nothing can match it.
            const uint32_t owner = rowAt.empty() ? kNoRow : rowAt.back();
            if (auto found = modules.find({owner, item.caption});
                !item.data->throughReference && found != modules.end()) {
                const ModuleChange& change = diff.modules[static_cast<size_t>(found->second)];
                mark.module = found->second;
                mark.kind = change.change == Change::Added        ? Kind::Added
                            : change.change == Change::Unreadable ? Kind::Unreadable
                                                                  : Kind::Changed;
            }
        } else if (item.data) {
            row = next++;
            if (auto found = records.find(row); found != records.end()) {
                mark.record = found->second;
                mark.kind = diff.records[static_cast<size_t>(found->second)].change == Change::Added
                                ? Kind::Added
                                : Kind::Changed;
            }
        }
        if (mark.record >= 0 || mark.module >= 0) {
            marks.emplace(&item, mark);
            // Remembered apart from the map, because the loop below adds to the map and must not
            // iterate over it at the same time.
            marked.push_back(&item);
        }
        rowAt.push_back(row);
    });
    // Going up can stop at the first ancestor already in the map: either an earlier walk has
    // marked everything above it, or it is a change itself and gets its own turn in this loop.
    for (const CaptionTree::Item* item : marked)
        for (const CaptionTree::Item* up = item->parent; up; up = up->parent)
            if (!marks.emplace(up, Mark{}).second) break; // the rest is marked already
}

const ComparisonMarks::Mark* ComparisonMarks::Find(const CaptionTree::Item* item) const {
    const auto found = marks.find(item);
    return found == marks.end() ? nullptr : &found->second;
}

QVariant ComparisonMarks::Data(const CaptionTree::Item& item, int role) const {
    const Mark* mark = Find(&item);
    if (!mark) return {};
    switch (role) {
    case Qt::ForegroundRole: return QBrush(MarkColour(mark->kind));
    case Qt::BackgroundRole: {
        // A light tint of the mark's colour; the view keeps its own font.
        if (mark->kind == Kind::Below) return {};
        QColor tint = MarkColour(mark->kind);
        // 40 of 255 is about 16 percent, so the text in the full colour stays readable on it.
        tint.setAlpha(40);
        return QBrush(tint);
    }
    case Qt::ToolTipRole: {
        const QString caption = FromCp1251(item.caption);
        // A mark has a module or a record, never both, as the constructor sets them in separate
        // branches. With neither, the row only has changes below it.
        if (mark->module >= 0) {
            const ModuleChange& m = diff.modules[static_cast<size_t>(mark->module)];
            if (m.change == Change::Unreadable)
                return QStringLiteral("%1: не прочитан — %2")
                    .arg(caption, QString::fromUtf8(m.errorA.empty() ? m.errorB : m.errorA));
            if (m.change == Change::Added) return QStringLiteral("%1: модуль добавлен").arg(caption);
            return QStringLiteral("%1: модуль изменен (+%2 −%3 строк)")
                .arg(caption)
                .arg(m.diff.added)
                .arg(m.diff.removed);
        }
        if (mark->record >= 0) {
            const RecordChange& r = diff.records[static_cast<size_t>(mark->record)];
            if (r.change == Change::Added) return QStringLiteral("%1: добавлен").arg(caption);
            QString note = caption + u':';
            // The parts are added one after another, so a record both renamed and with other
            // properties gets both notes in one line.
            if (r.renamed) note += QStringLiteral(" переименован (было «%1»)").arg(FromCp1251(r.nameA));
            if (r.propertiesChanged) note += QStringLiteral(" свойства изменены");
            if (r.referencesChanged) note += QStringLiteral(" ссылки изменены");
            return note;
        }
        return QStringLiteral("%1: внутри есть изменения").arg(caption);
    }
    default: return {};
    }
}

} // namespace kesta
