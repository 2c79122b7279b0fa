#pragma once
// trade/condition.xml: the saved conditional orders. GB2312-declared XML,
// one tab per level, two top-level elements ("version" 3.0 and
// "t_conditions", left out when empty). Texts cross as GBK; numbers are
// always in the classic form, whatever the process locale.

#include <filesystem>
#include <string>
#include <vector>

#include "conditions/condition_rec.h"

namespace spot {

std::string conditionsToXml(const std::vector<ConditionRec>& list);
// The records in file order (ids and hit counts 0). A document that is not
// XML or has no "version" gives none; a missing child or an integer that is
// not a whole number ends the list at that record.
std::vector<ConditionRec> conditionsFromXml(const std::string& text);

std::vector<ConditionRec> loadConditions(const std::filesystem::path& file);
// Written to a temporary file beside `file` and renamed over it; false (and
// the old file untouched) when that fails or when the text would not read
// back as every record of `list`. Control characters are left out of
// texts: the file cannot carry them.
bool saveConditions(const std::filesystem::path& file, const std::vector<ConditionRec>& list);

}  // namespace spot
