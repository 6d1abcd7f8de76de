#include "shell/ErrorTexts.h"

namespace kesta {

QString CauseText(ErrorCode code) {
    switch (code) {
    case ErrorCode::FileMissing: return QStringLiteral("файл не найден");
    case ErrorCode::IsFolder: return QStringLiteral("это папка, а не файл");
    case ErrorCode::NotRegularFile: return QStringLiteral("это не обычный файл (устройство или канал)");
    case ErrorCode::CannotRead:
        return QStringLiteral("файл не удается прочитать (нет прав доступа или ошибка чтения)");
    case ErrorCode::EmptyFile: return QStringLiteral("файл пуст");
    case ErrorCode::NotCompound: return QStringLiteral("это не файл 1С:Предприятия (не составной файл OLE)");
    case ErrorCode::Damaged: return QStringLiteral("файл поврежден: его структуру не удается прочитать");
    case ErrorCode::Other: break;
    }
    return QStringLiteral("ошибка чтения файла");
}

} // namespace kesta
