// Linked into each test, bench and fuzz program that loads the chart
// library: such a program has no composition root, so this file fills the
// library's hooks for it as the root of a real program does, once the
// program starts (the library and its own statics are ready by then: a
// shared library is initialised before the program that links it).

#include "chart/panels/chart_registrations.h"

namespace {

const bool g_chartHooksFilled = [] {
    QvChartRegisterHooks();
    return true;
}();

}  // namespace
