// The readers of the fundamentals services' answers. The first byte picks
// the reader, the rest is the answer:
//  0: shareholder document; 1: finance document; 2: rating document.
// A reader may throw a standard exception (its caller shows the document
// error); anything else, or a crash, is a fault.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "analysis_seasons.h"
#include "fuzz_support.h"
#include "rating_marks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 3) {
        case 0: {
            std::vector<stHolderSeason> seasons;
            read_HolderSeasons(text, seasons);
            std::vector<stSeasonColumn> columns;
            layout_HolderColumns(seasons, {{-1, 0}, {10, 86400 * 100}}, 0, columns);
            break;
        }
        case 1: {
            std::vector<stFinanceSeason> seasons;
            read_FinanceSeasons(text, seasons);
            stFinanceLayout layout;
            layout_FinanceColumns(seasons, {{-1, 0}, {10, 86400 * 100}}, 0, layout);
            break;
        }
        default: {
            std::vector<stRatingDate> dates;
            read_Ratings(text, dates);
            break;
        }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
