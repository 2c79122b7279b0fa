#include "testkit/world/world_names.h"

#include <array>
#include <cstdio>
#include <string>

namespace testkit::world {

namespace {

// Industry words, as they end a company's short name.
constexpr std::array<const char*, kIndustryCount> kIndustries = {
    "银行", "证券", "医药", "电子", "能源", "地产", "化工", "汽车", "机械", "食品", "传媒", "电力"};
constexpr std::array<const char*, kIndustryCount> kIndustryBlocks = {
    "银行", "证券", "医药生物", "电子元件", "石油能源", "房地产", "化工原料", "汽车整车", "工程机械", "食品饮料",
    "文化传媒", "电力设备"};
constexpr std::array<const char*, kRegionCount> kRegions = {"上海", "北京", "广东", "浙江", "江苏", "深圳", "山东", "四川"};
constexpr std::array<const char*, kConceptCount> kConcepts = {"新能源", "人工智能", "芯片", "大数据", "国企改革", "数字货币"};
constexpr std::array<const char*, 30> kFirst = {"华", "中", "东", "海", "天", "金", "新", "长", "国", "恒",
                                                "宏", "瑞", "安", "泰", "兴", "达", "信", "通", "盛", "远",
                                                "光", "明", "嘉", "鸿", "永", "和", "正", "德", "联", "润"};
constexpr std::array<const char*, 20> kSecond = {"宇", "峰", "源", "福", "祥", "丰", "凯", "汇", "诚", "越",
                                                 "锦", "晨", "隆", "浦", "航", "顺", "昌", "阳", "科", "江"};

// Two syllables and a word, unique per serial and word. The serial walks
// over all pairs of syllables visiting each once (7 is prime to their
// count, the offset only turns the start), so neighbouring serials sound
// apart; past the pairs a number keeps the name unique.
std::string syllablesAnd(std::size_t serial, std::size_t offset, const char* word) {
    constexpr std::size_t kPairs = kFirst.size() * kSecond.size();
    const std::size_t pair = (serial % kPairs * 7 + offset) % kPairs;
    std::string name = std::string(kFirst[pair % kFirst.size()]) + kSecond[pair / kFirst.size()] + word;
    if (serial >= kPairs) name += std::to_string(serial / kPairs + 1);
    return name;
}

}  // namespace

std::string industryName(int index) { return kIndustryBlocks[static_cast<std::size_t>(index) % kIndustryCount]; }
std::string regionName(int index) { return kRegions[static_cast<std::size_t>(index) % kRegionCount]; }
std::string conceptName(int index) { return kConcepts[static_cast<std::size_t>(index) % kConceptCount]; }
std::string shareName(std::size_t serial, int industry) {
    const std::size_t word = static_cast<std::size_t>(industry) % kIndustryCount;
    return syllablesAnd(serial, word * 31, kIndustries[word]);
}

std::string fundName(std::size_t serial) { return syllablesAnd(serial, 0, "ETF"); }

std::string bondName(std::size_t serial) {
    char text[32];
    std::snprintf(text, sizeof text, "%02zu", 20 + serial % 7);
    return std::string(text) + "国债" + std::to_string(serial / 7 + 1);
}

}  // namespace testkit::world
