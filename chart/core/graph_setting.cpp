/*
 * Loads chart settings from an ini file, writes four of them back, and answers lookups for period
 * names, candle fill and axis text sizes. Construction reads the ini keys first and then takes the
 * axis font from the theme; destruction saves. Title links follow a separate path: they are parsed
 * from XML when first asked for and then served from title_urls_.
 */
#include "graph_setting.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <tinyxml.h>

#include "qvutility.h"
#include "system/ini_file.h"
#include "text/xml_text.h"
#include "theme.h"
#include "ui/soft_check.h"
#include "ui/window.h"

namespace {

constexpr const wchar_t* kSection = L"Graph";

struct PeriodName {
    int code;
    const wchar_t* name;
};
constexpr PeriodName kPeriodNames[] = {
    {1, L"日线"},   {2, L"周线"},   {3, L"月线"},    {4, L"季线"},    {5, L"年线"},
    {6, L"1分钟"}, {7, L"5分钟"}, {8, L"15分钟"}, {9, L"30分钟"}, {10, L"小时"},
};

std::filesystem::path installedFolder() { return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)); }

// Binary mode keeps the bytes unchanged for the later encoding conversion. An empty file counts as
// read; only a failed open returns false.
bool readFile(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The text of a child element, or false when it is missing.
bool childText(const TiXmlElement& parent, const char* name, std::string& out) {
    const TiXmlElement* child = parent.FirstChildElement(name);
    if (child == nullptr) return false;
    // GetText gives null for an element without text, which counts as present with an empty
    // string; only a missing element fails.
    const char* text = child->GetText();
    out = text ? text : "";
    return true;
}

bool parseInt(const std::string& text, int& out) {
    std::size_t used = 0;
    try {
        // std::stoi throws when there is no number or it does not fit an int, and both become
        // false. Text after the digits is accepted, so "12abc" gives 12.
        out = std::stoi(text, &used);
    } catch (...) {
        return false;
    }
    return used > 0;
}

}  // namespace

CGraphSetting& CGraphSetting::instance() {
    static CGraphSetting setting(installedFolder() / "talvor.ini", installedFolder());
    return setting;
}

CGraphSetting::CGraphSetting(std::filesystem::path ini_file, std::filesystem::path folder)
    : ini_file_(std::move(ini_file)), folder_(std::move(folder)) {
    load_Settings();
    axis_font = qvtheme::font(L"ZuoBiaoKeDuoZiTi");
}

// The keys are written whether or not they changed, so edits made to them in the ini file while
// this object lives are overwritten.
CGraphSetting::~CGraphSetting() { save_Settings(); }

void CGraphSetting::load_Settings() {
    solid_bodies_.clear();
    period_names_.clear();
    title_urls_.clear();
    // Fill styles and period names come from constants here, not from the ini file. Clearing the
    // title links above makes the next get_TitleUrls read its file again.
    solid_bodies_[L"down"] = true;
    solid_bodies_[L"up"] = false;
    for (const auto& p : kPeriodNames) period_names_[p.code] = p.name;
    using plat::sys::getPrivateProfileInt;
    // The third argument is the value used when the key is missing.
    divided_info = getPrivateProfileInt(kSection, L"Divided_Info", 0, ini_file_);
    follow_k_value = getPrivateProfileInt(kSection, L"Follow_KValue", 0, ini_file_);
    signal_area_shown = getPrivateProfileInt(kSection, L"SignalArea_State1", 1, ini_file_) != 0;
    auto_change_group = getPrivateProfileInt(kSection, L"AutoChangeGroup", 1, ini_file_) != 0;
    auto_share = getPrivateProfileInt(kSection, L"is_auto_share", 0, ini_file_) != 0;
}

bool CGraphSetting::save_Settings() const {
    // Each write replaces the file through a temporary file (ini_file.h).
    using plat::sys::writePrivateProfileString;
    bool ok = writePrivateProfileString(kSection, L"Divided_Info", std::to_wstring(divided_info), ini_file_);
    // The write stands before "&& ok" so that it still runs after an earlier one failed; the
    // result is true only if all four succeed.
    ok = writePrivateProfileString(kSection, L"Follow_KValue", std::to_wstring(follow_k_value), ini_file_) && ok;
    ok = writePrivateProfileString(kSection, L"SignalArea_State1", signal_area_shown ? L"1" : L"0", ini_file_) &&
         ok;
    ok = writePrivateProfileString(kSection, L"AutoChangeGroup", auto_change_group ? L"1" : L"0", ini_file_) && ok;
    return ok;
}

int CGraphSetting::get_AxisTextWidth(const plat::Window* window, int mode) const {
    if (window == nullptr) return 50;
    // With the default of 9 digits, mode 1 measures seven characters. Clamping to 0 below matters
    // because a negative count would turn into a huge string length.
    const int digits = mode == 1 ? price_digits - 2 : price_digits;
    return plat::textExtent(axis_font, std::wstring(static_cast<std::size_t>(std::max(digits, 0)), L'5')).cx;
}

int CGraphSetting::get_TimeAxisHeight(const plat::Window* window) const {
    if (window == nullptr) return 20;
    // Only the height of the sample text is used, plus 5 pixels of spacing.
    return plat::textExtent(axis_font, L"55555555").cy + 5;
}

bool CGraphSetting::is_SolidBody(const std::wstring& key) const {
    const auto found = solid_bodies_.find(key);
    // An unknown key counts as hollow.
    return found != solid_bodies_.end() && found->second;
}

std::wstring CGraphSetting::get_PeriodName(int code) const {
    if (period_names_.empty() || code == 0) return {};
    const auto found = period_names_.find(code);
    return found == period_names_.end() ? std::wstring() : found->second;
}

bool CGraphSetting::get_TitleUrls(std::vector<stTitleUrl>& out) {
    // An empty cache triggers a load, so a file that yields no links is read again on each call.
    // On failure the caller's vector stays untouched.
    if (title_urls_.empty() && !load_TitleUrls()) return false;
    out = title_urls_;
    return true;
}

// The file is GBK; its texts are converted explicitly. The first child that
// is not a complete entry (a comment included) ends the load with what came
// before it, as a reader that stops on the first fault.
bool CGraphSetting::load_TitleUrls() {
    std::string bytes;
    if (!readFile(folder_ / "title_url.xml", bytes)) return false;
    TiXmlDocument doc;
    // The legacy encoding makes TinyXML pass the bytes through without treating them as UTF-8,
    // which leaves the conversion to string2wstring below.
    if (!plat::xml::parse(doc, bytes, (folder_ / "title_url.xml").string(), TIXML_ENCODING_LEGACY)) {
        plat::softFailure("title links", plat::xml::errorText(doc));
        return false;
    }
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr || std::string(root->Value()) != "title_url") return false;
    for (const TiXmlNode* node = root->FirstChild(); node != nullptr; node = node->NextSibling()) {
        const TiXmlElement* item = node->ToElement();
        if (item == nullptr) return false;
        std::string id, name, url, popUrl;
        stTitleUrl entry;
        // Children are found by name, so their order within an item does not matter. The entry is
        // added only once all four are present and the id is a number; an empty url element is
        // accepted, a missing one is not.
        if (!childText(*item, "id", id) || !parseInt(id, entry.id) || !childText(*item, "name", name) ||
            !childText(*item, "url", url) || !childText(*item, "pop_url", popUrl))
            return false;
        entry.name = string2wstring(name);
        entry.url = string2wstring(url);
        entry.pop_url = string2wstring(popUrl);
        title_urls_.push_back(std::move(entry));
    }
    return true;
}
