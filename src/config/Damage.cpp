#include "config/Damage.h"

#include <algorithm>

namespace kesta {

namespace {

std::string Bytes(uint64_t n) { return std::to_string(n) + " байт"; }

std::string Megabytes(uint64_t n) {
    return n % (uint64_t{1} << 20) == 0 ? std::to_string(n >> 20) + " МБ" : Bytes(n);
}

} // namespace

bool Damage::TextCut() const {
    return kind == DamageKind::BrokenCompressedData || kind == DamageKind::CompressedDataEndsEarly ||
           kind == DamageKind::TextTooLong;
}

std::string DamageReason(const Damage& d) {
    std::string why;
    switch (d.kind) {
    case DamageKind::None: return "прочитан полностью";
    case DamageKind::UnreadableStream:
        why = "поток не читается (прочитано " + std::to_string(d.bytesRead) + " из " + Bytes(d.size) +
              "), текст не получен";
        break;
    case DamageKind::BadCompressedData:
        // Bytes that do not inflate at all are shown as they stand.
        why = d.textBytes > 0 ? "сжатые данные повреждены, текст взят как есть (" + Bytes(d.textBytes) + ")"
                              : std::string("сжатые данные повреждены, текст не получен");
        break;
    case DamageKind::BrokenCompressedData:
        why = "сжатые данные повреждены, текст обрезан после " + Bytes(d.textBytes);
        break;
    case DamageKind::CompressedDataEndsEarly:
        why = "сжатые данные обрываются, текст обрезан после " + Bytes(d.textBytes);
        break;
    case DamageKind::TextTooLong:
        why = "текст длиннее " + Megabytes(d.limit) + ", обрезан после " + Bytes(d.textBytes);
        break;
    case DamageKind::ElementUnopened: why = "элемент не открывается"; break;
    case DamageKind::ListUnreadable: why = "список элементов хранилища не читается"; break;
    case DamageKind::UnreachableElement:
        why = "недоступен (поврежден указатель в каталоге файла), пропущен вместе с вложенными "
              "элементами";
        break;
    case DamageKind::NumberOutOfRange:
        why = "номер объекта в имени вне допустимого диапазона, элемент пропущен";
        break;
    case DamageKind::TooManyElements:
        why = "больше " + std::to_string(d.limit) + " элементов, остальные пропущены";
        break;
    case DamageKind::TooDeep:
        why = "вложенность хранилищ глубже " + std::to_string(d.limit) + " уровней, глубже не прочитано";
        break;
    case DamageKind::MetadataUnreadable:
        why = "метаданные не прочитаны, модули показаны по именам хранилищ";
        break;
    case DamageKind::MetadataDamaged:
        why = "текст метаданных поврежден: " + d.detail;
        if (d.entry > 0)
            why += "; модулей без записей, показанных по именам хранилищ: " + std::to_string(d.entry);
        return why;
    }
    if (!d.detail.empty()) why += " (" + d.detail + ")";
    return why;
}

std::string DescribeDamage(const Damage& d) {
    if (!d.title.empty()) {
        std::string line = d.title;
        if (!d.module.empty()) line += " [" + d.module + "]";
        line += ": " + DamageReason(d);
        if (!d.place.empty()) line += " (элемент файла " + d.place + ")";
        return line;
    }
    std::string line = d.place.empty() ? std::string("файл") : d.place;
    if (!d.module.empty()) line += " [" + d.module + "]";
    return line + ": " + DamageReason(d);
}

void SortByPlace(std::vector<Damage>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Damage& a, const Damage& b) {
        return a.place != b.place ? a.place < b.place : a.module < b.module;
    });
}

} // namespace kesta
