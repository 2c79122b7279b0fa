/*
 * Reads the product descriptor into a tree and answers the getters from that copy. The setters go
 * another way: they read the file again, change one key and write it back, leaving the copy alone.
 * Open has to come first, since it stores the path that the setters use.
 */
#include "product_descriptor.h"

#include "atomic_write.h"
#include "xml_file.h"

bool CProductDescriptor::Open(const std::filesystem::path& path) {
    // Stored before reading, so the path is kept even when the file cannot be read.
    path_ = path;
    return login::readXmlFile(path, tree_);
}

bool CProductDescriptor::Reload(const std::filesystem::path& path) {
    // Clearing first keeps values of the former file from surviving a failed read.
    tree_.clear();
    return Open(path);
}

std::string CProductDescriptor::Text(const char* key, const char* fallback) const {
    // The dot separates levels in a property tree path, so "Login" is looked up as
    // "TalvorUpdate.Login".
    return login::textAt(tree_, std::string("TalvorUpdate.") + key, fallback);
}

// The title default is the product's own name in GBK.
static const char kDefaultTitle[] = "\xD0\xC2Zerl";  // 新Zerl

// With an empty fallback, a caller cannot tell a missing key from an empty one.
std::string CProductDescriptor::GetVersion() const { return Text("Version", ""); }
std::string CProductDescriptor::GetCurrentVersion() const { return Text("CurrentVersion", ""); }
std::string CProductDescriptor::GetCurrentConfigVersion() const {
    return Text("CurrentConfigVersion", "");
}
std::string CProductDescriptor::GetDataVersion() const { return Text("DataVersion", ""); }
std::string CProductDescriptor::GetData() const { return Text("Data", ""); }
std::string CProductDescriptor::GetIncData() const { return Text("IncData", ""); }
std::string CProductDescriptor::GetJsonData() const { return Text("JsonData", ""); }
std::string CProductDescriptor::GetLogin() const { return Text("Login", ""); }
std::string CProductDescriptor::GetPassport() const { return Text("Passport", ""); }
std::string CProductDescriptor::GetThirdPassport() const { return Text("ThirdPassport", ""); }
std::string CProductDescriptor::GetQqAuthorize() const { return Text("qqAuthorize", ""); }
std::string CProductDescriptor::GetSinaAuthorize() const { return Text("sinaAuthorize", ""); }
std::string CProductDescriptor::GetThirdHelp() const { return Text("ThirdHelp", ""); }
std::string CProductDescriptor::GetRegUser() const { return Text("RegUser", ""); }
std::string CProductDescriptor::GetFindPwd() const { return Text("FindPwd", ""); }
std::string CProductDescriptor::GetCompany() const { return Text("Company", ""); }
std::string CProductDescriptor::GetTitle() const { return Text("Title", kDefaultTitle); }
std::string CProductDescriptor::GetBkgndLogin() const {
    return Text("bkgnd_login", "bg-login.gif");
}
std::string CProductDescriptor::GetBkgndUpdate() const {
    return Text("bkgnd_update", "bg-update.gif");
}

bool CProductDescriptor::IsReboot() const {
    // A missing or non-numeric value gives 0 and thus false, as do "0" and "-1"; "1" or "2" give
    // true.
    return tree_.get_optional<int>("TalvorUpdate.Reboot").value_or(0) > 0;
}

// Working on a fresh read keeps changes written to the file since Open, including those of a
// setter called just before.
bool CProductDescriptor::SetKey(const char* key, const std::string& text) {
    boost::property_tree::ptree fresh;
    // Stopping on a failed read matters: writing would otherwise replace the whole descriptor with
    // a file holding just this one key.
    if (path_.empty() || !login::readXmlFile(path_, fresh)) return false;
    fresh.put(std::string("TalvorUpdate.") + key, text);
    return login::writeXmlFile(path_, fresh, login::kSharedFileMode);
}

// The new value reaches GetCurrentVersion only after the file is read again. False means that
// nothing was opened, or that reading or writing failed.
bool CProductDescriptor::SetCurrentVersion(const std::string& text) {
    return SetKey("CurrentVersion", text);
}
bool CProductDescriptor::SetLastVersion(const std::string& text) {
    return SetKey("LastVersion", text);
}
bool CProductDescriptor::SetCurrentConfigVersion(const std::string& text) {
    return SetKey("CurrentConfigVersion", text);
}
