// Captions for metadata records that have no name: a record with an empty
// name would show as a blank row of the tree and end its path with a bare
// "/". It is shown by its kind, taken from the category it stands in, and
// its number: «Документ №35»; "(без имени)" when either is unknown.
#pragma once

#include <QString>

namespace kesta {

// `category`: the caption of the record's category ("Документы");
// `number`: its number as the metadata gives it (empty or not a number: unknown).
QString UnnamedCaption(const QString& category, const QString& number);

// A tree path ("Документы//Модуль формы", parts joined by "/") with every
// empty part given its UnnamedCaption: the category is the part before it,
// `number` the number of the path's record or of the module's object.
QString ReadablePath(const QString& path, const QString& number);

} // namespace kesta
