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

// Everything is installed in one folder, so the installation folder (0),
// the system data folder (1) and the download root (4) are all the root;
// numbers nobody uses give an empty string.
std::string CQvPathMgr::GetPath(int index) const {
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
