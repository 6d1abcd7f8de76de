#include "GeneratedConfiguration.h"

#include "ModuleGenerator.h"

#include "platform/Cp1251.h"

#include "CompoundWriter.h"

#include <iterator>
#include <random>
#include <vector>

namespace kesta::bench {
namespace {

struct Kind {
    const char* storage;  // element name prefix
    const char* category; // metadata key
    const char* noun;
};

constexpr Kind kKinds[] = {
    {"Subconto", "SbCnts", "Справочник"},  {"Document", "Documents", "Документ"},
    {"Report", "ReportList", "Отчет"},     {"CalcVar", "CalcVars", "Обработка"},
    {"Journal", "Journalister", "Журнал"},
};

// The dialog of object `number`'s form: its attributes (Реквизит0 to 2)
// as fields, buttons and table columns whose formulas call the first two
// procedures of its module (every generated module has them), and actions.
std::string DialogOf(int number) {
    const std::string n = std::to_string(number);
    const std::string list =
        "{\r\n"
        "{\"Form\",\"Форма " +
        n +
        "\",\"\",\"\",0,0,420,320,\"Форма\"},\r\n"
        "{\"Static\",\"Реквизит 0:\",\"\",\"\",8,8,60,12,\"Надпись0\"},\r\n"
        "{\"Edit\",\"\",\"\",\"\",70,8,120,12,\"Реквизит0\"},\r\n"
        "{\"Edit\",\"\",\"\",\"Обработка2(Контекст, 1)\",70,24,120,12,\"Реквизит1\"},\r\n"
        "{\"Edit\",\"\",\"\",\"\",70,40,120,12,\"Реквизит2\"},\r\n"
        "{\"Button\",\"...\",\"\",\"Выбрать(\"\"Реквизит2\"\", "
        "Реквизит2)\",192,40,14,12,\"КнопкаВыбрать\"},\r\n"
        "{\"Table\",\"\",\"\",\"\",8,60,400,200,\"ТабличнаяЧасть\",\r\n"
        "{\"Column\",\"Товар\",\"\",\"Обработка2(Товар)\",0,0,160,0,\"Товар\"},\r\n"
        "{\"Column\",\"Количество\",\"\",\"Обработка1(Контекст, Количество)\",0,0,80,0,\"Количество\"},\r\n"
        "{\"Column\",\"Сумма\",\"\",\"\",0,0,80,0,\"Сумма\"}},\r\n"
        "{\"Button\",\"Выполнить\",\"\",\"Обработка1(Контекст)\",8,290,90,16,\"КнопкаВыполнить\"},\r\n"
        "{\"Button\",\"OK\",\"\",\"#Записать Закрыть\",230,290,80,16,\"КнопкаОК\"},\r\n"
        "{\"Button\",\"Закрыть\",\"\",\"#Закрыть\",320,290,80,16,\"КнопкаЗакрыть\"}\r\n"
        "}\r\n";
    return testing::DeflateRaw(testing::MetadataStreamBytes(cp1251::FromUtf8(list)));
}

} // namespace

bool WriteGeneratedConfiguration(const std::string& file, std::string& error, int objects,
                                 const ModuleHook& hook, const RenameHook& renamed) {
    using cp1251::FromUtf8;
    testing::CompoundWriter writer;
    std::mt19937 rng(42);
    std::string metadata = FromUtf8("{\"MainDataContDef\",\"\",\"10009\",\r\n");
    std::vector<std::string> categories(std::size(kKinds));
    auto addModule = [&](const std::string& path, std::string text) {
        if (hook) hook(text);
        writer.AddStream(path, testing::DeflateRaw(text));
    };
    addModule("TypedText/ModuleText_Number1/MD Programm text", GenerateModule(3000, 8, 1));
    int field = 100000;
    for (int i = 0; i < objects; ++i) {
        const int number = 2 + i;
        const Kind& kind = kKinds[i % std::size(kKinds)];
        const std::string n = std::to_string(number);
        const std::string storage = std::string(kind.storage) + "/" + kind.storage + "_Number" + n;
        addModule(storage + "/WorkBook/MD Programm text",
                  GenerateModule(50 + static_cast<int>(rng() % 350), 6, number));
        writer.AddStream(storage + "/WorkBook/Dialog Stream", DialogOf(number));
        if (kind.storage == std::string("Document"))
            addModule("TypedText/Transact_Number" + n + "/MD Programm text",
                      GenerateModule(100 + static_cast<int>(rng() % 400), 6, ~number));
        std::string& c = categories[i % std::size(kKinds)];
        c += "{\"" + n + "\",\"" + FromUtf8(kind.noun) + n +
             (renamed && renamed(i) ? FromUtf8("Новый") : std::string()) + "\",\"\",{\"Params\"";
        for (int p = 0; p < 3; ++p)
            c += ",{\"" + std::to_string(field++) + "\",\"" + FromUtf8("Реквизит") + std::to_string(p) +
                 "\",\"\",\"N\",\"10\",\"2\"}";
        c += "},{\"Form\",{\"" + std::to_string(field++) + "\",\"" + FromUtf8("ФормаСписка") + "\"}}";
        // A document refers to the catalogue written just before it, whose
        // modules the tree then shows under the document too.
        if (kind.storage == std::string("Document") && i > 0)
            c += ",{\"Refers\",{\"" + std::to_string(number - 1) + "\",\"" + FromUtf8(kKinds[0].noun) +
                 std::to_string(number - 1) + "\",\"\"}}";
        c += "},\r\n";
    }
    for (size_t k = 0; k < std::size(kKinds); ++k)
        metadata += "{\"" + std::string(kKinds[k].category) + "\",\r\n" + categories[k] + "},\r\n";
    metadata += "}\r\n";
    writer.AddStream("Metadata/Main MetaData Stream", testing::MetadataStreamBytes(metadata));
    return writer.Write(file, &error);
}

} // namespace kesta::bench
