#include "config/Categories.h"

#include <iterator>

namespace kesta {

namespace {

constexpr Category kCategories[] = {
    {"TaskItem", "Задача", nullptr, false},
    {"GenJrnlFldDe", "Общие реквизиты", "Общий реквизит", true},
    {"Form", "Формы списков", "Форма списка", false},
    {"Params", "Реквизиты", "Реквизит", false},
    {"Props", "Измерения", "Измерение", false},
    {"Figures", "Ресурсы", "Ресурс", false},
    {"Flds", "Реквизиты", "Реквизит", false},
    {"Head Fields", "Шапка", "Реквизит шапки", false},
    {"Table Fields", "Табличная часть", "Реквизит табличной части", false},
    {"JournalFld", "Графы", "Графа", false},
    {"Refers", "Ссылки", nullptr, false},
    {"EnumVal", "Значения", "Значение", false},
    {"Days", "Дни", nullptr, false},
    {"HolidaysDef", "Праздники", nullptr, false},
    {"CJParams", "Параметры ЖР", "Параметр ЖР", false},
    {"DocSelRefObj", "Графы отбора", "Графа отбора", true},
    {"DocNumDef", "Нумераторы", "Нумератор", true},
    {"Consts", "Константы", "Константа", true},
    {"SbCnts", "Справочники", "Справочник", true},
    {"Registers", "Регистры", "Регистр", true},
    {"Documents", "Документы", "Документ", true},
    {"Journalister", "Журналы", "Журнал", true},
    {"EnumList", "Перечисления", "Перечисление", true},
    {"ReportList", "Отчеты", "Отчет", true},
    {"CJ", "Журналы расчетов", "Журнал расчетов", true},
    {"Calendars", "Календари", "Календарь", true},
    {"Algorithms", "Виды расчетов", "Вид расчета", true},
    {"RecalcRules", "Правила перерасчета", "Правило перерасчета", true},
    {"CalcVars", "Обработки", "Обработка", true},
    {"Groups", "Группы расчетов", "Группа расчетов", true},
    {"Buh", "Свойства планов счетов, операций и проводок", nullptr, false},
    {"AccParams", "Реквизиты планов счетов", nullptr, false},
    {"Plans", "Планы счетов", "План счетов", true},
    {"Document Str", "Последовательности документов", "Последовательность", true},
    {"ProvParams", "Проводка", nullptr, false},
    {"OperParams", "Операция", nullptr, false},
    {"SbKind", "Виды субконто", "Вид субконто", true},
    {"CRC", "Контрольная сумма", nullptr, false},
};

} // namespace

const Category* CategoryByKey(std::string_view key) {
    for (const Category& c : kCategories)
        if (key == c.key) return &c;
    return nullptr;
}

const Category* CategoryByCaption(std::string_view caption) {
    for (const Category& c : kCategories)
        if (caption == c.caption) return &c;
    return nullptr;
}

const Category* CategoriesBegin() { return std::begin(kCategories); }
const Category* CategoriesEnd() { return std::end(kCategories); }

} // namespace kesta
