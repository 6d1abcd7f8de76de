#include "index/IndexedModule.h"

#include "index/CodeModel.h"

#include "markup/LineRule.h"
#include "config/mdextract.h"
#include "platform/Cp1251.h"

#include <algorithm>

namespace kesta {

void IndexedModule::Scan() {
    lineStarts = LineStarts(text);
    lineStarts.shrink_to_fit();
    ReadProcedures();
}

void IndexedModule::ReadProcedures() {
    procedures.clear();
    if (kind == ModuleKind::Description) return;
    procedures = kesta::ReadProcedures(text, LineCount());
    procedures.shrink_to_fit();
}

uint32_t IndexedModule::LineOf(uint32_t offset) const {
    const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    return static_cast<uint32_t>(std::max<ptrdiff_t>(1, it - lineStarts.begin()));
}

std::string_view IndexedModule::Line(uint32_t line) const { return LineText(text, lineStarts, line); }

int IndexedModule::ProcedureAt(uint32_t line) const {
    const auto it = std::upper_bound(procedures.begin(), procedures.end(), line,
                                     [](uint32_t l, const ProcedureInfo& p) { return l < p.line; });
    if (it == procedures.begin()) return -1;
    const ProcedureInfo& p = *(it - 1);
    return line <= p.endLine ? static_cast<int>(it - 1 - procedures.begin()) : -1;
}

std::string IndexedModule::Title() const {
    if (caption.empty()) return object;
    return object + cp1251::FromUtf8(" — ") + caption;
}

size_t IndexedModule::MemoryBytes() const {
    size_t bytes = sizeof *this + text.capacity() + address.capacity() + object.capacity() +
                   caption.capacity() + lineStarts.capacity() * sizeof(uint32_t) +
                   procedures.capacity() * sizeof(ProcedureInfo);
    for (const ProcedureInfo& p : procedures)
        if (p.name.capacity() > 15) bytes += p.name.capacity();
    if (dialog) bytes += dialog->MemoryBytes();
    if (model) bytes += model->MemoryBytes();
    return bytes;
}

std::string DescribeProblem(const IndexedModule& module) {
    Damage d;
    d.kind = module.damage;
    d.size = module.streamSize;
    d.bytesRead = module.bytesRead;
    d.textBytes = module.textBytes;
    d.limit = mdextract::kMaxInflatedSize;
    switch (module.problem) {
    case ModuleProblem::None: return {};
    case ModuleProblem::NoStream:
        d.kind = DamageKind::ElementUnopened;
        d.detail = "хранилище на месте потока модуля";
        break;
    case ModuleProblem::OutOfMemory: return "недостаточно памяти для текста модуля";
    case ModuleProblem::ReadFailed:
    case ModuleProblem::ShortRead:
        if (d.kind == DamageKind::None) d.kind = DamageKind::UnreadableStream;
        break;
    case ModuleProblem::NotInflated:
        if (d.kind == DamageKind::None) d.kind = DamageKind::BadCompressedData;
        break;
    case ModuleProblem::TextCut: break;
    }
    return DamageReason(d);
}

} // namespace kesta
