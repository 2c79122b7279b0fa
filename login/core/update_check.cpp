/*
 * Runs the same download under each connection setting in order and stops at the first success,
 * whose index is the result.
 */
#include "update_check.h"

#include "login_log.h"

int DownloadUpgradeList(const std::string& url, const std::array<stHttpConnection, 4>& attempts,
                        const std::filesystem::path& target) {
    launcherLog().Write(L"开始下载: %ls", Utf8ToWide(url).c_str());
    for (int mode = 0; mode < static_cast<int>(attempts.size()); ++mode) {
        if (HttpDownloadFile(url, attempts[mode], target.string(), true, nullptr, false) == HTTP_OK) {
            launcherLog().Write(L"下载成功到: %ls\n", Utf8ToWide(target.string()).c_str());
            return mode;
        }
        // The error text is read here, before the next attempt can set another.
        launcherLog().Write(L"下载失败, URL=%ls, Error=%ls\n", Utf8ToWide(url).c_str(),
                            AnsiToWide(HttpLastError()).c_str());
    }
    return -1;
}
