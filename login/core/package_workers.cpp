/*
 * Runs the installation of a downloaded package from unpacking to the recorded version numbers.
 * Both workers go through unpackAndMove and touch the descriptor and the login list only after it
 * succeeds. A program package may go to a different folder than the running installation, and then
 * the accounts are copied there. A configuration package stays in the install folder.
 */
#include "package_workers.h"

#include <atomic>
#include <unistd.h>

#include "login_log.h"
#include "product_descriptor.h"

namespace fs = std::filesystem;

namespace login {
namespace {

// Process id and counter give each job its own folder beside the package, such as "unpack-4321-1"
// and then "unpack-4321-2".
fs::path unpackFolderFor(const fs::path& package) {
    static std::atomic<int> serial{0};
    return package.parent_path() /
           ("unpack-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
}

std::wstring wide(const fs::path& path) { return Utf8ToWide(path.string()); }

// Unpacks and moves the package over `target`; false when any step failed.
bool unpackAndMove(const InstallJob& job, const fs::path& target, const wchar_t* failedNames) {
    const fs::path unpack = unpackFolderFor(job.package);
    std::string error;
    // On failure the target has not been touched yet.
    if (!UnpackPackage(job.package, unpack, job.unpack, error)) {
        launcherLog().Write(L"解压失败: %ls, Error=%ls", wide(job.package).c_str(),
                            Utf8ToWide(error).c_str());
        return false;
    }
    launcherLog().Write(L"解压到: %ls", wide(unpack).c_str());
    std::vector<std::string> failed;
    std::string names;
    const bool moved = MoveTree(unpack, target, target, failed, &names);
    if (!names.empty()) launcherLog().Write(failedNames, Utf8ToWide(names).c_str());
    // Tested apart from names, which stays empty when only files in sub-folders failed.
    if (!failed.empty()) {
        // The old files must be renamed first, so that the new copies find their names free.
        BackupFailedFiles(target, failed);
        MoveFailedFiles(unpack, target, failed);
    }
    if (!moved) {
        launcherLog().Write(L"更新文件失败: %ls", wide(target).c_str());
        return false;
    }
    launcherLog().Write(L"更新文件成功到: %ls", wide(target).c_str());
    return true;
}

void resetDataVersion(CLoginList& list) {
    list.SetCurrentConfigVer(0);
    // Save without a path writes to the file the list was opened from.
    list.Save();
    launcherLog().Write(L"数据版本号置0完成");
}

}  // namespace

std::string programPackageUrl(const CUpgradeList& list, int installedVersion) {
    stUpgradePackage entry;
    return list.FindPackage(installedVersion, entry) ? entry.Pack : list.GetAppPack();
}

std::string configPackageUrl(const CUpgradeList& list, int installedConfigVersion) {
    stUpgradeConfig entry;
    return list.FindConfig(installedConfigVersion, entry) ? entry.Pack : list.GetConfigPack();
}

// A trailing slash leaves the path without a file name, so the parent is taken to get the real
// last folder. Thus "/opt/QirvoOstrel/" becomes "/opt/QirvoOstrel" and the result is
// "/opt/Qirvo/新Zerl". Other folders are returned unchanged.
fs::path programTargetFolder(const fs::path& installFolder) {
    const fs::path folder = installFolder.has_filename() ? installFolder : installFolder.parent_path();
    if (folder.filename().string().find("QirvoOstrel") == std::string::npos) return installFolder;
    return folder.parent_path() / "Qirvo" / "\xE6\x96\xB0Zerl";  // 新Zerl
}

bool InstallProgramPackage(const InstallJob& job, const CUpgradeList& list, int installedVersion,
                           fs::path& target) {
    // Set before any step that can fail, so the caller knows the folder even when the result is
    // false.
    target = programTargetFolder(job.installFolder);
    std::error_code ec;
    fs::create_directories(target, ec);
    launcherLog().Write(L"开始更新文件到 %ls...", wide(target).c_str());
    // A partly moved installation keeps its old version numbers, so the
    // next start offers the package again.
    if (!unpackAndMove(job, target, L"更新失败文件: %ls")) return false;

    // The descriptor is opened after the move because the package may bring its own talvor.xml,
    // which would overwrite versions written earlier.
    CProductDescriptor installed;
    installed.Open(target / "talvor.xml");
    installed.SetLastVersion(std::to_string(installedVersion));
    installed.SetCurrentVersion(std::to_string(list.GetCurrentAppVersion()));
    stUpgradePackage entry;
    // A configuration version of 0 in the incremental entry counts as not given. With 40 in the
    // entry and 45 in the list, 40 is written; with 0 in the entry, 45 is.
    const int config = list.FindPackage(installedVersion, entry) && entry.CurrentConfigVersion != 0
                           ? entry.CurrentConfigVersion
                           : list.GetCurrentConfigVersion();
    installed.SetCurrentConfigVersion(std::to_string(config));
    launcherLog().Write(L"更改版本信息完成");

    if (job.loginList) {
        // In a new folder the accounts and the current user are carried over into the list there.
        // The application's own list stays unchanged in this branch.
        if (target != job.installFolder) {
            CLoginList moved;
            const fs::path path = target / job.loginPath;
            moved.Open(path);
            std::vector<stLoginUser> users;
            job.loginList->GetUsers(users);
            moved.AddUsers(users);
            moved.SetCurrentUser(job.loginList->GetCurrentUser());
            moved.SetCurrentConfigVer(0);
            moved.Save(path);
            launcherLog().Write(L"数据版本号置0完成");
        } else {
            resetDataVersion(*job.loginList);
        }
    }
    return true;
}

// Writes only the configuration version; the program versions in the descriptor stay as they are.
// The target is the install folder itself, without the mapping of programTargetFolder.
bool InstallConfigPackage(const InstallJob& job, int latestConfigVersion) {
    launcherLog().Write(L"开始更新配置文件到 %ls...", wide(job.installFolder).c_str());
    if (!unpackAndMove(job, job.installFolder, L"更新配置失败文件: %ls")) return false;
    CProductDescriptor installed;
    installed.Open(job.installFolder / "talvor.xml");
    installed.SetCurrentConfigVersion(std::to_string(latestConfigVersion));
    launcherLog().Write(L"更改配置信息的版本号完成(%d)", latestConfigVersion);
    if (job.loginList) resetDataVersion(*job.loginList);
    return true;
}

}  // namespace login
