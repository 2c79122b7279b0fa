#pragma once
// Small process-wide helpers of the utility library: the last commodity per
// block, the product table, rounding and named timing traces.

#include <cstdint>
#include <string>

// Remembers the last commodity shown for a block; safe from any thread.
void save_CommodityId(std::uint32_t block, std::uint32_t commodity);
// True and the commodity when one was saved for the block.
bool get_saveCommodityId(std::uint32_t block, std::uint32_t& commodity);

// Registers the product number of an edition key; the last registered
// number becomes the installation's current product number.
void add_tableProduct(std::uint32_t product, const std::wstring& key);
// The current product number; 1 until one is registered.
std::uint32_t get_numProduct();

// value / divisor rounded half away from zero; 0 for divisor 0.
std::int64_t roudned_off(double value, int divisor);

// Named timing traces: a handle per started trace; ending it writes one line
// "<name> <ms> ms" to the ".di.log" of the utility library's writer.
int AllocPerformance(const std::string& name);
void DeallocPerformance(int handle);
// Ends every trace still open.
void ForceDeallocPerformace();
