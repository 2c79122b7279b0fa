#pragma once
// The product descriptor `talvor.xml`: the launcher's service addresses,
// installed versions, dialog title and pictures, and the login list's path.
// Getters return GBK text and the key's default when the key is missing.
// No lock: the main instance lives on the UI thread; the installation
// worker uses an instance of its own.

#include <filesystem>
#include <memory>
#include <string>

#include <boost/property_tree/ptree.hpp>

class CProductDescriptor {
public:
    bool Open(const std::filesystem::path& path);
    bool Reload(const std::filesystem::path& path);

    std::string GetVersion() const;
    std::string GetCurrentVersion() const;
    std::string GetCurrentConfigVersion() const;
    std::string GetDataVersion() const;
    std::string GetData() const;
    std::string GetIncData() const;
    std::string GetJsonData() const;
    std::string GetLogin() const;
    std::string GetPassport() const;
    std::string GetThirdPassport() const;
    std::string GetQqAuthorize() const;
    std::string GetSinaAuthorize() const;
    std::string GetThirdHelp() const;
    std::string GetRegUser() const;
    std::string GetFindPwd() const;
    std::string GetCompany() const;
    std::string GetTitle() const;
    std::string GetBkgndLogin() const;
    std::string GetBkgndUpdate() const;
    bool IsReboot() const;

    // Rewrite one key of the file last opened, on a fresh copy of the file;
    // this object's getters keep their values until Reload.
    bool SetCurrentVersion(const std::string& text);
    bool SetLastVersion(const std::string& text);
    bool SetCurrentConfigVersion(const std::string& text);

private:
    std::string Text(const char* key, const char* fallback) const;
    bool SetKey(const char* key, const std::string& text);

    boost::property_tree::ptree tree_;
    std::filesystem::path path_;
};
