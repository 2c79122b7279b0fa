#pragma once
// The chart library's registrations, for whoever puts a program together:
// the composition root calls QvChartRegisterHooks when it loads the
// library (the library fills nothing by itself as it loads), and
// QvChartUnsetHooks appends the names of the hooks still empty.
//
// Threads: the UI thread, before any chart content is made.

#include <string>
#include <vector>

extern "C" {
__attribute__((visibility("default"))) void QvChartRegisterHooks();
__attribute__((visibility("default"))) void QvChartUnsetHooks(std::vector<std::string>* unset);
}
