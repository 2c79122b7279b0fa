#pragma once
// The saved properties of the time-share content (element
// "CTimeChartContent" of a page layout).

#include <cstdint>
#include <string>
#include <vector>

#include "panelmanager/qvcontentdata.h"

class CTimeSerializeData : public QvContentData {
public:
    void Serialize(QvSerialize& archive) override;
    void SaveToMemory(QvSerialize& archive) override;
    std::string GetClassNameW() override { return "CTimeChartContent"; }

    bool ShowTopic = true;
    int MenuType = 0;
    int large_Graph = 1;
    // The overlaid commodities, in order; saved as decimal ids joined by ",".
    std::vector<std::uint32_t> add_Commodity;
};

std::string join_Ids(const std::vector<std::uint32_t>& ids);
// Ids of a saved list; anything that is not a positive decimal id is skipped.
std::vector<std::uint32_t> split_Ids(const std::string& text);
