#pragma once
// The K data export: the shown bars of the main K-line graph as a text
// table ("K_exportData.txt" in the installation folder), GBK, one line per
// bar with time, open, high, low, close, volume and amount.

#include <cstdint>
#include <filesystem>
#include <string>

struct stKchartFetchData;
class CK_Data;

// The file's text for bars first..last (clamped to the records), prices with
// `decimals` digits; `type` is the goods' commodity type (volume and amount
// texts). Empty without records.
std::string kdata_ExportText(const stKchartFetchData& records, int first, int last, int decimals, int type);
// Writes the text through a temporary file renamed over `file`; false when
// it could not be written (the old file is then left as it was).
bool write_ExportFile(const std::filesystem::path& file, const std::string& text);
// Exports the shown bars of `data` into the installation folder; false when
// there are no bars or the file could not be written.
bool export_KData(const CK_Data& data);
