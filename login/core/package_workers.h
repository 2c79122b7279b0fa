#pragma once
// The two installation workers of the software update: a downloaded
// program or configuration package is unpacked into "QvTemp", moved over
// the installation, and the installed versions are written into the
// installed copy of talvor.xml; the login list's data version is reset so
// that the next data update fetches a full archive.
//
// A worker runs on its own thread while the update dialog waits; it uses
// the application's login list, which nothing else touches meanwhile.

#include <filesystem>
#include <string>

#include "login_list.h"
#include "package_install.h"
#include "upgrade_list.h"

namespace login {

struct InstallJob {
    std::filesystem::path installFolder;
    std::filesystem::path package;   // QvTemp/NewPack.7z or QvTemp/configpack.7z
    CLoginList* loginList = nullptr; // the application's list
    std::string loginPath;           // the descriptor's TalvorUpdate.Login
    UnpackSettings unpack;
};

// The package to fetch for the installed version: the incremental entry for
// it when the list has one, else the full package.
std::string programPackageUrl(const CUpgradeList& list, int installedVersion);
std::string configPackageUrl(const CUpgradeList& list, int installedConfigVersion);

// Where a program package is installed: the install folder, or for an
// installation under the former product name the folder "Qirvo/新Zerl"
// beside it.
std::filesystem::path programTargetFolder(const std::filesystem::path& installFolder);

// True when installed (the caller posts 11), false on failure (12). When a
// file could not be moved over the installation the versions are not written.
bool InstallProgramPackage(const InstallJob& job, const CUpgradeList& list, int installedVersion,
                           std::filesystem::path& target);
bool InstallConfigPackage(const InstallJob& job, int latestConfigVersion);

}  // namespace login
