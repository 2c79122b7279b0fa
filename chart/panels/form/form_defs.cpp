#include "form_defs.h"

#include <array>

namespace sglform {

const wchar_t* form_FontName(int index) {
    static constexpr std::array<const wchar_t*, 7> kFonts = {
        L"SGL-WenBenZiTi",     L"SGL-WenBenDaZiTi",   L"SGL-ShuJuZiTi",  L"SGL-GaoLiangDaZiTi",
        L"SGL-GaoLiangZiTi", L"SGL-GaoLiangXiaoZiTi", L"SGL-PanKouZiTi",
    };
    // A form naming a font outside the table gets the text font rather than
    // reading past it.
    if (index < 0 || index >= static_cast<int>(kFonts.size())) index = 0;
    return kFonts[static_cast<std::size_t>(index)];
}

bool is_OrderBookFile(const std::string& name) {
    return name == "PanKou_1.dat" || name == "PanKou_5.dat" || name == "PanKou_10.dat";
}

bool is_FiveLevelFile(const std::string& name) {
    return is_OrderBookFile(name) || name == "PinZhongXinXi_Ex.dat" || name == "PinZhongXinXi_Ex_Future.dat" ||
           name == "PinZhongXinXiSpot_Ex.dat";
}

}  // namespace sglform
