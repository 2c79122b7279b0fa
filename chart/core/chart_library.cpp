// The library's entry: when QvChart is loaded, the custom formula
// parameters of the installation are read. The chart classes that panes
// create by name register themselves with plat::RuntimeClass records of
// their own (static objects of this library), so loading the library is
// what makes them known to the page.

#include "custom_formula_parameter.h"

namespace {

struct ChartLibraryEntry {
    ChartLibraryEntry() { CCustomFormulaParameterMgr::instance(); }
};

const ChartLibraryEntry g_entry;

}  // namespace
