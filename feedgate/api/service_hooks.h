#pragma once
// The data service's entries left empty, for the host program's start
// check: each named "<struct>.<entry>" ("ChartDataServices.requestMin"),
// derived from the service structs' own tables. Like every export it builds
// and starts the process's data service first, so a host whose start-up
// wired everything gets an empty list.
//
// Threads: any, holding g_criticalsection as for the other exports.

#include <string>
#include <vector>

__attribute__((visibility("default"))) std::vector<std::string> UnsetDataServiceHooks();
