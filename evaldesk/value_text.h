#pragma once
// Parameter and condition values as the dialogs show them: an integer when
// whole within 0.00001, else the fewest of 1 to 4 decimals (tolerances
// 0.0001, 0.001 and 0.01 for 1, 2 and 3 decimals).

#include <string>

namespace evaldesk {
std::wstring valueText(float value);
}
