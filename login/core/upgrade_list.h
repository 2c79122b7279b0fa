#pragma once
// The upgrade list `QvTemp/version.xml` downloaded by the update check: the
// newest program and configuration versions, their full packages and the
// patch packages per installed version. Read only; Open appends to what the
// object holds, so each download is opened on a fresh object.

#include <filesystem>
#include <string>
#include <vector>

struct stUpgradePackage {
    int LastVersion = 0;
    int CurrentConfigVersion = 0;
    std::string Pack;
};

struct stUpgradeConfig {
    int LastVersion = 0;
    std::string Pack;
};

class CUpgradeList {
public:
    bool Open(const std::filesystem::path& path);

    const std::string& GetAppPack() const { return appPack_; }
    int GetCurrentAppVersion() const { return currentAppVersion_; }
    const std::string& GetConfigPack() const { return configPack_; }
    int GetCurrentConfigVersion() const { return currentConfigVersion_; }
    std::size_t packageCount() const { return packages_.size(); }
    std::size_t configCount() const { return configs_.size(); }

    bool FindPackage(int version, stUpgradePackage& out) const;
    bool FindConfig(int version, stUpgradeConfig& out) const;

private:
    std::string appPack_;
    int currentAppVersion_ = 0;
    std::string configPack_;
    int currentConfigVersion_ = 0;
    std::vector<stUpgradePackage> packages_;
    std::vector<stUpgradeConfig> configs_;
    std::filesystem::path path_;
};
