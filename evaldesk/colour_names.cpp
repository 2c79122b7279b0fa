/*
 * Builds two colour tables from compile-time RGB lists, converting the names from wide text to GBK
 * fields. Each table is filled once, in the initialiser of a function-local static, and later
 * calls hand out the same pointer. colorName turns an entry's field back into wide text.
 */
#include "evaldesk/colour_names.h"

#include "platform/text/text.h"

namespace evaldesk {
namespace {

struct NamedRgb {
    const wchar_t* name;
    uint8_t r, g, b;
};

// Names are not unique: 绿色 stands for both (0, 147, 0) and (0, 255, 0), so tell entries apart by
// colour or position. A row fewer than the declared size would leave fill a null name to convert.
constexpr NamedRgb k40[kColorTable40Size] = {
    {L"黑色", 0, 0, 0},       {L"棕色", 165, 42, 0},     {L"橄榄绿", 0, 64, 64},    {L"暗绿", 0, 85, 0},
    {L"暗青", 0, 0, 94},      {L"暗蓝", 0, 0, 139},      {L"靛青", 75, 0, 130},     {L"暗灰", 40, 40, 40},
    {L"暗红", 139, 0, 0},     {L"橙色", 255, 104, 32},   {L"暗黄", 139, 139, 0},    {L"绿色", 0, 147, 0},
    {L"青色", 56, 142, 142},  {L"蓝色", 0, 0, 255},      {L"蓝灰", 123, 123, 192},  {L"灰40", 102, 102, 102},
    {L"红色", 255, 0, 0},     {L"亮橙", 255, 173, 91},   {L"浅绿", 50, 205, 50},    {L"海绿", 60, 179, 113},
    {L"水绿", 127, 255, 212}, {L"亮蓝", 125, 158, 192},  {L"紫罗兰", 128, 0, 128},  {L"灰50", 127, 127, 127},
    {L"粉红", 255, 192, 203}, {L"金色", 255, 215, 0},    {L"黄色", 255, 255, 0},    {L"绿色", 0, 255, 0},
    {L"青绿", 64, 224, 208},  {L"天蓝", 192, 255, 255},  {L"深紫", 72, 0, 72},      {L"亮灰", 192, 192, 192},
    {L"玫瑰红", 255, 228, 225}, {L"茶色", 210, 180, 140}, {L"亮黄", 255, 255, 224}, {L"灰绿", 152, 251, 152},
    {L"绿松", 175, 238, 238}, {L"灰蓝", 104, 131, 139},  {L"淡紫", 230, 230, 250},  {L"白色", 255, 255, 255},
};

constexpr NamedRgb k20[kColorTable20Size] = {
    {L"白色", 255, 255, 255}, {L"青色", 0, 255, 255},   {L"品红", 255, 0, 255},   {L"蓝色", 0, 0, 255},
    {L"黄色", 255, 255, 0},   {L"绿色", 0, 255, 0},     {L"红色", 255, 0, 0},     {L"暗灰", 127, 127, 127},
    {L"中灰", 160, 159, 159}, {L"亮橙", 255, 173, 91},  {L"天蓝", 160, 200, 239}, {L"淡绿", 191, 216, 191},
    {L"亮灰", 191, 191, 191}, {L"蓝青", 0, 127, 127},   {L"暗紫", 127, 0, 127},   {L"暗蓝", 0, 0, 127},
    {L"橄榄", 127, 127, 0},   {L"暗绿", 0, 127, 0},     {L"暗红", 127, 0, 0},     {L"黑色", 0, 0, 0},
};

void fill(stColorName* out, const NamedRgb* from, int count) {
    for (int i = 0; i < count; ++i) {
        // Red lands in the low byte: 棕色 (165, 42, 0) becomes 165 + 42 * 256 = 10917, which is
        // 0x00002AA5.
        out[i].color = from[i].r | (from[i].g << 8) | (from[i].b << 16);
        plat::text::writeField(out[i].name, plat::text::toGbk(from[i].name));
    }
}

}  // namespace

const stColorName* colorTable40() {
    static const auto* table = [] {
        static stColorName t[kColorTable40Size] = {};
        fill(t, k40, kColorTable40Size);
        return t;
    }();
    return table;
}

const stColorName* colorTable20() {
    static const auto* table = [] {
        static stColorName t[kColorTable20Slots] = {};
        // fill gets the count of named colours, not of slots: k20 has 20 rows, and copying up to
        // slot 39 would read past its end.
        fill(t, k20, kColorTable20Size);
        return t;
    }();
    return table;
}

std::wstring colorName(const stColorName& entry) { return plat::text::fromGbk(plat::text::readField(entry.name)); }

}  // namespace evaldesk
