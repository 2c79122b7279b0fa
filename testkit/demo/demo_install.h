#pragma once
// The files of the demo installation folder that do not depend on where the
// peers listen: the programs (hard links to the build's), the resource files
// (copied once, so the programs may change them), the seeded databases, the
// demo users' groups and the launcher's remembered account.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace testkit::world {
class World;
}

namespace testkit::demo {

// True when `folder` is owned by the user running this process (or does
// not exist yet, in which case its nearest existing parent is checked).
bool ownedByThisUser(const std::filesystem::path& folder);

// Links every program and shared library of the build's `programs` folder
// into `folder` (links are renewed, so a rebuild is picked up) and copies
// each resource file that `folder` does not have yet. Test programs and
// benchmarks stay out.
bool installPrograms(const std::filesystem::path& programs, const std::filesystem::path& folder, std::string& error);

// The databases of the world, the demo users' custom groups and the
// launcher's account list.
bool seedInstallation(const world::World& world, const std::filesystem::path& folder, std::string& error);

// The installation's desktop entry "TalvorLogin.desktop" (the launcher in
// the folder, started in the folder, with the folder's talvor.svg icon), as
// the launcher's own shortcuts are made.
bool writeDesktopEntry(const std::filesystem::path& folder);
// A path as the one argument of a desktop entry's Exec line, quoted and
// escaped as the entry format asks.
std::string desktopExecArgument(const std::string& path);

// Writes `text` to `file` (folders made on the way), replacing it through a
// temporary file; mode 0600 when `secret`.
bool writeTextFile(const std::filesystem::path& file, const std::string& text, bool secret);

// The demo user's first custom-group goods (the first A share of the
// world), which the seed gives a drawn trend line.
std::uint32_t firstGroupGoods(const world::World& world);

// The seeded trend line: a segment (drawing tool 1) on the daily K-line's
// main block, from the low kDemoLineSpan trading days before the last day
// that closed before the world's last day (the day the market trades live,
// whose high is not reached yet) to that day's high.
inline constexpr int kDemoLineType = 1;
inline constexpr std::size_t kDemoLineSpan = 60;
inline constexpr const char* kDemoLineBlock = "k_graph";
// The line's two days (YYYYMMDD): where it starts and where it ends; zeros
// when the world has too few days.
struct DemoLineDays {
    int from = 0;
    int to = 0;
};
DemoLineDays demoLineDays(const world::World& world);

// The demo user's own formula, in the formula library's text form, compiled
// and written to Data/UserFml.fal by the seed.
inline constexpr const char* kDemoFormulaName = "演示均线";
inline constexpr const char* kDemoFormulaText =
    "formula: 演示均线\n"
    "kind: 0\n"
    "group: 我的指标\n"
    "description: 演示用户的双均线\n"
    "param: SHORT 10 2 120 1\n"
    "param: LONG 30 5 250 1\n"
    "overlay: 1\n"
    "usage: 短均线上穿长均线为买入参考。\n"
    "source:\n"
    "MAS:MA(CLOSE,SHORT);\n"
    "MAL:MA(CLOSE,LONG);\n"
    "end\n";

// The demo user's saved page, as "保存页面" writes it, in both page folders
// of the installation (QvPage/1280 and QvPage/1024): the daily K-line with
// the user's own formula over the candles and MACD and VOL below, the quote
// panel and the tick list beside it. The user opens it with "打开页面".
inline constexpr const char* kDemoPageName = "演示K线.pag";
inline constexpr const wchar_t* kDemoPageSubCharts[] = {L"MACD", L"VOL"};
// The height of the quote panel's form above the tick list.
inline constexpr int kDemoPagePanelHeight = 180;

// Writes the saved page into `pageFolder` for a screen of `width` x
// `height` pixels; false when it could not be written.
bool writeDemoPage(const std::filesystem::path& pageFolder, int width, int height);

// The marker seed() leaves once everything was written.
inline constexpr const char* kSeededMarker = ".demo-seeded";
// The demo custom-stock service's groups of every user, kept between runs
// as the real service keeps them (a fresh seed starts them over).
inline constexpr const char* kCustomStocksFile = ".demo-custom-stocks";

}  // namespace testkit::demo
