// Opening a place of a module in its schema with the window's own means:
// the global module's schema, or the module's row selected in the metadata
// tree, its text shown and marked up; then the schema line of the place
// selected. What TForm1::OpenModuleSchemaAt does (AnalysisHost.h).
#pragma once

#include <string>

namespace kesta {

class TForm1;

void OpenModuleSchemaAt(TForm1& form, const std::string& address, int line0, int column0, int length);

} // namespace kesta
