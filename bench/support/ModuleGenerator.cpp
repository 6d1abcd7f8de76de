#include "ModuleGenerator.h"

#include "markup/CodCursor.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

namespace kesta::bench {

namespace {

// Statements as they stand in 7.7 modules, most of them short.
const char* const kStatements[] = {
    "Сумма = Сумма + Строка.Количество * Строка.Цена;",
    "Сообщить(\"Обработан документ \" + Док.НомерДок + \" от \" + Док.ДатаДок, \"i\");",
    "Спр = СоздатьОбъект(\"Справочник.Номенклатура\");",
    "Остаток = Регистр.ОстаткиТоваров.СводныйОстаток(Товар, Склад, , \"Количество\");",
    "ТЗ.НоваяСтрока();",
    "ТЗ.Товар = Товар;",
    "ТЗ.Количество = Кол;",
    "Запрос.Выполнить(ТекстЗапроса);",
    "Результат = Мин(Сумма, Лимит) - Скидка;",
    "Цена = глПолучитьЦену(Товар, ТипЦен, ДатаДок);",
    "КонтекстФормы.Обновить();",
    "ВыбСклад = Константа.ОсновнойСклад;",
    "Док = СоздатьОбъект(\"Документ.РасходнаяНакладная\");",
    "Док.ВыбратьСтроки();",
    "Стр = Формат(ДатаДок, \"ДДММГГГГ\");",
    "Предупреждение(\"Не заполнен склад!\");",
    "Таб.ВывестиСекцию(\"Строка\");",
    "Таб = СоздатьОбъект(\"Таблица\");",
    "Таб.ИсходнаяТаблица(\"Таблица\");",
    "Кол = Кол + 1;",
    "НомерСтроки = 0;",
    "Записать();",
    "ПриИзмененииКоличества();",
    "Сч = Сч + 1;",
    "Список.ДобавитьЗначение(Товар, СокрЛП(Товар.Наименование));",
    "Возврат;",
    "Продолжить;",
    "Прервать;",
    "Сумма = Окр(Сумма * Курс / Кратность, 2);",
    "Склад = Док.Склад;",
    "ТекСумма = ТекСумма + глПересчет(Строка.Сумма, Док.Валюта, Док.Курс, глОсновнаяВалюта, 1);",
    "Сообщить(\"Не хватает товара \" + СокрЛП(Товар) + \" на складе \" + Склад, \"!\");",
    "ТЗ.ВыбратьСтроку(Товар, \"Выберите строку таблицы\");",
    "Скидка = ?(Сумма > Лимит, Сумма * 0.05, 0);",
    "ДатаНач = '01.01.2000';",
    "Итоги[Сч % 12 + 1] = -Сумма;",
    "~Повтор: Сч = Сч + 1;",
    "Перейти ~Повтор;",
};

// The long lines of real modules: message texts built from many pieces.
const char* const kLongStatements[] = {
    "Текст = \"Документ \" + Док.НомерДок + \" от \" + Док.ДатаДок + \": не хватает \" + "
    "(Кол - Остаток) + \" \" + СокрЛП(Товар.ЕдиницаИзмерения.Наименование) + \" товара \" + "
    "СокрЛП(Товар.Наименование) + \" на складе \" + Склад;",
    "Сумма = глПересчет(Строка.Сумма, Док.Валюта, Док.Курс, глОсновнаяВалюта, 1, Док.Кратность, "
    "1) + глПересчет(Строка.СуммаНДС, Док.Валюта, Док.Курс, глОсновнаяВалюта, 1);",
};

const char* const kComments[] = {
    "// Пересчитываем итоги по всем строкам табличной части",
    "// остаток берем на момент документа",
    "// только для проведенных документов",
    "//",
    "// Параметры:",
    "//  Док - документ, по которому строится движение",
    "//******************************************************************************",
};

const char* const kTrailing[] = {" // остаток", " // цена с НДС", " // для отладки", " // см. выше"};

const char* const kConditions[] = {
    "Если ВыбСклад.Выбран() = 1 Тогда",
    "Если ПустоеЗначение(Товар) = 1 Тогда",
    "Если (Сумма > 0) И (Флаг = 1) Тогда",
    "Если Док.Проведен() = 0 Тогда",
    "Если ТипЗначенияСтр(Значение) = \"Справочник\" Тогда",
    "Если Кол > Остаток Тогда // не хватает товара",
    "If Total > Limit Then",
    "Если НЕ Флаг ИЛИ (Кол % 2 = 0) Тогда",
};

const char* const kLoops[] = {
    "Пока Спр.ПолучитьЭлемент() = 1 Цикл",
    "Пока Запрос.Группировка(\"Товар\") = 1 Цикл",
    "Для Сч = 1 По ТЗ.КоличествоСтрок() Цикл",
    "Пока Док.ПолучитьСтроку() = 1 Цикл",
};

const char* const kQuery[] = {
    "ТекстЗапроса = \"",
    "|Период с ВыбНачПериода по ВыбКонПериода;",
    "|Товар = Регистр.ОстаткиТоваров.Товар;",
    "|Склад = Регистр.ОстаткиТоваров.Склад;",
    "|Функция КоличествоКонОст = КонОст(Регистр.ОстаткиТоваров.Количество);",
    "|Группировка Товар;\";",
};

const char* const kMulti[] = {
    "Если Кол = 0 Тогда Возврат 0; КонецЕсли;",
    "ТЗ.НоваяСтрока(); ТЗ.Товар = Товар; ТЗ.Количество = Кол;",
    "Предупреждение(\"Не выбран склад!\"); Возврат;",
    "Попытка Записать(); Исключение Сообщить(ОписаниеОшибки(), \"!\"); КонецПопытки;",
};

// Chance of a block opener in a statement slot, per thousand, by depth.
constexpr int kOpenPerThousand[] = {150, 120, 90, 60, 40, 25, 15, 10};

class Writer {
public:
    Writer(int maxDepth, unsigned seed) : maxDepth(maxDepth), rng(seed) {}

    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool Chance(int perThousand) { return Pick(1000) < perThousand; }

    void Line(int indent, std::string_view text) {
        text_.append(static_cast<size_t>(indent), '\t');
        text_ += text;
        text_ += "\r\n";
        ++written;
    }

    // One statement line at `indent`: mostly plain, sometimes a comment, a
    // blank line, a long line, a query text or several statements.
    void Statement(int indent) {
        const int r = Pick(1000);
        if (r < 85) {
            Line(indent, kComments[Pick(4)]);
        } else if (r < 175) {
            Line(0, "");
        } else if (r < 185) {
            Line(indent, kMulti[Pick(static_cast<int>(std::size(kMulti)))]);
        } else if (r < 197) {
            Line(indent, kLongStatements[Pick(2)]);
        } else if (r < 202) {
            for (const char* q : kQuery) Line(q[0] == '|' ? 0 : indent, q);
        } else {
            std::string s = kStatements[Pick(static_cast<int>(std::size(kStatements)))];
            if (Chance(35)) s += kTrailing[Pick(4)];
            Line(indent, s);
        }
    }

    // A condition or loop with its body; each level opens fewer blocks.
    void Block(int depth) {
        const bool loop = Pick(100) < 30;
        Line(depth, loop ? kLoops[Pick(4)] : kConditions[Pick(static_cast<int>(std::size(kConditions)))]);
        Body(depth + 1, 1 + Pick(4) + Pick(4));
        if (!loop && Chance(450)) {
            Line(depth, Pick(2) ? "Иначе" : "ИначеЕсли Режим = 2 Тогда");
            Body(depth + 1, 1 + Pick(4));
        }
        const bool english = !loop && Chance(20);
        Line(depth, loop ? "КонецЦикла;" : english ? "EndIf;" : "КонецЕсли;");
    }

    void Body(int depth, int statements) {
        for (int i = 0; i < statements; ++i) {
            // Openers thin out with depth, so that most code stands at one
            // or two levels and the deepest blocks are rare.
            const int open = depth > maxDepth ? 0 : kOpenPerThousand[std::min(depth - 1, 7)];
            if (Chance(open))
                Block(depth);
            else
                Statement(depth);
        }
    }

    void Procedure() {
        ++procedures;
        const bool function = procedures % 3 == 0;
        const std::string number = std::to_string(procedures);
        if (Chance(700)) {
            Line(0,
                 "// " + std::string(function ? "Вычисляет" : "Заполняет") + " данные документа по строкам");
            Line(0, "//");
            if (Chance(500)) Line(0, kComments[4 + Pick(2)]);
        }
        Line(0, (function ? "Функция Расчет" : "Процедура Обработка") + number +
                    (function ? "(Знач Док, Режим = 0) Экспорт" : "(Док, Режим = 0) Экспорт"));
        if (Chance(600)) Line(1, "Перем Сумма, Кол, Спр, ТЗ, Итоги[12];");
        Body(1, 3 + Pick(7) + Pick(7));
        // Every fourth procedure writes its object under an exception handler.
        if (procedures % 4 == 0) {
            Line(1, "Попытка");
            Line(2, "Записать();");
            Line(1, "Исключение");
            Line(2, "Сообщить(ОписаниеОшибки(), \"!\");");
            Line(1, "КонецПопытки;");
        }
        if (function) Line(1, "Возврат Сумма;");
        Line(0, function ? "КонецФункции" : "КонецПроцедуры");
        Line(0, "");
    }

    void Globals() {
        Line(0, kComments[6]);
        Line(0, "// Глобальные переменные модуля");
        Line(0, kComments[6]);
        for (int i = 0; i < 12; ++i)
            Line(0, "Перем глПеременная" + std::to_string(i) + " Экспорт; // значение из константы");
        Line(0, "");
        // Forward headers of the first procedure and function, one with Далее
        // on a line of its own.
        Line(0, "Процедура Обработка1(Док, Режим = 0) Экспорт Далее");
        Line(0, "Функция Расчет3(Знач Док, Режим = 0) Экспорт");
        Line(0, "Далее");
        Line(0, "");
    }

    std::string Take() { return std::move(text_); }

    int written = 0;

private:
    int maxDepth;
    std::mt19937 rng;
    std::string text_;
    int procedures = 0;
};

} // namespace

std::string GenerateModule(int lines, int maxDepth, unsigned seed) {
    Writer w(std::max(maxDepth, 1), seed);
    w.Globals();
    while (w.written < lines) w.Procedure();
    return cp1251::FromUtf8(w.Take());
}

ModuleShape MeasureShape(std::string_view module) {
    ModuleShape shape;
    std::vector<int> lengths;
    long long depthSum = 0;
    int depth = 0, openers = 0, elses = 0, headers = 0, multi = 0, comments = 0, trailing = 0, blank = 0;
    size_t at = 0;
    while (at <= module.size()) {
        size_t end = module.find('\r', at);
        if (end == std::string_view::npos) end = module.size();
        const std::string_view raw = module.substr(at, end - at);
        at = end + 2;
        lengths.push_back(static_cast<int>(raw.size()) + 2);
        size_t first = 0;
        while (first < raw.size() && CodCursor::IsWhite(static_cast<unsigned char>(raw[first]))) ++first;
        const std::string_view line = raw.substr(first);
        depthSum += depth;
        if (line.empty()) {
            ++blank;
            continue;
        }
        const size_t comment = line.find("//");
        if (comment == 0) {
            ++comments;
            continue;
        }
        if (comment != std::string_view::npos) ++trailing;
        const unsigned words = CodCursor::ScanLine(line, comment);
        auto has = [words](unsigned w) { return (words & (1u << w)) != 0; };
        const bool opens = has(CodCursor::kWordIf) || has(CodCursor::kWordIfEn) ||
                           has(CodCursor::kWordLoop) || has(CodCursor::kWordDo);
        const bool ends = has(CodCursor::kBlockEnd);
        openers += opens;
        elses += has(CodCursor::kWordElse) || has(CodCursor::kWordElseIf) || has(CodCursor::kWordElseEn) ||
                 has(CodCursor::kWordElsIf);
        headers += has(CodCursor::kWordProcedure) || has(CodCursor::kWordProcedureEn) ||
                   has(CodCursor::kWordFunction) || has(CodCursor::kWordFunctionEn);
        const std::string_view code = line.substr(0, comment);
        const size_t semicolon = code.find(';');
        if (line[0] != '|' && semicolon != std::string_view::npos &&
            code.find_first_not_of(" \t", semicolon + 1) != std::string_view::npos)
            ++multi;
        if (opens && !ends) ++depth;
        if (ends && !opens && depth > 0) --depth;
        shape.maxDepth = std::max(shape.maxDepth, depth);
    }
    const double n = static_cast<double>(lengths.size());
    shape.lines = static_cast<int>(lengths.size());
    shape.openers = openers / n;
    shape.elses = elses / n;
    shape.headers = headers / n;
    shape.multiStatement = multi / n;
    shape.commentOnly = comments / n;
    shape.trailingComment = trailing / n;
    shape.blank = blank / n;
    shape.meanDepth = static_cast<double>(depthSum) / n;
    long long total = 0;
    for (int l : lengths) total += l;
    shape.meanLength = static_cast<double>(total) / n;
    std::sort(lengths.begin(), lengths.end());
    shape.p90Length = lengths[lengths.size() * 9 / 10];
    shape.maxLength = lengths.back();
    return shape;
}

std::string Describe(const ModuleShape& s) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%d lines: openers %.1f%%, else %.1f%%, headers %.1f%%, multi-statement %.1f%%, "
                  "comment-only %.1f%%, trailing comments %.1f%%, blank %.1f%%, depth mean %.2f "
                  "max %d, length mean %.1f p90 %d max %d",
                  s.lines, 100 * s.openers, 100 * s.elses, 100 * s.headers, 100 * s.multiStatement,
                  100 * s.commentOnly, 100 * s.trailingComment, 100 * s.blank, s.meanDepth, s.maxDepth,
                  s.meanLength, s.p90Length, s.maxLength);
    return text;
}

std::string SampleCodeModule(const std::string& samplesDir, int lines) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(fs::path(samplesDir) / "src", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.filename() == "MD Programm text" && p.generic_string().find("UserHelp") == std::string::npos)
            files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    std::string once;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        for (char c : text.str()) {
            if (c == '\n') once += '\r';
            once += c;
        }
        if (!once.empty() && once.back() != '\n') once += "\r\n";
    }
    once = cp1251::FromUtf8(once);
    const int perCopy = static_cast<int>(std::count(once.begin(), once.end(), '\r'));
    if (perCopy == 0) return {};
    std::string module;
    const int copies = (lines + perCopy - 1) / perCopy;
    module.reserve(once.size() * static_cast<size_t>(copies));
    for (int i = 0; i < copies; ++i) module += once;
    return module;
}

} // namespace kesta::bench
