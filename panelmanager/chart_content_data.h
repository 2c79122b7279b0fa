#pragma once
// Property records of the chart contents: K-line, time-share, the K-line and
// time-share switch, and several goods side by side.

#include <cstdint>
#include <string>
#include <vector>

#include "qvcontentdata.h"

// K-line chart ("CK_Content"). Updates Time_Unit, Index_M, Index_S and
// add_Commodity in place.
class CK_SerializeData : public QvContentData {
public:
    void Serialize(QvSerialize& archive) override;
    std::string GetName() override;
    std::string GetClassNameW() override;
    void SaveToMemory(QvSerialize& archive) override;

    bool is_ShowKMenu = true;
    bool is_ShowMineInfo = true;
    bool topicFlag = false;  // handed to the chart's title bar; never stored
    int type_DblClk = 1;
    int large_Graph = 1;
    int Internd_Count = 130;
    int Time_Unit = 1;
    // Main-chart indicator names. An empty name is written "NULL" (and the
    // record then holds "NULL"): the in-place update replaces only element
    // text, so the element must keep one. "NULL" reads back as empty.
    std::wstring Index_M;
    std::vector<std::wstring> Index_S{L"VOL"};
    std::vector<std::uint32_t> add_Commodity;
};

// Time-share chart ("CTimeChartContent"). Updates add_Commodity in place.
class CTimeSerializeData : public QvContentData {
public:
    void Serialize(QvSerialize& archive) override;
    std::string GetName() override;
    std::string GetClassNameW() override;
    void SaveToMemory(QvSerialize& archive) override;

    bool ShowTopic = true;
    int MenuType = 0;
    int large_Graph = 1;
    std::vector<std::uint32_t> add_Commodity;
};

// K-line and time-share switch ("KTimeMultiContent").
class CK_Time_MutliData : public QvContentData {
public:
    void Serialize(QvSerialize& archive) override;
    std::string GetName() override;
    std::string GetClassNameW() override;

    int TYPE = 0;  // which of the two charts is shown
};

// Several goods side by side ("CQvMultStock_Content"). Updates GraphCount and
// GraphType in place.
class CMultStock_SerializeData : public QvContentData {
public:
    void Serialize(QvSerialize& archive) override;
    std::string GetName() override;
    std::string GetClassNameW() override;
    void SaveToMemory(QvSerialize& archive) override;

    int GraphCount = 9;
    int GraphType = 8;
};
