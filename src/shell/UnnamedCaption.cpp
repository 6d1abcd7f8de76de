#include "shell/UnnamedCaption.h"

#include <QStringList>

namespace kesta {

namespace {

// One of a category's records, by the category's caption in the tree.
struct Kind {
    const char16_t* category;
    const char16_t* one;
};

constexpr Kind kKinds[] = {
    {u"Справочники", u"Справочник"},
    {u"Документы", u"Документ"},
    {u"Регистры", u"Регистр"},
    {u"Журналы", u"Журнал"},
    {u"Перечисления", u"Перечисление"},
    {u"Отчеты", u"Отчет"},
    {u"Обработки", u"Обработка"},
    {u"Константы", u"Константа"},
    {u"Реквизиты", u"Реквизит"},
    {u"Общие реквизиты", u"Общий реквизит"},
    {u"Шапка", u"Реквизит шапки"},
    {u"Табличная часть", u"Реквизит табличной части"},
    {u"Формы списков", u"Форма списка"},
    {u"Измерения", u"Измерение"},
    {u"Ресурсы", u"Ресурс"},
    {u"Графы", u"Графа"},
    {u"Графы отбора", u"Графа отбора"},
    {u"Значения", u"Значение"},
    {u"Нумераторы", u"Нумератор"},
    {u"Журналы расчетов", u"Журнал расчетов"},
    {u"Календари", u"Календарь"},
    {u"Виды расчетов", u"Вид расчета"},
    {u"Правила перерасчета", u"Правило перерасчета"},
    {u"Группы расчетов", u"Группа расчетов"},
    {u"Планы счетов", u"План счетов"},
    {u"Последовательности документов", u"Последовательность"},
    {u"Виды субконто", u"Вид субконто"},
    {u"Параметры ЖР", u"Параметр ЖР"},
};

bool IsNumber(const QString& text) {
    if (text.isEmpty() || text.size() > 10) return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

QString UnnamedCaption(const QString& category, const QString& number) {
    const QString trimmed = number.trimmed();
    if (!IsNumber(trimmed)) return QStringLiteral("(без имени)");
    QString kind = QStringLiteral("Объект");
    for (const Kind& k : kKinds)
        if (category == QString::fromUtf16(k.category)) kind = QString::fromUtf16(k.one);
    return QStringLiteral("%1 №%2").arg(kind, trimmed);
}

QString ReadablePath(const QString& path, const QString& number) {
    if (path.isEmpty()) return QStringLiteral("(без имени)");
    QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].isEmpty()) parts[i] = UnnamedCaption(i > 0 ? parts[i - 1] : QString(), number);
    return parts.join(u'/');
}

} // namespace kesta
