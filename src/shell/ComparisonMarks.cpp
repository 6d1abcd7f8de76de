#include "shell/ComparisonMarks.h"

#include "config/MDObj.h"
#include "platform/qt/Cp1251Text.h"

#include <QBrush>
#include <QColor>

#include <string>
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
    std::unordered_map<std::string, int> records, modules;
    for (size_t i = 0; i < diff.records.size(); ++i)
        if (!diff.records[i].pathB.empty()) records.emplace(diff.records[i].pathB, static_cast<int>(i));
    for (size_t i = 0; i < diff.modules.size(); ++i)
        if (!diff.modules[i].pathB.empty()) modules.emplace(diff.modules[i].pathB, static_cast<int>(i));

    std::vector<std::string> stack; // paths of the items being walked, by level
    std::vector<const CaptionTree::Item*> marked;
    tree.ForEach([&](const CaptionTree::Item& item, int level) {
        const size_t depth = static_cast<size_t>(level);
        stack.resize(std::min(stack.size(), depth));
        while (stack.size() < depth) stack.emplace_back();
        std::string path;
        if (level > 0) path = stack.back().empty() ? item.caption : stack.back() + "/" + item.caption;
        Mark mark;
        const bool leaf = item.data && item.data->stream;
        if (leaf) {
            if (auto found = modules.find(path); found != modules.end()) {
                const ModuleChange& change = diff.modules[static_cast<size_t>(found->second)];
                mark.module = found->second;
                mark.kind = change.change == Change::Added        ? Kind::Added
                            : change.change == Change::Unreadable ? Kind::Unreadable
                                                                  : Kind::Changed;
            }
        } else if (level > 0) {
            if (auto found = records.find(path); found != records.end()) {
                mark.record = found->second;
                mark.kind = diff.records[static_cast<size_t>(found->second)].change == Change::Added
                                ? Kind::Added
                                : Kind::Changed;
            }
        }
        if (mark.record >= 0 || mark.module >= 0) {
            marks.emplace(&item, mark);
            marked.push_back(&item);
        }
        stack.push_back(std::move(path));
    });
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
        tint.setAlpha(40);
        return QBrush(tint);
    }
    case Qt::ToolTipRole: {
        const QString caption = FromCp1251(item.caption);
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
            if (r.renamed) note += QStringLiteral(" переименован (было «%1»)").arg(FromCp1251(r.nameA));
            if (r.propertiesChanged) note += QStringLiteral(" свойства изменены");
            return note;
        }
        return QStringLiteral("%1: внутри есть изменения").arg(caption);
    }
    default: return {};
    }
}

} // namespace kesta
