// Drives the reader of the saved conditional orders (trade/condition.xml)
// with arbitrary file contents, and writes back what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "conditions/condition_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto list = spot::conditionsFromXml(std::string(reinterpret_cast<const char*>(data), size));
    const auto again = spot::conditionsFromXml(spot::conditionsToXml(list));
    if (again.size() != list.size()) __builtin_trap();  // what we write, we read back whole
    return 0;
}
