#include "qvutility.h"
#include "system/system.h"

namespace {

std::string withoutClosingSeparator(std::string folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

}  // namespace

CQvPathMgr& CQvPathMgr::Instance() {
    static CQvPathMgr instance;
    return instance;
}

CQvPathMgr::CQvPathMgr() : root_(withoutClosingSeparator(plat::sys::programFolder().string())) {}

bool CQvPathMgr::g_bMenuExPopup = false;

// Programs and their data live in the root (0), as does the cache and
// download folder (4); the system data (settings, theme, pictures, scripts,
// login list, XML resources) lives in "sys" under it (1). Numbers nobody
// uses give an empty string.
std::string CQvPathMgr::GetPath(int index) const {
    if (index == 1) return root_ + "/sys";
    return index >= 0 && index <= 4 ? root_ : std::string();
}

const std::string& CQvPathMgr::GetRootPath() const {
    return root_;
}

// Callers move the root before other threads read paths: the getters hand
// out the string itself, unlocked.
void CQvPathMgr::SetRootPath(const std::string& root) {
    root_ = withoutClosingSeparator(root);
}
