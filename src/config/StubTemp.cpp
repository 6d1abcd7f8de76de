#include "config/DialogStream.h"
#include "config/MetadataCatalog.h"
namespace kesta {
Dialog ReadDialog(std::string_view) { return {}; }
MetadataCatalog MetadataCatalog::FromTree(const MDObTree&) { return {}; }
const KindWord* MetadataCatalog::FindKindWord(std::string_view) { return nullptr; }
const MetadataObject* MetadataCatalog::Find(const KindWord&, std::string_view) const { return nullptr; }
const MetadataObject* MetadataCatalog::ObjectOf(int32_t) const { return nullptr; }
const MetadataAttribute* MetadataCatalog::FindAttribute(const MetadataObject&, std::string_view) { return nullptr; }
}
