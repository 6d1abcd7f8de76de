#include "output/MetricsWriters.h"

#include "output/JsonString.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <tuple>

namespace kesta {

namespace {

std::string Utf8(std::string_view cp1251Text) { return cp1251::ToUtf8(cp1251Text); }

void JsonCp(std::string& out, std::string_view cp1251Text) { AppendJsonString(out, Utf8(cp1251Text)); }

// One field of a CSV row (RFC 4180 quoting).
void Csv(std::string& out, std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += utf8;
        return;
    }
    out += '"';
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void FiguresJson(std::string& s, const BlockFigures& f) {
    s += "\"lines\":" + std::to_string(f.lines) + ",\"depth\":" + std::to_string(f.depth) +
         ",\"conditions\":" + std::to_string(f.conditions) + ",\"branches\":" + std::to_string(f.branches) +
         ",\"loops\":" + std::to_string(f.loops) + ",\"cyclomatic\":" + std::to_string(f.cyclomatic) +
         ",\"cognitive\":" + std::to_string(f.cognitive);
}

std::string FiguresText(const BlockFigures& f) {
    return "строк " + std::to_string(f.lines) + ", вложенность " + std::to_string(f.depth) + ", условий " +
           std::to_string(f.conditions) + ", ветвлений " + std::to_string(f.branches) + ", циклов " +
           std::to_string(f.loops) + ", цикломатическая сложность " + std::to_string(f.cyclomatic) +
           ", когнитивная " + std::to_string(f.cognitive);
}

std::string Pad(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

} // namespace

std::string MeasuredTitle(const MeasuredModule& m) {
    std::string title = Utf8(m.path);
    if (!m.address.empty()) title += " [" + m.address + "]";
    return title;
}

void WriteMetricsText(OutputBuffer& out, const std::vector<MeasuredModule>& modules,
                      const MetricsSummary& sum) {
    const BlockFigures& total = sum.total;
    const size_t procedures = sum.procedures;
    const std::vector<WorstProcedure>& worst = sum.worst;
    std::string& s = out.Text();
    size_t measured = 0;
    for (const MeasuredModule& m : modules) {
        s += MeasuredTitle(m) + "\n";
        if (!m.error.empty()) {
            s += "  не прочитан: " + m.error + "\n\n";
            continue;
        }
        ++measured;
        if (!m.metrics.procedures.empty()) {
            s += "   Строка   Строк  Вложенность  Условий  Ветвлений  Циклов  Сложность  Когнитивная  "
                 "Процедура\n";
            for (const ProcedureMetrics& p : m.metrics.procedures) {
                const BlockFigures& f = p.figures;
                s += Pad(std::to_string(p.line), 9) + Pad(std::to_string(f.lines), 8) +
                     Pad(std::to_string(f.depth), 13) + Pad(std::to_string(f.conditions), 9) +
                     Pad(std::to_string(f.branches), 11) + Pad(std::to_string(f.loops), 8) +
                     Pad(std::to_string(f.cyclomatic), 11) + Pad(std::to_string(f.cognitive), 13) + "  " +
                     Utf8(p.name) + "\n";
            }
        }
        s += "  Итого: процедур " + std::to_string(m.metrics.procedures.size()) + ", " +
             FiguresText(m.metrics.total) + "\n";
        if (!m.metrics.complete) s += "  (модуль размечен не до конца: схема слишком велика)\n";
        s += "\n";
        out.MaybeFlush();
    }
    if (modules.size() > 1) {
        s += "Всего: модулей " + std::to_string(measured) + ", процедур " + std::to_string(procedures) +
             ", " + FiguresText(total) + "\n";
    }
    if (!worst.empty()) {
        s += "Самые сложные процедуры:\n";
        for (const WorstProcedure& w : worst) {
            const MeasuredModule& m = modules[w.module];
            const ProcedureMetrics& p = m.metrics.procedures[w.procedure];
            s += Pad(std::to_string(p.figures.cyclomatic), 5) + "  " + Utf8(p.name) + " — " +
                 MeasuredTitle(m) + ", строка " + std::to_string(p.line) + " (когнитивная " +
                 std::to_string(p.figures.cognitive) + ", вложенность " + std::to_string(p.figures.depth) +
                 ", строк " + std::to_string(p.figures.lines) + ")\n";
        }
    }
}

void WriteMetricsCsv(OutputBuffer& out, const std::vector<MeasuredModule>& modules) {
    std::string& s = out.Text();
    s += "module,address,procedure,line,lines,depth,conditions,branches,loops,cyclomatic,cognitive\n";
    for (const MeasuredModule& m : modules) {
        for (const ProcedureMetrics& p : m.metrics.procedures) {
            Csv(s, Utf8(m.path));
            s += ',';
            Csv(s, m.address);
            s += ',';
            Csv(s, Utf8(p.name));
            const BlockFigures& f = p.figures;
            for (int v :
                 {p.line, f.lines, f.depth, f.conditions, f.branches, f.loops, f.cyclomatic, f.cognitive})
                s += "," + std::to_string(v);
            s += '\n';
        }
        out.MaybeFlush();
    }
}

void WriteMetricsJson(OutputBuffer& out, const std::vector<MeasuredModule>& modules,
                      const MetricsSummary& sum) {
    const BlockFigures& total = sum.total;
    const size_t procedures = sum.procedures;
    const std::vector<WorstProcedure>& worst = sum.worst;
    std::string& s = out.Text();
    s += "{\"modules\":[";
    for (size_t i = 0; i < modules.size(); ++i) {
        const MeasuredModule& m = modules[i];
        if (i) s += ',';
        s += "{\"address\":";
        AppendJsonString(s, m.address);
        s += ",\"path\":";
        JsonCp(s, m.path);
        if (!m.error.empty()) {
            s += ",\"error\":";
            AppendJsonString(s, m.error);
            s += '}';
            continue;
        }
        s += ",\"complete\":";
        s += m.metrics.complete ? "true" : "false";
        s += ",\"total\":{";
        FiguresJson(s, m.metrics.total);
        s += "},\"body\":{";
        FiguresJson(s, m.metrics.body);
        s += "},\"procedures\":[";
        for (size_t k = 0; k < m.metrics.procedures.size(); ++k) {
            const ProcedureMetrics& p = m.metrics.procedures[k];
            if (k) s += ',';
            s += "{\"name\":";
            JsonCp(s, p.name);
            s += ",\"line\":" + std::to_string(p.line) + ",\"endLine\":" + std::to_string(p.endLine) +
                 ",\"function\":" + (p.function ? "true" : "false") + ',';
            FiguresJson(s, p.figures);
            s += '}';
        }
        s += "]}";
        out.MaybeFlush();
    }
    s += "],\"total\":{\"procedures\":" + std::to_string(procedures) + ',';
    FiguresJson(s, total);
    s += "},\"worst\":[";
    for (size_t i = 0; i < worst.size(); ++i) {
        const MeasuredModule& m = modules[worst[i].module];
        const ProcedureMetrics& p = m.metrics.procedures[worst[i].procedure];
        if (i) s += ',';
        s += "{\"address\":";
        AppendJsonString(s, m.address);
        s += ",\"path\":";
        JsonCp(s, m.path);
        s += ",\"name\":";
        JsonCp(s, p.name);
        s += ",\"line\":" + std::to_string(p.line) + ',';
        FiguresJson(s, p.figures);
        s += '}';
    }
    s += "]}\n";
}

MetricsSummary SummarizeMetrics(const std::vector<MeasuredModule>& modules) {
    MetricsSummary sum;
    sum.total.cyclomatic = 0;
    std::vector<WorstProcedure>& worst = sum.worst;
    for (size_t i = 0; i < modules.size(); ++i) {
        const MeasuredModule& m = modules[i];
        if (!m.error.empty()) {
            sum.unread = true;
            continue;
        }
        AddFigures(sum.total, m.metrics.total);
        sum.procedures += m.metrics.procedures.size();
        for (size_t k = 0; k < m.metrics.procedures.size(); ++k) worst.push_back({i, k});
    }
    auto worse = [&](const WorstProcedure& x, const WorstProcedure& y) {
        const BlockFigures& fx = modules[x.module].metrics.procedures[x.procedure].figures;
        const BlockFigures& fy = modules[y.module].metrics.procedures[y.procedure].figures;
        if (MoreComplex(fx, fy)) return true;
        if (MoreComplex(fy, fx)) return false;
        return std::tie(x.module, x.procedure) < std::tie(y.module, y.procedure);
    };
    const size_t keep = std::min(MetricsSummary::kWorst, worst.size());
    std::partial_sort(worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(keep), worst.end(), worse);
    worst.resize(keep);
    return sum;
}

} // namespace kesta
