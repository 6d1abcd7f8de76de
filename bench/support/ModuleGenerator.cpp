#include "ModuleGenerator.h"

#include "platform/Cp1251.h"

#include <random>
#include <vector>

namespace kesta::bench {

namespace {

const char* const kStatements[] = {
    "Сумма = Сумма + Строка.Количество * Строка.Цена;",
    "Сообщить(\"Обработан документ \" + Документ.НомерДок, \"i\");",
    "Спр = СоздатьОбъект(\"Справочник.Номенклатура\");",
    "Остаток = Регистр.Остатки.СводныйОстаток(Товар, Склад, \"Количество\"); // остаток",
    "Стр = Формат(Дата, \"ДДММГГГГ\"); Поз = Найти(Стр, \"//\");",
    "ТекстЗапроса = \"",
    "|Период с ВыбНачПериода по ВыбКонПериода;",
    "|Товар = Документ.Расходная.Товар;\";",
    "Запрос.Выполнить(ТекстЗапроса);",
    "ТЗ.НоваяСтрока(); ТЗ.Товар = Товар; ТЗ.Кол = Кол;",
    "// Пересчитываем итоги по всем строкам табличной части",
    "Результат = Мин(Сумма, Лимит) - Скидка;",
    "Предупреждение(\"Не заполнен склад!\"); Возврат;",
};

const char* const kOpeners[] = {
    "Если ВыбСклад.Выбран() = 1 Тогда",
    "Пока Спр.ПолучитьЭлемент() = 1 Цикл",
    "Для Н = 1 По ТЗ.КоличествоСтрок() Цикл",
    "Если (Сумма > 0) И (Флаг = 1) Тогда // только положительные",
    "If Total > Limit Then",
};

} // namespace

std::string GenerateModule(int lines, int maxDepth, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string utf8;
    utf8.reserve(static_cast<size_t>(lines) * 48);
    std::vector<int> stack; // 0 condition, 1 loop
    int written = 0, proc = 0;
    auto line = [&](const std::string& text) {
        utf8.append(stack.size() + 1, '\t');
        utf8 += text;
        utf8 += "\r\n";
        ++written;
    };
    while (written < lines) {
        ++proc;
        const bool function = proc % 3 == 0;
        utf8 += (function ? "Функция Расчет" : "Процедура Обработка") + std::to_string(proc) +
                "(Документ, Режим = 0) Экспорт\r\n";
        line("Перем Сумма, Спр, ТЗ;");
        const int body = 20 + pick(60);
        for (int i = 0; i < body && written < lines; ++i) {
            const int r = pick(10);
            if (r < 3 && static_cast<int>(stack.size()) < maxDepth) {
                const int o = pick(5);
                line(kOpeners[o]);
                stack.push_back(o == 1 || o == 2 ? 1 : 0);
            } else if (r < 5 && !stack.empty()) {
                const bool loop = stack.back() == 1;
                stack.pop_back();
                line(loop ? "КонецЦикла;" : (pick(4) == 0 ? "EndIf;" : "КонецЕсли;"));
            } else if (r == 5 && !stack.empty() && stack.back() == 0) {
                stack.pop_back();
                line(pick(2) ? "ИначеЕсли Режим = 2 Тогда" : "Иначе");
                stack.push_back(0);
            } else {
                line(kStatements[pick(13)]);
            }
        }
        while (!stack.empty()) {
            const bool loop = stack.back() == 1;
            stack.pop_back();
            line(loop ? "КонецЦикла;" : "КонецЕсли;");
        }
        if (function) line("Возврат Сумма;");
        utf8 += function ? "КонецФункции\r\n\r\n" : "КонецПроцедуры\r\n\r\n";
        written += 3;
    }
    return cp1251::FromUtf8(utf8);
}

} // namespace kesta::bench
