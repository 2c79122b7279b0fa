// The exports of the in-process server: registration in plat's class
// registry under both program ids and the class id.
#include <cstdint>

#include "dyn_gif_impl.h"
#include "system/system.h"
#include "ui/com_registry.h"

namespace {

constexpr std::int32_t kRegistrationFailed = static_cast<std::int32_t>(0x80004005);  // E_FAIL

std::filesystem::path dynGifLibraryPath() {
    // The address of a function in this library tells which module is meant, so the folder is the
    // library's and not that of the program that loaded it.
    return plat::sys::moduleFolder(reinterpret_cast<const void*>(&DllRegisterServer)) / dyngif::kLibraryFile;
}

}  // namespace

extern "C" {

std::int32_t DllRegisterServer() {
    bool ok = true;
    for (const char* progId : {dyngif::kProgId, dyngif::kVersionIndependentProgId}) {
        plat::com::Registration r;
        r.progId = progId;
        r.clsid = dyngif::kClsid;
        r.library = dynGifLibraryPath();
        r.className = dyngif::CDynGifCtl::classInfo.name();
        // The call stands before && ok so that the second program id is registered even when the
        // first one failed; a single failure still makes the whole result a failure.
        ok = plat::com::registerServer(r) && ok;
    }
    return ok ? dyngif::kDynOk : kRegistrationFailed;
}

std::int32_t DllUnregisterServer() {
    bool ok = true;
    for (const char* progId : {dyngif::kProgId, dyngif::kVersionIndependentProgId})
        ok = plat::com::unregisterServer(progId) && ok;
    return ok ? dyngif::kDynOk : kRegistrationFailed;
}

// One living control is enough to answer kDynFalse, which asks the host to keep the library
// loaded.
std::int32_t DllCanUnloadNow() { return dyngif::CDynGifCtl::living() == 0 ? dyngif::kDynOk : dyngif::kDynFalse; }

// Any nonzero value registers; the text argument is ignored.
std::int32_t DllInstall(int install, const wchar_t*) { return install ? DllRegisterServer() : DllUnregisterServer(); }
}
