/*
 * Keeps two lists of names and two notice keys in one section of an ini file, and builds the
 * address of a group's information page. Reading, storing and clearing all ask for the file path
 * again on each call, so nothing is cached here and each read goes back to the file API. Storing
 * replaces both lists whole; nothing is merged with what was there.
 */
#include "menu_seen_store.h"

#include "evaldesk/share_http.h"
#include "quantcore/data/formula_settings.h"
#include "qvutility.h"
#include "system/ini_file.h"

namespace {

constexpr const wchar_t* kSeenSection = L"CloudIndex";
constexpr std::size_t kSeenListChars = 2048;

// A missing key reads as empty text through the default argument. Longer text keeps only its first
// 2048 characters.
std::wstring kmenuSeenValue(const wchar_t* key) {
    std::wstring value = plat::sys::getPrivateProfileString(kSeenSection, key, L"", kmenu_CloudIndexFile());
    if (value.size() > kSeenListChars) value.resize(kSeenListChars);
    return value;
}

}  // namespace

std::filesystem::path kmenu_CloudIndexFile() {
    return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "QvCloudIndex.ini";
}

void kmenu_ReadSeenLists(std::wstring& type1, std::wstring& type2) {
    type1 = kmenuSeenValue(L"type1");
    type2 = kmenuSeenValue(L"type2");
}

void kmenu_StoreSeenLists(const std::wstring& type1, const std::wstring& type2) {
    const auto file = kmenu_CloudIndexFile();
    plat::sys::writePrivateProfileString(kSeenSection, L"type1", type1, file);
    plat::sys::writePrivateProfileString(kSeenSection, L"type2", type2, file);
}

// Touches neither type1 nor type2, so the seen lists survive a reset of the notice.
void kmenu_ClearNoticeKeys() {
    const auto file = kmenu_CloudIndexFile();
    plat::sys::writePrivateProfileString(kSeenSection, L"Flickering", L"0", file);
    plat::sys::writePrivateProfileString(kSeenSection, L"IndexName", L"", file);
}

std::wstring kmenu_GroupAlertUrl(std::uint32_t stockId, const std::string& groupId) {
    // The group id comes from the service's answer: escaped, it stays one
    // parameter of the address.
    return string2wstring(quantcore::data::formulaSettings().index_service_address +
                          "/kmrinner/kmrif/IndexGroupAlert?stockid=" + std::to_string(stockId) +
                          "&groupid=" + evaldesk::encodeUriComponent(groupId));
}
