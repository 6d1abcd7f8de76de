#include "analysis/Checks.h"

#include "index/CodeModel.h"
#include "index/ConfigIndex.h"
#include "language/Builtins.h"
#include "markup/LineRule.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kesta {

using language::FoldName;
using language::kNoNode;
using language::NameKind;
using language::NameRole;
using language::NameUse;
using language::Node;
using language::NodeKind;
using language::SyntaxTree;
using language::TokenKind;

namespace {

constexpr CheckSeverity E = CheckSeverity::Error;
constexpr CheckSeverity W = CheckSeverity::Warning;

constexpr CheckRule kRules[] = {
    {"K001", true, E, "Синтаксическая ошибка", "K001"},
    {"K002", true, E, "Вызов процедуры до ее определения без объявления Далее", "K002"},
    {"K003", true, E, "Объявление Далее без определения", "K003"},
    {"K004", false, E, "Вызов неопределенной процедуры или функции", "K004"},
    {"K005", true, E, "Неверное число параметров в вызове", "K005"},
    {"K006", true, E, "Неизвестный объект метаданных", "K006"},
    {"K007", true, E, "Формула диалога вызывает процедуру, которой нет в модуле формы", "K007"},
    {"K008", true, W, "Недостижимый код", "K008"},
    {"K009", true, E, "Переход к несуществующей метке", "K009"},
    {"K010", true, W, "Значение локальной переменной не читается", "K010"},
    {"K011", true, W, "Параметр Знач не читается", "K011"},
    {"K012", true, E, "Две процедуры с одним именем", "K012"},
    {"K013", true, E, "Возврат со значением в процедуре", "K013"},
    {"K014", true, W, "Функция может завершиться без возврата значения", "K014"},
    {"K015", true, W, "Пустой блок Исключение", "K015"},
    {"K016", true, W, "Процедура или функция нигде не вызывается", "K016"},
};
constexpr size_t kRuleCount = std::size(kRules);

enum Code : size_t {
    K001,
    K002,
    K003,
    K004,
    K005,
    K006,
    K007,
    K008,
    K009,
    K010,
    K011,
    K012,
    K013,
    K014,
    K015,
    K016
};

// The procedures the platform itself calls, by the kind of module (UTF-8).
// A name here is never reported unused in a module of that kind.
constexpr const char* kGlobalEvents[] = {
    "ПриНачалеРаботыСистемы",
    "ПриЗавершенииРаботыСистемы",
    "ОбработкаВнешнегоСобытия",
    "ПриЗаписиКонстанты",
};
constexpr const char* kFormEvents[] = {
    "ПриОткрытии",
    "ПриЗакрытии",
    "ПриПовторномОткрытии",
    "ОбработкаПодбора",
    "ОбработкаЯчейкиТаблицы",
    "ПриВыбореСтроки",
    "ПриНачалеВыбораЗначения",
    "ОбработкаВыбораЗначения",
    "ПриВыбореЭлемента",
    "ПриВводеНового",
    "ПриВводеНаОсновании",
    "ПриЗаписи",
    "ПриЗаписиПереписывать",
    "ПриУдалении",
    "ПриУстановкеОтбора",
    "ПриВводеСтроки",
    "ПриУдаленииСтроки",
    "ПриИзмененииСтроки",
    "ПриСменеСтроки",
    "ПриСменеРодителя",
    "ПриСменеВладельца",
    "ПриВыбореРодителя",
    "ПриВыбореВладельца",
    "ПриВыбореПериода",
    "ПриНачалеРедактированияСтроки",
    "ПриОкончанииРедактированияСтроки",
    "ПриПереносеЭлементаВДругуюГруппу",
    "ПриОтметкеНаУдаление",
    "ПриСменеРасчетногоПериода",
    "ОбработкаПроведения",
    "ОбработкаУдаленияПроведения",
};
// Methods of a form's or an object's context that code calls bare: a
// document's, a catalogue's, a journal's and the form's own. The built-ins
// table holds the global context only.
constexpr const char* kContextMethods[] = {
    "Выбрать",
    "ВыбратьСтроки",
    "ПолучитьСтроку",
    "ПолучитьСтрокуПоНомеру",
    "НоваяСтрока",
    "УдалитьСтроку",
    "УдалитьСтроки",
    "КоличествоСтрок",
    "ВыгрузитьТабличнуюЧасть",
    "ЗагрузитьТабличнуюЧасть",
    "Итог",
    "Записать",
    "Провести",
    "Новый",
    "НоваяГруппа",
    "Удалить",
    "ТекущийЭлемент",
    "ТекущийДокумент",
    "ВыбратьДокументы",
    "ВыбратьЭлементы",
    "ПолучитьЭлемент",
    "ПолучитьДокумент",
    "НайтиПоКоду",
    "НайтиПоНаименованию",
    "НайтиЭлемент",
    "ИспользоватьРодителя",
    "ИспользоватьВладельца",
    "ИспользоватьДату",
    "Закрыть",
    "Обновить",
    "Заголовок",
    "Активизировать",
    "Выбран",
    "Уровень",
    "ЭтоГруппа",
    "ПолныйКод",
    "ПолноеНаименование",
    "УстановитьНовыйНомер",
    "УстановитьАтрибут",
    "ПолучитьАтрибут",
    "ВидДокумента",
    "Вид",
    "ПривязыватьСтроку",
    "ПометкаУдаления",
    "Проведен",
    "СделатьНепроведенным",
    "ОткрытьПодбор",
    "ПолучитьВремя",
    "УстановитьВремя",
    "ПорядокКодов",
    "ПорядокНаименований",
    "ВключатьПодчиненные",
    "ПринадлежитГруппе",
    "Блокировка",
    "ВыбратьПодчиненныеДокументы",
    "ТолькоПросмотр",
    "Параметр",
    "ЭтоНовый",
    "УстановитьИнтервал",
    "УстановитьОтбор",
    "НачалоИнтервала",
    "КонецИнтервала",
};

constexpr const char* kObjectEvents[] = {
    "ОбработкаПроведения", "ОбработкаУдаленияПроведения", "Расчет", "ПриЗаписи", "ПриВводеНаОсновании",
};

// Calls that evaluate text in the calling procedure's context: a table's
// cells (ВывестиСекцию, ПолучитьСекцию), a template or an expression. Where
// one stands, any local may be read by a text the module does not hold.
constexpr const char* kEvaluating[] = {"ВывестиСекцию", "ПолучитьСекцию", "Присоединить"};
constexpr size_t kShortestEvaluating = 12, kLongestEvaluating = 14; // their bytes in code page 1251

std::unordered_set<std::string> FoldedSet(std::span<const char* const> utf8Names) {
    std::unordered_set<std::string> set;
    for (const char* n : utf8Names) set.insert(FoldName(cp1251::FromUtf8(n)));
    return set;
}

const std::unordered_set<std::string>& EventsOf(ModuleKind kind) {
    static const auto global = FoldedSet(kGlobalEvents);
    static const auto form = FoldedSet(kFormEvents);
    static const auto object = FoldedSet(kObjectEvents);
    static const auto any = [] {
        std::unordered_set<std::string> all = global;
        all.insert(form.begin(), form.end());
        all.insert(object.begin(), object.end());
        return all;
    }();
    static const std::unordered_set<std::string> none;
    switch (kind) {
    case ModuleKind::Global: return global;
    case ModuleKind::Form:
    case ModuleKind::GroupForm: return form;
    case ModuleKind::Report: return any; // also a module text read alone, whose kind is unknown
    case ModuleKind::Object: return object;
    case ModuleKind::Description: return none;
    }
    return none;
}

std::string Quoted(std::string_view cp1251Name) { return "«" + cp1251::ToUtf8(cp1251Name) + "»"; }

// "1 параметром", "2 параметрами".
std::string Arguments(uint32_t n) {
    return std::to_string(n) + (n % 10 == 1 && n % 100 != 11 ? " параметром" : " параметрами");
}

std::string Range(size_t min, size_t max) {
    if (min == max) return std::to_string(min);
    return "от " + std::to_string(min) + " до " + std::to_string(max);
}

// The words (letters, digits, '_') of a string literal's text, folded.
void AddWordsOf(std::string_view text, std::unordered_set<std::string>& words) {
    thread_local std::string folded;
    size_t i = 0;
    while (i < text.size()) {
        if (!cp1251::IsWordChar(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const size_t from = i;
        while (i < text.size() && cp1251::IsWordChar(static_cast<unsigned char>(text[i]))) ++i;
        language::FoldNameInto(folded, text.substr(from, i - from));
        if (!words.count(folded)) words.insert(folded);
    }
}

// "// kesta: не проверять K010, K011" silences those codes; without codes, every one.
struct Silence {
    std::vector<char> codes; // by rule; empty: every rule
};

bool ParseSilence(std::string_view comment, Silence& silence) {
    static const std::string marker = FoldName(cp1251::FromUtf8("kesta: не проверять"));
    const std::string folded = FoldName(comment);
    const size_t at = folded.find(marker);
    if (at == std::string::npos) return false;
    std::string_view rest = std::string_view(comment).substr(at + marker.size());
    size_t i = 0;
    while (i < rest.size()) {
        const auto c = static_cast<unsigned char>(rest[i]);
        if (c == ' ' || c == ',' || c == '\t' || c == ';') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < rest.size() && cp1251::IsWordChar(static_cast<unsigned char>(rest[end]))) ++end;
        if (end == i) break;
        std::string word(rest.substr(i, end - i));
        for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // a Cyrillic К typed for the Latin K
        if (word.size() > 1 && static_cast<unsigned char>(word[0]) == 0xCA) word = "K" + word.substr(1);
        const CheckRule* rule = FindCheckRule(word);
        if (!rule) break;
        if (silence.codes.empty()) silence.codes.assign(kRuleCount, 0);
        silence.codes[static_cast<size_t>(rule - kRules)] = 1;
        i = end;
    }
    return true;
}

// What one module's pass gives besides its findings.
struct ModuleOutcome {
    std::vector<Finding> findings;
    std::unordered_set<std::string> stringWords; // words of its string literals, folded
    // The global module's exported procedures that no call of its own
    // reaches: (procedure, its finding in `findings`).
    std::vector<std::pair<uint32_t, size_t>> uncalledGlobalExports;
    std::vector<uint32_t> globalCalls; // the global module's procedures its code and formulas call
};

class ModuleChecker {
public:
    ModuleChecker(const ConfigIndex& index, size_t m, const CheckSelection& selection, ModuleOutcome& out)
        : index_(index), m_(m), module_(index.Modules()[m]), model_(*module_.model), out_(out),
          tree_(SyntaxTree::Parse(module_.text)), nodes_(tree_.Nodes()), tokens_(tree_.Tokens()) {
        for (size_t r = 0; r < kRuleCount; ++r) on_[r] = selection.On(kRules[r].code);
    }

    void Run() {
        const auto& procs = model_.symbols.procedures;
        for (uint32_t p = 0; p < procs.size(); ++p) procedureByName_.emplace(procs[p].nameOffset, p);
        evaluating_.assign(procs.size(), 0);
        ScanTokens();
        if (on_[K001])
            for (const language::SyntaxProblem& p : tree_.Problems())
                Report(K001, p.offset, tree_.Describe(p));
        WalkTree();
        CheckUses();
        CheckDefinitions();
        Unsilenced();
    }

private:
    // Comments that silence, string words, evaluating calls: one pass over the tokens.
    void ScanTokens() {
        static const std::unordered_set<std::string> evaluating = FoldedSet(kEvaluating);
        const auto& procs = model_.symbols.procedures;
        size_t p = 0;
        std::string folded;
        for (uint32_t i = 0; i < tokens_.size(); ++i) {
            const TokenKind kind = tokens_.KindAt(i);
            if (kind == TokenKind::Comment) {
                Silence s;
                const std::string_view comment = tree_.TokenText(i);
                if (comment.find(':') != std::string_view::npos && ParseSilence(comment, s))
                    silences_.emplace(module_.LineOf(tokens_.Offset(i)), std::move(s));
            } else if (kind == TokenKind::String) {
                AddWordsOf(tree_.TokenText(i), out_.stringWords);
            } else if (kind == TokenKind::Identifier) {
                const std::string_view word = tree_.TokenText(i);
                if (word.size() < kShortestEvaluating || word.size() > kLongestEvaluating) continue;
                language::FoldNameInto(folded, word);
                if (!evaluating.count(folded)) continue;
                moduleEvaluates_ = true;
                const uint32_t offset = tokens_.Offset(i);
                while (p < procs.size() && procs[p].end <= offset) ++p;
                if (p < procs.size() && procs[p].begin <= offset) evaluating_[p] = 1;
            }
        }
    }

    uint32_t FirstSignificant(uint32_t node) const {
        const Node n = nodes_[node];
        for (uint32_t t = n.first; t < n.end; ++t)
            if (!language::IsTrivia(tokens_.KindAt(t))) return tokens_.Offset(t);
        return tree_.OffsetOf(n.first);
    }

    // Whether a comment line stands between token `first` and the next
    // significant one after it (a comment on the line of `first` is not one).
    bool CommentFollows(uint32_t first) const {
        bool newLine = false;
        for (uint32_t t = first + 1; t < tokens_.size() && language::IsTrivia(tokens_.KindAt(t)); ++t) {
            newLine |= tokens_.KindAt(t) == TokenKind::LineBreak;
            if (newLine && tokens_.KindAt(t) == TokenKind::Comment) return true;
        }
        return false;
    }

    // The label token of a Label or Goto node ("~Метка"); empty when none.
    std::string LabelOf(uint32_t node) const {
        const Node n = nodes_[node];
        for (uint32_t t = n.first; t < n.end; ++t)
            if (tokens_.KindAt(t) == TokenKind::Label) return std::string(tree_.TokenText(t));
        return {};
    }

    static bool Leaves(NodeKind k) {
        return k == NodeKind::Return || k == NodeKind::Break || k == NodeKind::Continue ||
               k == NodeKind::Goto;
    }

    bool IsRaise(uint32_t statement) const {
        static const std::string raise = FoldName(cp1251::FromUtf8("ВызватьИсключение"));
        const Node n = nodes_[statement];
        for (uint32_t t = n.first; t < n.end; ++t)
            if (!language::IsTrivia(tokens_.KindAt(t))) return FoldName(tree_.TokenText(t)) == raise;
        return false;
    }

    // Whether every path through `statement` leaves the function with a
    // value (or leaves it by an exception or a jump, which is not followed).
    bool Returns(uint32_t statement, int depth) const {
        const Node n = nodes_[statement];
        switch (n.kind) {
        case NodeKind::Return: return n.firstChild != kNoNode;
        case NodeKind::Goto: return true;
        case NodeKind::If: {
            bool hasElse = false;
            for (uint32_t c = n.firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
                const NodeKind k = nodes_[c].kind;
                if (k == NodeKind::Statements && !ListReturns(c, depth + 1)) return false;
                if (k == NodeKind::ElsIf || k == NodeKind::Else) {
                    hasElse |= k == NodeKind::Else;
                    if (!ListReturns(LastChildOfKind(c, NodeKind::Statements), depth + 1)) return false;
                }
            }
            return hasElse;
        }
        case NodeKind::Try: {
            uint32_t body = kNoNode, except = kNoNode;
            for (uint32_t c = n.firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
                if (nodes_[c].kind == NodeKind::Statements) body = c;
                if (nodes_[c].kind == NodeKind::Except) except = LastChildOfKind(c, NodeKind::Statements);
            }
            return ListReturns(body, depth + 1) && ListReturns(except, depth + 1);
        }
        case NodeKind::CallStatement:
        case NodeKind::Call:
        case NodeKind::Name: return IsRaise(statement);
        case NodeKind::While:
            return n.firstChild != kNoNode && Constant(n.firstChild); // left by Возврат only
        case NodeKind::Error: return true;                            // told as a syntax error already
        default: return false;
        }
    }

    // Whether an expression names nothing (`1`, `1 = 1`): a loop on it never ends by itself.
    bool Constant(uint32_t expression) const {
        const Node n = nodes_[expression];
        for (uint32_t t = n.first; t < n.end; ++t) {
            const TokenKind k = tokens_.KindAt(t);
            if (k == TokenKind::Identifier || k == TokenKind::Keyword) return false;
        }
        return true;
    }

    uint32_t LastChildOfKind(uint32_t node, NodeKind kind) const {
        uint32_t found = kNoNode;
        for (uint32_t c = nodes_[node].firstChild; c != kNoNode; c = nodes_[c].nextSibling)
            if (nodes_[c].kind == kind) found = c;
        return found;
    }

    bool ListReturns(uint32_t list, int depth) const {
        if (list == kNoNode) return false;
        if (depth > SyntaxTree::kMaxDepth * 2) return true;
        bool returned = false;
        for (uint32_t c = nodes_[list].firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
            if (nodes_[c].kind == NodeKind::Label)
                returned = false;
            else if (!returned)
                returned = Returns(c, depth);
        }
        return returned;
    }

    struct Scope {
        int32_t procedure = -1; // -1: the main program
        std::unordered_map<std::string, uint32_t> labels;
        std::vector<std::pair<std::string, uint32_t>> jumps; // label, offset
    };

    void WalkTree() {
        const auto& procs = model_.symbols.procedures;
        std::vector<Scope> scopes(1);
        struct Item {
            uint32_t node;
            size_t scope;
        };
        std::vector<Item> pending{{tree_.Root(), 0}};
        while (!pending.empty()) {
            const Item item = pending.back();
            pending.pop_back();
            const Node n = nodes_[item.node];
            size_t scope = item.scope;
            switch (n.kind) {
            case NodeKind::Procedure: {
                const uint32_t name = n.firstChild;
                if (name == kNoNode || nodes_[name].kind != NodeKind::Name) break;
                const auto found = procedureByName_.find(FirstSignificant(name));
                if (found == procedureByName_.end()) break; // a Далее header
                scopes.push_back({static_cast<int32_t>(found->second), {}, {}});
                scope = scopes.size() - 1;
                const language::ProcedureSymbol& p = procs[found->second];
                if (p.function && on_[K014] && !p.broken &&
                    !ListReturns(LastChildOfKind(item.node, NodeKind::Statements), 0))
                    Report(K014, p.nameOffset,
                           "Функция " + Quoted(p.name) + " может завершиться, не вернув значения");
                break;
            }
            case NodeKind::Statements: CheckUnreachable(item.node); break;
            case NodeKind::For:
                if (n.firstChild != kNoNode) counters_.insert(FirstSignificant(n.firstChild));
                break;
            case NodeKind::Label:
                if (std::string label = LabelOf(item.node); !label.empty())
                    scopes[scope].labels.emplace(FoldName(label), FirstSignificant(item.node));
                break;
            case NodeKind::Goto:
                if (std::string label = LabelOf(item.node); !label.empty())
                    scopes[scope].jumps.emplace_back(std::move(label), FirstSignificant(item.node));
                break;
            case NodeKind::Return:
                if (n.firstChild != kNoNode && scopes[scope].procedure >= 0 && on_[K013]) {
                    const language::ProcedureSymbol& p = procs[static_cast<size_t>(scopes[scope].procedure)];
                    if (!p.function)
                        Report(K013, FirstSignificant(item.node),
                               "Процедура " + Quoted(p.name) +
                                   " возвращает значение: Возврат со значением допустим только в функции");
                }
                break;
            case NodeKind::Except:
                if (on_[K015] && LastChildOfKind(item.node, NodeKind::Statements) != kNoNode &&
                    nodes_[LastChildOfKind(item.node, NodeKind::Statements)].firstChild == kNoNode &&
                    !CommentFollows(n.first))
                    Report(K015, FirstSignificant(item.node),
                           "Пустой блок Исключение: ошибка пропадает, и никто о ней не узнает");
                break;
            default: break;
            }
            const size_t mark = pending.size();
            for (uint32_t c = n.firstChild; c != kNoNode; c = nodes_[c].nextSibling)
                pending.push_back({c, scope});
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
        }
        if (!on_[K009]) return;
        for (const Scope& sc : scopes)
            for (const auto& [label, offset] : sc.jumps)
                if (!sc.labels.count(FoldName(label)))
                    Report(
                        K009, offset,
                        "Перейти к метке " + Quoted(label) + ", которой нет в " +
                            std::string(sc.procedure < 0 ? "основной программе модуля" : "этой процедуре"));
    }

    void CheckUnreachable(uint32_t list) {
        if (!on_[K008]) return;
        NodeKind leaving = NodeKind::Error;
        bool left = false;
        for (uint32_t c = nodes_[list].firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
            const NodeKind k = nodes_[c].kind;
            if (k == NodeKind::Label) {
                left = false;
                continue;
            }
            if (left) {
                if (k != NodeKind::Error)
                    Report(K008, FirstSignificant(c),
                           "Код после " + std::string(LeavingWord(leaving)) + " никогда не выполняется");
                return;
            }
            if (Leaves(k)) {
                left = true;
                leaving = k;
            }
        }
    }

    static const char* LeavingWord(NodeKind k) {
        switch (k) {
        case NodeKind::Return: return "«Возврат»";
        case NodeKind::Break: return "«Прервать»";
        case NodeKind::Continue: return "«Продолжить»";
        default: return "«Перейти»";
        }
    }

    void CheckArguments(const NameUse& use, std::string_view name, const language::ProcedureSymbol& p) {
        const size_t max = p.parameters.size();
        size_t min = 0;
        for (size_t i = 0; i < max; ++i)
            if (!p.parameters[i].defaultValue) min = i + 1;
        if (use.member > max || use.member < min)
            Report(K005, use.offset,
                   std::string(p.function ? "Функция " : "Процедура ") + Quoted(name) + " вызвана с " +
                       Arguments(use.member) + ", а принимает " + Range(min, max));
    }

    void CheckUses() {
        const auto& procs = model_.symbols.procedures;
        called_.assign(procs.size(), 0);
        std::unordered_map<std::string, uint32_t> forwardAt; // the first Далее header of each name
        for (const language::ForwardSymbol& f : model_.symbols.forwards)
            forwardAt.emplace(FoldName(f.name), f.nameOffset);
        const language::ModuleSymbols* global = nullptr;
        if (index_.GlobalModule() >= 0)
            if (const ModuleModel* g =
                    index_.Modules()[static_cast<size_t>(index_.GlobalModule())].model.get())
                global = &g->symbols;
        std::vector<std::vector<char>> readLocals(procs.size()), readParams(procs.size());
        // a loop's counter that the body does not read counts the turns: it is no fault
        for (size_t p = 0; p < procs.size(); ++p) {
            readLocals[p].assign(procs[p].locals.size(), 0);
            readParams[p].assign(procs[p].parameters.size(), 0);
        }
        for (const NameUse& use : model_.uses) {
            const std::string_view name = std::string_view(module_.text).substr(use.offset, use.length);
            if (use.kind == NameKind::UnknownMetadata && on_[K006]) {
                Report(K006, use.offset, Quoted(name) + ": такого объекта в конфигурации нет");
                continue;
            }
            const bool counter = use.role == NameRole::Write && counters_.count(use.offset) != 0;
            if (use.role == NameRole::Read || use.role == NameRole::Call || counter) {
                if (use.procedure >= 0 && static_cast<size_t>(use.procedure) < procs.size()) {
                    const size_t p = static_cast<size_t>(use.procedure);
                    if (use.kind == NameKind::Local && use.target < readLocals[p].size())
                        readLocals[p][use.target] = 1;
                    if (use.kind == NameKind::Parameter && use.target < readParams[p].size())
                        readParams[p][use.target] = 1;
                }
            }
            if (use.role != NameRole::Call) continue;
            switch (use.kind) {
            case NameKind::Procedure: {
                if (use.target >= procs.size()) break;
                const language::ProcedureSymbol& p = procs[use.target];
                if (use.procedure != static_cast<int32_t>(use.target)) called_[use.target] = 1;
                if (on_[K002] && use.offset < p.begin) {
                    const auto f = forwardAt.find(FoldName(p.name));
                    if (f == forwardAt.end() || f->second > use.offset)
                        Report(K002, use.offset,
                               std::string(p.function ? "Функция " : "Процедура ") + Quoted(name) +
                                   " вызывается раньше своего определения (строка " + std::to_string(p.line) +
                                   "), а объявления Далее перед вызовом нет");
                }
                if (on_[K005]) CheckArguments(use, name, p);
                break;
            }
            case NameKind::GlobalProcedure:
                out_.globalCalls.push_back(use.target);
                if (on_[K005] && global && use.target < global->procedures.size())
                    CheckArguments(use, name, global->procedures[use.target]);
                break;
            case NameKind::Builtin: {
                if (!on_[K005]) break;
                const Builtin& b = AllBuiltins()[use.target];
                if ((b.kind == BuiltinKind::Function || b.kind == BuiltinKind::Procedure) &&
                    !AcceptsArgumentCount(b, use.member))
                    Report(K005, use.offset,
                           Quoted(name) + " вызвана с " + Arguments(use.member) + ", а принимает " +
                               (b.maxArguments == kAnyArgumentCount
                                    ? "не меньше " + std::to_string(b.minArguments)
                                    : Range(b.minArguments, b.maxArguments)));
                break;
            }
            case NameKind::Unresolved:
                if (on_[K004] && FoldName(name) != FoldName(cp1251::FromUtf8("ВызватьИсключение")) &&
                    (module_.kind == ModuleKind::Global || !ContextMethods().count(FoldName(name))))
                    Report(K004, use.offset,
                           Quoted(name) + " не определена: ни в модуле, ни среди экспортных процедур "
                                          "глобального модуля, ни среди встроенных функций ее нет");
                break;
            default: break;
            }
        }
        for (const FormulaUse& f : model_.formulas) {
            if (f.use.role != NameRole::Call) continue;
            if (f.use.kind == NameKind::Procedure && f.use.target < called_.size()) called_[f.use.target] = 1;
            if (f.use.kind == NameKind::GlobalProcedure) out_.globalCalls.push_back(f.use.target);
            if (f.use.kind == NameKind::Unresolved && on_[K007] && module_.dialog &&
                !IsContextMethod(f.use, f.control) && f.control < module_.dialog->controls.size()) {
                const DialogControl& control = module_.dialog->controls[f.control];
                const std::string_view name =
                    std::string_view(control.formula).substr(f.use.offset, f.use.length);
                const std::string& id = control.identifier.empty() ? control.caption : control.identifier;
                Report(K007, 0,
                       "Формула элемента диалога " + Quoted(id) + " вызывает " + Quoted(name) +
                           ", а в модуле формы такой процедуры нет");
            }
        }
        for (size_t p = 0; p < procs.size(); ++p) {
            if (evaluating_[p]) continue;
            const language::ProcedureSymbol& proc = procs[p];
            if (on_[K010])
                for (size_t l = 0; l < proc.locals.size(); ++l)
                    if (!readLocals[p][l] && !out_.stringWords.count(FoldName(proc.locals[l].name)))
                        Report(K010, proc.locals[l].offset,
                               "Значение переменной " + Quoted(proc.locals[l].name) + " нигде не читается");
            if (on_[K011])
                for (size_t a = 0; a < proc.parameters.size(); ++a)
                    if (proc.parameters[a].byValue && !readParams[p][a] &&
                        !out_.stringWords.count(FoldName(proc.parameters[a].name)))
                        Report(K011, proc.parameters[a].offset,
                               "Параметр " + Quoted(proc.parameters[a].name) +
                                   " передан по значению (Знач) и нигде не читается");
        }
    }

    static const std::unordered_set<std::string>& ContextMethods() {
        static const auto methods = FoldedSet(kContextMethods);
        return methods;
    }

    bool IsContextMethod(const NameUse& use, uint32_t control) const {
        const std::string& formula = module_.dialog->controls[control].formula;
        return ContextMethods().count(FoldName(std::string_view(formula).substr(use.offset, use.length))) !=
               0;
    }

    void CheckDefinitions() {
        const auto& procs = model_.symbols.procedures;
        if (on_[K003])
            for (const language::ForwardSymbol& f : model_.symbols.forwards)
                if (!f.defined)
                    Report(K003, f.nameOffset,
                           "Для объявления Далее " + Quoted(f.name) + " в модуле нет определения");
        std::unordered_map<std::string, size_t> seen;
        for (size_t p = 0; p < procs.size(); ++p) {
            const auto [at, fresh] = seen.emplace(FoldName(procs[p].name), p);
            if (!fresh && on_[K012])
                Report(K012, procs[p].nameOffset,
                       Quoted(procs[p].name) + " уже определена в этом модуле (строка " +
                           std::to_string(procs[at->second].line) + ")");
        }
        // A form whose dialog could not be read may call any of its procedures.
        const bool formKind = module_.kind == ModuleKind::Form || module_.kind == ModuleKind::GroupForm;
        if (!on_[K016] || (formKind && !module_.dialog)) return;
        const bool isGlobal = static_cast<int>(m_) == index_.GlobalModule();
        const auto& events = EventsOf(module_.kind);
        for (uint32_t p = 0; p < procs.size(); ++p) {
            const language::ProcedureSymbol& proc = procs[p];
            if (called_[p]) continue;
            const std::string folded = FoldName(proc.name);
            if (events.count(folded) || out_.stringWords.count(folded)) continue;
            // a table's cells may call the module's functions
            if (proc.function && moduleEvaluates_) continue;
            if (proc.exported && !isGlobal)
                continue; // other modules reach it through the form's or object's context
            Report(K016, proc.nameOffset, UnusedMessage(proc));
            // the global module's exports wait for the calls of every module
            if (proc.exported) exportOf_[proc.nameOffset] = p;
        }
    }

public:
    static std::string UnusedMessage(const language::ProcedureSymbol& proc) {
        return std::string(proc.function ? "Функция " : "Процедура ") + Quoted(proc.name) +
               " нигде не вызывается";
    }

private:
    void Report(size_t rule, uint32_t offset, std::string message) {
        pending_.push_back({kRules[rule].code, kRules[rule].severity, m_, offset, 1, 1, std::move(message)});
    }

    bool Silenced(const Finding& f, size_t rule) const {
        auto silences = [&](uint32_t line) {
            const auto s = silences_.find(line);
            return s != silences_.end() && (s->second.codes.empty() || s->second.codes[rule]);
        };
        if (silences(f.line)) return true;
        const int p = module_.ProcedureAt(f.line);
        if (p < 0) return false;
        const uint32_t header = module_.procedures[static_cast<size_t>(p)].line;
        return silences(header) || (header > 1 && silences(header - 1));
    }

    void Unsilenced() {
        std::stable_sort(pending_.begin(), pending_.end(), [](const Finding& a, const Finding& b) {
            return a.offset != b.offset ? a.offset < b.offset : a.code < b.code;
        });
        for (Finding& f : pending_) {
            const LineColumn at = LineColumnOf(module_.lineStarts, f.offset);
            f.line = at.line;
            f.column = at.column + 1;
            const size_t rule = static_cast<size_t>(FindCheckRule(f.code) - kRules);
            if (Silenced(f, rule)) continue;
            if (const auto e = exportOf_.find(f.offset); rule == K016 && e != exportOf_.end())
                out_.uncalledGlobalExports.emplace_back(e->second, out_.findings.size());
            out_.findings.push_back(std::move(f));
        }
    }

    const ConfigIndex& index_;
    size_t m_;
    const IndexedModule& module_;
    const ModuleModel& model_;
    ModuleOutcome& out_;
    const SyntaxTree tree_;
    const language::NodeList& nodes_;
    const language::TokenList& tokens_;
    bool on_[kRuleCount] = {};
    std::unordered_map<uint32_t, uint32_t> procedureByName_; // name offset -> procedure
    std::vector<char> evaluating_, called_;
    std::unordered_set<uint32_t> counters_; // offsets of the counters of Для
    bool moduleEvaluates_ = false;
    std::unordered_map<uint32_t, Silence> silences_; // by line
    std::vector<Finding> pending_;
    std::unordered_map<uint32_t, uint32_t> exportOf_; // name offset -> exported procedure
};

} // namespace

std::span<const CheckRule> CheckRules() { return kRules; }

const CheckRule* FindCheckRule(std::string_view code) {
    for (const CheckRule& r : kRules)
        if (code == r.code) return &r;
    return nullptr;
}

const char* SeverityName(CheckSeverity severity) {
    return severity == CheckSeverity::Error ? "error" : "warning";
}

CheckSelection::CheckSelection() {
    for (const CheckRule& r : kRules) on_.push_back(r.onByDefault ? 1 : 0);
}

bool CheckSelection::On(std::string_view code) const {
    const CheckRule* r = FindCheckRule(code);
    return r && on_[static_cast<size_t>(r - kRules)];
}

void CheckSelection::Set(std::string_view code, bool on) {
    if (const CheckRule* r = FindCheckRule(code)) on_[static_cast<size_t>(r - kRules)] = on ? 1 : 0;
}

void CheckSelection::SetAll(bool on) { std::fill(on_.begin(), on_.end(), on ? 1 : 0); }

bool CheckSelection::Apply(std::string_view codes, bool on, std::string& error) {
    size_t from = 0;
    while (from <= codes.size()) {
        const size_t comma = std::min(codes.find(',', from), codes.size());
        std::string code(codes.substr(from, comma - from));
        for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!code.empty()) {
            if (!FindCheckRule(code)) {
                error = "нет проверки с кодом \"" + code + "\"";
                return false;
            }
            Set(code, on);
        }
        from = comma + 1;
    }
    return true;
}

bool CheckSelection::ApplySettings(std::string_view text, std::string& error) {
    size_t from = 0, lineNumber = 0;
    bool ok = true;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::string words;
        for (const char c : line)
            if (c != ' ' && c != '\t' && c != '\r') words += c;
        if (words.empty()) continue;
        const size_t eq = words.find('=');
        const std::string code = eq == std::string::npos ? words : words.substr(0, eq);
        // the file is UTF-8: ASCII letters fold, the Russian words are taken as written
        std::string value = eq == std::string::npos ? "" : words.substr(eq + 1);
        for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool on = value == "on" || value == "вкл" || value == "Вкл";
        const bool off = value == "off" || value == "выкл" || value == "Выкл";
        std::string why;
        if ((!on && !off) || !Apply(code, on, why)) {
            if (ok)
                error = "строка " + std::to_string(lineNumber) + ": " +
                        (why.empty() ? std::string("нужно \"КОД = on\" или \"КОД = off\"") : why);
            ok = false;
        }
    }
    return ok;
}

std::vector<Finding> RunChecks(const ConfigIndex& index, const CheckSelection& selection,
                               const std::vector<size_t>& modules, unsigned threads, std::stop_token stop) {
    const auto& all = index.Modules();
    std::vector<size_t> order = modules;
    if (order.empty())
        for (size_t m = 0; m < all.size(); ++m) order.push_back(m);
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    std::erase_if(order, [&](size_t m) {
        return m >= all.size() || all[m].kind == ModuleKind::Description || all[m].Unread() || !all[m].model;
    });
    // The global module's exports are looked for in every module, asked for or not.
    const int g = index.GlobalModule();
    const bool globalAsked =
        g >= 0 && std::find(order.begin(), order.end(), static_cast<size_t>(g)) != order.end();

    std::vector<ModuleOutcome> outcomes(order.size());
    std::atomic<size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure; // the first (bad_alloc) of any thread, thrown again on this one
    auto work = [&] {
        try {
            for (size_t i = next++; i < order.size() && !stop.stop_requested(); i = next++) {
                ModuleChecker checker(index, order[i], selection, outcomes[i]);
                checker.Run();
            }
        } catch (...) {
            next = order.size();
            const std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(order.size(), 1)));
    {
        std::vector<std::jthread> pool;
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
    }
    if (failure) std::rethrow_exception(failure);

    if (globalAsked && selection.On("K016")) {
        const size_t gm = static_cast<size_t>(g);
        ModuleOutcome& gOut =
            outcomes[static_cast<size_t>(std::find(order.begin(), order.end(), gm) - order.begin())];
        const ModuleModel& gModel = *all[gm].model;
        std::vector<char> called(gModel.symbols.procedures.size(), 0);
        std::vector<char> checked(all.size(), 0);
        for (size_t i = 0; i < order.size(); ++i) {
            checked[order[i]] = 1;
            for (const uint32_t p : outcomes[i].globalCalls)
                if (p < called.size()) called[p] = 1;
        }
        for (size_t m = 0; m < all.size(); ++m) {
            const ModuleModel* model = all[m].model.get();
            if (!model || m == gm || checked[m]) continue;
            for (const NameUse& use : model->uses)
                if (use.kind == NameKind::GlobalProcedure && use.target < called.size())
                    called[use.target] = 1;
            for (const FormulaUse& f : model->formulas)
                if (f.use.kind == NameKind::GlobalProcedure && f.use.target < called.size())
                    called[f.use.target] = 1;
        }
        // A name in a string of any module may be a call by name (ОбработкаОжидания, Вычислить):
        // the few candidates are looked up in each module's words.
        std::vector<std::string> names;
        for (const auto& candidate : gOut.uncalledGlobalExports)
            names.push_back(FoldName(gModel.symbols.procedures[candidate.first].name));
        std::vector<char> named(names.size(), 0);
        for (const ModuleOutcome& o : outcomes)
            for (size_t c = 0; c < names.size(); ++c)
                if (o.stringWords.count(names[c])) named[c] = 1;
        if (!names.empty()) {
            std::unordered_set<std::string> words;
            for (size_t m = 0; m < all.size(); ++m) {
                if (checked[m] || !all[m].model) continue;
                const std::string_view text = all[m].text;
                const language::TokenList tokens = language::TokenList::Of(text);
                for (uint32_t t = 0; t < tokens.size(); ++t)
                    if (tokens.KindAt(t) == TokenKind::String) {
                        const uint32_t from = tokens.Offset(t);
                        const uint32_t to =
                            t + 1 < tokens.size() ? tokens.Offset(t + 1) : static_cast<uint32_t>(text.size());
                        AddWordsOf(text.substr(from, to - from), words);
                    }
            }
            for (size_t c = 0; c < names.size(); ++c)
                if (words.count(names[c])) named[c] = 1;
        }
        std::vector<char> drop(gOut.findings.size(), 0);
        for (size_t c = 0; c < gOut.uncalledGlobalExports.size(); ++c) {
            const auto [p, finding] = gOut.uncalledGlobalExports[c];
            if (called[p] || named[c])
                drop[finding] = 1;
            else
                gOut.findings[finding].message += ": ни один модуль не вызывает ее, хотя она экспортная";
        }
        size_t kept = 0;
        for (size_t i = 0; i < gOut.findings.size(); ++i) {
            if (drop[i]) continue;
            if (kept != i) gOut.findings[kept] = std::move(gOut.findings[i]);
            ++kept;
        }
        gOut.findings.resize(kept);
    }

    std::vector<Finding> findings;
    for (ModuleOutcome& o : outcomes)
        findings.insert(findings.end(), std::make_move_iterator(o.findings.begin()),
                        std::make_move_iterator(o.findings.end()));
    return findings; // each module's in order, the modules in the index's
}

} // namespace kesta
