#pragma once
// The tests run in the system's fixed zone even when started outside ctest.
#include <cstdlib>
#include <ctime>

namespace datahelpers_test {
inline const bool kZoneSet = [] {
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
    return true;
}();
}  // namespace datahelpers_test
