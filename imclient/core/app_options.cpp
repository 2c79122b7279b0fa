/*
 * Reads id and option pairs from an XML file into a table, and also parses a port number and
 * creates per-user folders. LoadAppOptions fills whichever table it is given, but GetAppOption
 * looks in the process-wide one, so its values must be loaded into the table from
 * GetAppOptionTable. Both folder functions rely on IsPlainUserName to keep a user name to a single
 * path component.
 */
#include "core/app_options.h"

#include <cwctype>
#include <memory>
#include <system_error>

#include "core/xml_file.h"
#include "text/text.h"

namespace {

// Returned by reference so that FreeAppOptionTable can empty the pointer and GetAppOptionTable can
// fill it again.
std::unique_ptr<CAppOptionTable>& processTable() {
    static std::unique_ptr<CAppOptionTable> table;
    return table;
}

std::filesystem::path ensureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) std::filesystem::create_directories(folder, ec);
    return folder;
}

}  // namespace

CAppOptionTable* GetAppOptionTable() {
    auto& table = processTable();
    if (!table) table = std::make_unique<CAppOptionTable>();
    return table.get();
}

int LoadAppOptions(const std::wstring& fileName, const std::filesystem::path& folder,
                   CAppOptionTable* table) {
    if (table == nullptr) return 0;
    // Cleared before anything can fail, so a result of 0 leaves an empty table and not the old
    // values.
    ClearAppOptions(table);
    if (fileName.empty() || folder.empty()) return 0;
    auto doc = imcore::readXmlFile(folder, std::filesystem::path(plat::text::toUtf8(fileName)), "option", "options");
    if (!doc) return 0;
    for (const TiXmlElement* option = doc->RootElement()->FirstChildElement("AppOption");
         option != nullptr; option = option->NextSiblingElement("AppOption")) {
        // emplace keeps the first value of a repeated id, even an empty one.
        table->entries.emplace(imcore::attributeText(*option, "id"),
                               imcore::attributeText(*option, "option"));
    }
    return 1;
}

// An unknown id and a stored empty value look the same to the caller.
std::wstring GetAppOption(const std::wstring& id) {
    const auto& entries = GetAppOptionTable()->entries;
    auto it = entries.find(id);
    return it == entries.end() ? std::wstring() : it->second;
}

void ClearAppOptions(CAppOptionTable* table) {
    if (table) table->entries.clear();
}

void FreeAppOptionTable(CAppOptionTable* table) {
    if (table == nullptr) return;
    ClearAppOptions(table);
    auto& owned = processTable();
    // The process-wide table belongs to its unique_ptr and must be released through it; a plain
    // delete would free it twice.
    if (owned.get() == table)
        owned.reset();
    else
        delete table;
}

// Text after the digits is ignored: " +8080x" gives 8080, while "", "-5", "0" and "70000" give
// 8000.
int PortFromOption(const std::wstring& value) {
    constexpr int kDefaultPort = 8000;
    std::size_t i = 0;
    while (i < value.size() && std::iswspace(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == L'+' || value[i] == L'-')) negative = value[i++] == L'-';
    long long port = 0;
    bool digits = false;
    for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i) {
        digits = true;
        port = port * 10 + (value[i] - L'0');
        // Checked after each digit, so port never exceeds 655359 and cannot overflow.
        if (port > 65535) return kDefaultPort;
    }
    if (!digits || negative || port == 0) return kDefaultPort;
    return static_cast<int>(port);
}

bool IsPlainUserName(const std::wstring& userName) {
    // The length 3 is needed to include the null character, where a plain literal would end.
    return !userName.empty() && userName != L"." && userName != L".." &&
           userName.find_first_of(std::wstring_view(L"/\\\0", 3)) == std::wstring::npos;
}

std::filesystem::path GetUserFolder(const std::filesystem::path& dataFolder,
                                    const std::wstring& userName) {
    if (!IsPlainUserName(userName)) return {};
    // The empty last part adds a trailing separator, as in "data/ann/".
    return ensureFolder(dataFolder / std::filesystem::path(plat::text::toUtf8(userName)) / "");
}

std::filesystem::path GetTempFolder(const std::filesystem::path& dataFolder,
                                    const std::wstring& userName) {
    const std::filesystem::path user = GetUserFolder(dataFolder, userName);
    if (user.empty()) return {};
    return ensureFolder(user / "temp" / "");
}
