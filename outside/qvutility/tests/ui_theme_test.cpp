/*
 * Tests looking up colours and fonts by key in the theme, and what happens when a theme file is
 * loaded, unloaded or lacks a key. The loaded theme is shared state: load puts another file in
 * place, and after unload the next lookup brings the installation's theme back. Unknown keys yield
 * a fallback and a line in the error log, which the fixture reads back from the test's home
 * folder. Readability is tested by measuring the installed colours, so they may change as long as
 * the contrast holds.
 */
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <fstream>
#include <sstream>

#include "text/text.h"
#include "theme.h"
#include "ui/native_theme.h"
#include "ui_env.h"

namespace qvui::test {
namespace {

class ThemeTest : public UiTest {
protected:
    // Joins the text of every file in the Log folder whose path contains .di.err. Passing an error
    // code makes a missing folder look like an empty one, so a run that logged nothing gives an
    // empty string instead of an exception.
    std::string errorLog() const {
        std::string all;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(home_->root() / "Log", ec)) {
            if (e.path().string().find(".di.err") == std::string::npos) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        // Moves on by one character after each hit, so overlapping hits count too: aa occurs twice
        // in aaa.
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(ThemeTest, EveryKeyTheWindowsAskForIsInTheTheme) {
    const wchar_t* colors[] = {
        L"BeiJingYanSe", L"BianKuangYanSe", L"ZuoBiaoYanSe", L"WenBenYanSe", L"ShangZhangYanSe", L"XiaDieYanSe",
        L"PingPanYanSe", L"K-ShangZhangYanSe", L"K-XiaDieYanSe", L"K-PingPanYanSe", L"K-ZuiZhiYanSe",
        L"K-YouBiaoBeiJingYanSe", L"K-YouBiaoBianKuangYanSe", L"K-YouBiaoWenBenYanSe", L"K-ChaJiaXianYanSe",
        L"K-ChaJiaKuangBeiJingSe", L"K-ChaJiaKuangBianKuangSe", L"K-ChaJiaKuangBiaoTiBeiJingSe",
        L"K-ChaJiaKuangBiaoTiWenBenSe", L"K-ChaJiaKuangWenBenSe", L"DieJiaShangPinYanSe", L"DieJiaShangPinYanSe1",
        L"DieJiaShangPinYanSe2", L"DieJiaShangPinYanSe3", L"Q-ColorID1", L"Q-ColorID2", L"Q-ColorID3", L"Q-ColorID4",
        L"Q-Flash", L"Q-Selected", L"T-ZhuXianYanSe", L"T-JunJiaXianYanSe", L"T-ZuoShouJiaXianYanSe",
        L"T-WuJianXiuPanXianYanSe", L"TimeBianKuangYanSe", L"BiaoTiLanBeiJingYanSe", L"BiaoTiLanWenBenYanSe",
        L"K-CaiDanJieDianXuanZhongWenBenSe", L"K-CaiDanJieDianYiDongSe", L"K-CaiDanXiangWenBenSe",
        L"K-CaiDanXiangXuanZhongWenBenSe", L"K-CaiDanXiangYiDongYanSe", L"PVT-ShangZhangYanSe", L"PVT-XiaDieYanSe",
        L"PVT-PingPanYanSe", L"PVT-BigVolumeYanSe", L"PVG-XinJiaBeiJingSe", L"PVG-JiHuoBianKuangSe",
        L"PVG-JiHuoWenBenSe", L"PVG-JiHuoBeiJingSe", L"SGL-GaoLiangBeiJingYanSe", L"STAQ-WenBenYanSe",
        L"STAQ-WenBenHoveYanSe"};
    // The keys are plain ASCII, so copying them character by character into a narrow string is
    // enough for the failure message.
    for (const wchar_t* key : colors) EXPECT_TRUE(qvtheme::hasColor(key)) << std::string(key, key + std::wcslen(key));
    for (int n = 1; n <= 10; ++n) EXPECT_TRUE(qvtheme::hasColor(L"K-ZhiBiao" + std::to_wstring(n) + L"YanSe")) << n;
    const wchar_t* fonts[] = {L"ZuoBiaoKeDuoZiTi", L"ZuoBiaoKeDuZiTi", L"K-ChaJiaKuangShuJuZiTi", L"K-ChaJiaKuangWenBenZiTi",
                              L"K-ChaJiaKuangBiaoTiZiTi", L"TuLiQuZiTi", L"BiaoTiLanZiTi", L"K-CaiDanJieDianZiTi",
                              L"K-CaiDanXiangZiTi", L"CMD-WenBenZiTi", L"FINA-WenBenZiTi", L"PVT-BiaoTiLanZiTi",
                              L"PVT-WenBenZiTi", L"SGL-WenBenDaZiTi", L"SGL-WenBenZiTi", L"SGL-ShuJuZiTi",
                              L"SGL-PanKouZiTi", L"SGL-GaoLiangZiTi", L"SGL-GaoLiangXiaoZiTi", L"SGL-GaoLiangDaZiTi",
                              L"STAQ-WenBenZiTi", L"Q-WenBenZiTi"};
    for (const wchar_t* key : fonts) EXPECT_TRUE(qvtheme::hasFont(key)) << std::string(key, key + std::wcslen(key));
    // The log has to be empty as well, so a theme that causes complaints fails even with every key
    // in place.
    EXPECT_TRUE(errorLog().empty()) << errorLog();
}

// Contrast of two colours as the web's accessibility guidelines measure it,
// 1 (the same) to 21 (black on white).
double contrast(COLORREF a, COLORREF b) {
    // Each channel is scaled to 0 to 1 and freed of its sRGB curve before weighting. The weights
    // add up to 1, so black gives 0 and white gives 1.
    auto luminance = [](COLORREF c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(plat::redOf(c)) + 0.7152 * channel(plat::greenOf(c)) + 0.0722 * channel(plat::blueOf(c));
    };
    const double x = luminance(a), y = luminance(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter. Adding 0.05
    // avoids a division by zero for black and sets the upper end: 1.05 / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// A quote list's figures stay readable on each ground a cell has: plain,
// selected and flashing after a change (3:1, the guidelines' floor for
// figures this size and weight).
TEST_F(ThemeTest, QuoteFiguresReadOnEveryGroundOfACell) {
    // Three grounds with four figure colours make twelve pairs. EXPECT lets the loop continue, so
    // one run names every pair that falls short.
    for (const wchar_t* ground : {L"BeiJingYanSe", L"Q-Selected", L"Q-Flash"})
        for (const wchar_t* figure : {L"ShangZhangYanSe", L"XiaDieYanSe", L"PingPanYanSe", L"Q-ColorID4"})
            EXPECT_GE(contrast(IGetColor(ground), IGetColor(figure)), 3.0)
                << plat::text::toUtf8(figure) << " on " << plat::text::toUtf8(ground);
    // The flash still shows against the plain ground.
    EXPECT_GE(contrast(IGetColor(L"BeiJingYanSe"), IGetColor(L"Q-Flash")), 1.3);
}

TEST_F(ThemeTest, ValuesAreReadFromTheThemeFile) {
    const auto file = home_->root() / "sys" / "other.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // load reads it. Bad has two numbers instead of three and TooBig has a channel above 255; the
    // four escaped bytes are the GBK form of the face name checked below.
    std::ofstream(file) << "[Color]\nBeiJingYanSe=1,2,3\nBad=1,2\nTooBig=300,0,0\n[Font]\nQ-WenBenZiTi=\xCB\xCE\xCC\xE5,14,700\nNoHeight=x\n";
    ASSERT_TRUE(qvtheme::load(file));
    EXPECT_EQ(IGetColor(L"BeiJingYanSe"), plat::rgb(1, 2, 3));
    // A malformed entry is left out on its own, while the valid ones in the same file still count.
    EXPECT_FALSE(qvtheme::hasColor(L"Bad"));
    EXPECT_FALSE(qvtheme::hasColor(L"TooBig"));
    const LOGFONTW f = IGetFont(L"Q-WenBenZiTi");
    // A negative lfHeight means the height of the characters, not of the whole cell, so size 14 is
    // stored as -14 and toFont turns it back.
    EXPECT_EQ(f.lfHeight, -14);
    EXPECT_EQ(f.lfWeight, 700);
    EXPECT_EQ(std::wstring(f.lfFaceName), L"宋体");
    EXPECT_EQ(qvtheme::toFont(f), (plat::Font{L"宋体", 14, 700}));
    EXPECT_FALSE(qvtheme::hasFont(L"NoHeight"));
}

TEST_F(ThemeTest, UnloadingGoesBackToTheInstallationsThemeAtTheNextUse) {
    // Taken before the other file is loaded, as the value to come back to.
    const COLORREF installed = IGetColor(L"BeiJingYanSe");
    const auto file = home_->root() / "sys" / "other.ini";
    std::ofstream(file) << "[Color]\nBeiJingYanSe=1,2,3\n";
    ASSERT_TRUE(qvtheme::load(file));
    ASSERT_EQ(IGetColor(L"BeiJingYanSe"), plat::rgb(1, 2, 3));
    qvtheme::unload();
    // No load call precedes this: the lookup itself has to bring the installed theme back.
    EXPECT_EQ(IGetColor(L"BeiJingYanSe"), installed);
    // This key isn't in other.ini, so finding it shows that the installed theme is in use again
    // and not just one colour restored.
    EXPECT_TRUE(qvtheme::hasColor(L"UI-KongJianBeiJingSe"));
}

TEST_F(ThemeTest, AnUnknownKeyGivesTheFallbackAndOneLogLine) {
    EXPECT_EQ(IGetColor(L"NoSuchYanSe"), qvtheme::kFallbackColor);
    // Asked twice on purpose: the fallback comes back both times, but the log below may hold only
    // one line for the key. The font key is treated the same way.
    EXPECT_EQ(IGetColor(L"NoSuchYanSe"), qvtheme::kFallbackColor);
    const LOGFONTW f = IGetFont(L"NoSuchZiTi");
    EXPECT_EQ(qvtheme::toFont(f), plat::Font{});
    IGetFont(L"NoSuchZiTi");
    const std::string log = errorLog();
    EXPECT_EQ(count(log, "NoSuchYanSe"), 1) << log;
    EXPECT_EQ(count(log, "NoSuchZiTi"), 1) << log;
}

TEST_F(ThemeTest, TheThemeDressesTheNativeControls) {
    // The test applies nothing itself, so the theme must already have reached the native controls
    // by the time the fixture is set up.
    const plat::NativeTheme native = plat::currentNativeTheme();
    EXPECT_EQ(native.base, IGetColor(L"UI-KongJianBeiJingSe"));
    EXPECT_EQ(native.text, IGetColor(L"UI-KongJianWenBenSe"));
    EXPECT_EQ(native.highlight, IGetColor(L"UI-XuanZhongBeiJingSe"));
    // Dark surfaces under light text.
    auto luminance = [](plat::Color c) { return plat::redOf(c) * 3 + plat::greenOf(c) * 6 + plat::blueOf(c); };
    // The weights 3, 6 and 1 add up to 10, so the scale runs from 0 to 2550. The limit of 500
    // equals a grey of 50, and 1500 a grey of 150.
    EXPECT_LT(luminance(native.base), 500);
    EXPECT_LT(luminance(native.window), 500);
    EXPECT_GT(luminance(native.text), 1500);
}

}  // namespace
}  // namespace qvui::test
