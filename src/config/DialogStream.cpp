#include "config/DialogStream.h"

#include "platform/Cp1251.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace kesta {

namespace {

// Where the brace text starts: after a length prefix that declares the rest
// of the stream (one byte below 0xFF; 0xFF and two bytes; three 0xFF and four
// bytes), else at the first '{'. A prefix taken whole keeps a '{' among its
// bytes from being read as the list's start.
size_t BraceTextStart(std::string_view bytes) {
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto little = [&](size_t from, size_t count) {
        uint64_t v = 0;
        for (size_t i = 0; i < count; ++i) v |= uint64_t{byteAt(from + i)} << (8 * i);
        return v;
    };
    size_t prefix = 0;
    uint64_t declared = 0;
    if (bytes.size() >= 7 && byteAt(0) == 0xFF && byteAt(1) == 0xFF && byteAt(2) == 0xFF) {
        prefix = 7;
        declared = little(3, 4);
    } else if (bytes.size() >= 3 && byteAt(0) == 0xFF) {
        prefix = 3;
        declared = little(1, 2);
    } else if (!bytes.empty()) {
        prefix = 1;
        declared = byteAt(0);
    }
    size_t from = 0;
    if (prefix && declared == bytes.size() - prefix) from = prefix;
    const size_t brace = bytes.find('{', from);
    return brace == std::string_view::npos ? bytes.size() : brace;
}

bool IsName(std::string_view value) {
    if (value.empty()) return false;
    const auto first = static_cast<unsigned char>(value[0]);
    if (!cp1251::IsWordChar(first) || (first >= '0' && first <= '9')) return false;
    return std::all_of(value.begin(), value.end(),
                       [](char c) { return cp1251::IsWordChar(static_cast<unsigned char>(c)); });
}

bool IsLatinWord(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

std::string Undoubled(std::string_view quoted) {
    std::string out;
    out.reserve(quoted.size());
    for (size_t i = 0; i < quoted.size(); ++i) {
        out.push_back(quoted[i]);
        if (quoted[i] == '"' && i + 1 < quoted.size() && quoted[i + 1] == '"') ++i;
    }
    return out;
}

// A list whose first value is a Latin word: maybe a control.
struct Candidate {
    std::string_view type, caption, formula, identifier; // quoted values as they stand
    uint32_t record = 0;
    int32_t parent = -1; // the nearest candidate around it
    uint32_t values = 0;
};

struct OpenList {
    int32_t candidate = -1; // this list's, if it is one
    int32_t around = -1;    // the nearest candidate around this list, itself included
    uint32_t values = 0;
    uint32_t brace = 0; // the list's '{'
};

// Where a value goes in its list's candidate.
void Take(Candidate& c, uint32_t index, bool quoted, std::string_view value) {
    if (!quoted) return;
    if (index == 2)
        c.caption = value;
    else if (index == 4)
        c.formula = value;
    else if (index > 4 && c.identifier.empty() && IsName(value))
        c.identifier = value;
}

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

} // namespace

Dialog ReadDialog(std::string_view bytes) {
    Dialog dialog;
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        bytes = bytes.substr(0, std::numeric_limits<uint32_t>::max());
    const size_t start = BraceTextStart(bytes);
    dialog.textStart = static_cast<uint32_t>(start);
    if (start == bytes.size()) {
        dialog.problem = "в потоке диалога нет списка в фигурных скобках";
        return dialog;
    }
    const std::string_view text = bytes.substr(start);

    std::vector<Candidate> candidates;
    std::vector<OpenList> open;
    bool closed = false;
    for (size_t i = 0; i < text.size() && !closed && dialog.problem.empty();) {
        const char c = text[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == '{') {
            if (open.size() >= Dialog::kMaxDepth) {
                dialog.problem = "вложенность списков диалога больше " + std::to_string(Dialog::kMaxDepth) +
                                 ", дальше не прочитано";
                break;
            }
            if (!open.empty()) ++open.back().values;
            OpenList list;
            list.around = open.empty() ? -1 : open.back().around;
            list.brace = static_cast<uint32_t>(i);
            open.push_back(list);
            ++i;
            continue;
        }
        if (c == '}') {
            if (open.back().candidate >= 0)
                candidates[static_cast<size_t>(open.back().candidate)].values = open.back().values;
            open.pop_back();
            closed = open.empty();
            ++i;
            continue;
        }
        // A value: quoted (doubled quotes inside) or bare up to a separator.
        std::string_view value;
        const bool quoted = c == '"';
        if (quoted) {
            size_t j = i + 1;
            for (;;) {
                const size_t quote = text.find('"', j);
                if (quote == std::string_view::npos) {
                    j = text.size();
                    break;
                }
                if (quote + 1 < text.size() && text[quote + 1] == '"') {
                    j = quote + 2;
                    continue;
                }
                j = quote;
                break;
            }
            if (j == text.size()) {
                dialog.problem = "в потоке диалога не закрыта кавычка, дальше не прочитано";
                break;
            }
            value = text.substr(i + 1, j - i - 1);
            i = j + 1;
        } else {
            size_t j = i;
            while (j < text.size() && !IsBlank(text[j]) && text[j] != '{' && text[j] != '}' && text[j] != '"')
                ++j;
            value = text.substr(i, j - i);
            i = j;
        }
        OpenList& list = open.back();
        const uint32_t index = ++list.values;
        if (index == 1 && quoted && IsLatinWord(value)) {
            if (candidates.size() >= Dialog::kMaxRecords) {
                dialog.problem = "записей в диалоге больше " + std::to_string(Dialog::kMaxRecords) +
                                 ", остальные не прочитаны";
                break;
            }
            Candidate& candidate = candidates.emplace_back();
            candidate.type = value;
            candidate.record = list.brace;
            candidate.parent = list.around;
            list.candidate = list.around = static_cast<int32_t>(candidates.size() - 1);
        } else if (list.candidate >= 0) {
            Take(candidates[static_cast<size_t>(list.candidate)], index, quoted, value);
        }
    }
    // A list cut off keeps what it read.
    for (const OpenList& list : open)
        if (list.candidate >= 0) candidates[static_cast<size_t>(list.candidate)].values = list.values;
    if (!open.empty() && dialog.problem.empty())
        dialog.problem = "список диалога оборван: не закрыто фигурных скобок: " + std::to_string(open.size());

    // The first record holds the form's own properties; the records inside
    // another record are its columns.
    std::vector<int32_t> controlOf(candidates.size(), -1);
    bool formSeen = false;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const Candidate& c = candidates[k];
        if (c.values < 4) continue;
        if (!formSeen) {
            formSeen = true;
            continue;
        }
        DialogControl& control = dialog.controls.emplace_back();
        controlOf[k] = static_cast<int32_t>(dialog.controls.size() - 1);
        control.type.assign(c.type);
        control.caption = Undoubled(c.caption);
        control.identifier.assign(c.identifier);
        control.formula = Undoubled(c.formula);
        const size_t code = control.formula.find_first_not_of(" \t\r\n");
        control.action = code != std::string::npos && control.formula[code] == '#';
        control.record = c.record;
        for (int32_t p = c.parent; p >= 0 && control.parent < 0;
             p = candidates[static_cast<size_t>(p)].parent)
            control.parent = controlOf[static_cast<size_t>(p)];
    }
    return dialog;
}

size_t Dialog::MemoryBytes() const {
    size_t bytes = sizeof *this + problem.capacity() + controls.capacity() * sizeof(DialogControl);
    // Short strings live inside the control; only longer ones own a buffer.
    const size_t inside = std::string().capacity();
    for (const DialogControl& c : controls)
        for (const std::string* s : {&c.type, &c.caption, &c.identifier, &c.formula})
            if (s->capacity() > inside) bytes += s->capacity() + 1;
    return bytes;
}

std::string UnpackDialog(std::string_view stored) {
    if (stored.empty() || stored.size() > std::numeric_limits<uInt>::max()) return std::string(stored);
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return std::string(stored);
    std::string out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
    zs.avail_in = static_cast<uInt>(stored.size());
    int rc = Z_OK;
    size_t produced = 0;
    while (rc == Z_OK) {
        if (produced == out.size()) {
            if (out.size() >= kMaxDialogSize) break;
            out.resize(std::min<size_t>(std::max<size_t>(out.size() * 2, stored.size() * 8), kMaxDialogSize));
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(out.size() - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - zs.avail_out;
    }
    inflateEnd(&zs);
    // Plain text can look like the start of deflate data and even end as one:
    // what did not inflate whole, or gave no list where the bytes held one,
    // stands as stored.
    if (rc != Z_STREAM_END) return std::string(stored);
    out.resize(produced);
    if (out.find('{') == std::string::npos && stored.find('{') != std::string_view::npos)
        return std::string(stored);
    return out;
}

} // namespace kesta
