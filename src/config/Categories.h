// The categories of the main metadata text: the records keyed by a word
// ("SbCnts", "Head Fields") that hold the objects or attributes of one kind.
// One table says how the tree captions each category ("Справочники") and
// what one record of it is called ("Справочник"). Texts are UTF-8.
#pragma once

#include <string_view>

namespace kesta {

struct Category {
    const char* key;     // as the metadata text writes it
    const char* caption; // the category's row in the tree
    const char* noun;    // one record of it; null when its records are not named so
    // Its records are objects with names of their own ("Справочник Товары"),
    // as opposed to attributes, values and settings inside an object.
    bool objects;
};

// Null when `key` names no category.
const Category* CategoryByKey(std::string_view key);
// The first category the tree captions so (UTF-8); null for none.
const Category* CategoryByCaption(std::string_view caption);

// Every category, in the order the table gives them.
const Category* CategoriesBegin();
const Category* CategoriesEnd();

} // namespace kesta
