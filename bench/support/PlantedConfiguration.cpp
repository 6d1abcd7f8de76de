#include "PlantedConfiguration.h"

#include "GeneratedConfiguration.h"

#include "platform/Cp1251.h"

namespace kesta::bench {

bool WritePlantedConfiguration(const std::string& file, std::string& error, int plantedHits) {
    const std::string once = cp1251::FromUtf8("\r\nКонтрагент = Контрагенты.Текущий();\r\n");
    const std::string twice = cp1251::FromUtf8("\r\nКонтрагент = Контрагенты.Текущий(); // Контрагент\r\n");
    // The global module, a form module an object, a document module every
    // fifth object.
    int owedModules = kGeneratedObjects + kGeneratedObjects / 5 + 1;
    return WriteGeneratedConfiguration(file, error, kGeneratedObjects, [&](std::string& text) {
        // Two hits while more than one a module is still owed.
        if (plantedHits > 0) {
            const bool two = plantedHits > owedModules;
            text += two ? twice : once;
            plantedHits -= two ? 2 : 1;
        }
        --owedModules;
    });
}

} // namespace kesta::bench
