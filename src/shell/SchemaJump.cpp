#include "shell/SchemaJump.h"

#include "config/MDObTree.h"
#include "config/ModuleAddress.h"
#include "shell/CaptionTreeModel.h"
#include "shell/TForm1.h"

#include <QTabWidget>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace kesta {
namespace {

// The tree row of the module leaf at `address`; invalid when there is none.
QModelIndex RowOfModule(const TForm1& form, const ModuleAddress& address) {
    auto* model =
        static_cast<CaptionTreeModel*>(form.findChild<QTreeView*>(QStringLiteral("TreeView2"))->model());
    if (!model->Tree()) return {};
    const CaptionTree::Item* found = nullptr;
    model->Tree()->ForEach([&](const CaptionTree::Item& item, int) {
        if (found || !item.data || !item.data->stream) return;
        const auto leaf = ModuleAddress::OfLeaf(*form.Configuration(), *item.data);
        if (leaf && leaf->kind == address.kind && leaf->number == address.number) found = &item;
    });
    if (!found) return {};
    std::vector<int> rows;
    for (const CaptionTree::Item* item = found; item; item = item->parent) rows.push_back(item->row);
    QModelIndex index;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) index = model->index(*row, 0, index);
    return index;
}

// The start of the source text `line` shows within the schema line.
int TextColumn(const std::string& schemaLine, const std::string& sourceLine, int column0) {
    const size_t first = sourceLine.find_first_not_of(" \t");
    if (first == std::string::npos) return 0;
    const std::string body = sourceLine.substr(first, std::min<size_t>(sourceLine.size() - first, 40));
    const size_t at = schemaLine.find(body);
    if (at == std::string::npos) return -1;
    return static_cast<int>(at) + std::max(0, column0 - static_cast<int>(first));
}

} // namespace

void OpenModuleSchemaAt(TForm1& form, const std::string& address, int line0, int column0, int length) {
    const auto parsed = ModuleAddress::Parse(address);
    if (!form.configuration || !parsed) return;
    const bool global = parsed->kind == ModuleAddress::Kind::Global;
    if (global) {
        if (!form.GlobalPane().Current()) form.AnalyseGlobalModule();
    } else {
        const QModelIndex row = RowOfModule(form, *parsed);
        if (!row.isValid()) return;
        form.TreeView2->setCurrentIndex(row);
        form.TreeView2->scrollTo(row);
        form.TreeView2Click();
        form.AnalyseSelectedModule();
    }
    TextView* schema = global ? form.RichEdit1 : form.RichEdit5;
    const std::vector<int>& lineMap = global ? form.GlobalPane().LineMap() : form.SelectedPane().LineMap();
    // lineMap[n] is the source line (from 1) of the schema's line n - 1.
    int schemaLine = -1;
    for (size_t n = 1; n < lineMap.size(); ++n)
        if (lineMap[n] >= line0 + 1) {
            schemaLine = static_cast<int>(n) - 1;
            break;
        }
    if (schemaLine < 0 || schemaLine >= schema->LineCount()) return;
    const int start = schema->LineIndex(schemaLine);
    const std::string shown = schema->Line(schemaLine);
    // The module's text as the click above left it.
    const TextView* text = global ? form.RichEdit2.get() : form.RichEdit4.get();
    int column = length > 0 ? TextColumn(shown, text->Line(line0), column0) : -1;
    if (column < 0)
        form.GoToPosition(schema, start, static_cast<int>(shown.size()));
    else
        form.GoToPosition(schema, start + column, length);
}

} // namespace kesta
