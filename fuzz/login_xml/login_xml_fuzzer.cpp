// The launcher's XML readers over arbitrary bytes. The first byte picks the
// reader; the rest is the file. Every getter is read; a login list that
// opened is saved and read back with the same accounts.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "login/core/login_list.h"
#include "login/core/product_descriptor.h"
#include "login/core/token_files.h"
#include "login/core/upgrade_list.h"

namespace {

// Calling the getters is the whole test, so their results are dropped; a file that Open refuses
// ends the run without counting as a failure.
void readDescriptor(const std::filesystem::path& file) {
    CProductDescriptor descriptor;
    if (!descriptor.Open(file)) return;
    descriptor.GetVersion();
    descriptor.GetCurrentVersion();
    descriptor.GetCurrentConfigVersion();
    descriptor.GetDataVersion();
    descriptor.GetData();
    descriptor.GetIncData();
    descriptor.GetLogin();
    descriptor.GetPassport();
    descriptor.GetThirdPassport();
    descriptor.GetTitle();
    descriptor.GetBkgndLogin();
    descriptor.IsReboot();
}

void readLoginList(const std::filesystem::path& file) {
    CLoginList list;
    if (!list.Open(file)) return;
    std::vector<stLoginUser> users;
    list.GetUsers(users);
    list.GetCurrentUser();
    list.GetCurrentConfigVer();
    list.GetAutoLogin();
    stLoginUser found;
    list.FindUserByFrom("qq", found);
    // The copy gets its own name, so saving leaves the input file as it was written.
    const auto copy = fuzz::processHome() / "login-copy.xml";
    list.Save(copy);
    CLoginList again;
    std::vector<stLoginUser> reread;
    if (!again.Open(copy)) __builtin_trap();
    again.GetUsers(reread);
    // Two reads of one list must agree on the number of accounts, so a user lost or doubled by the
    // round trip traps here.
    if (reread.size() != users.size()) __builtin_trap();
}

void readUpgradeList(const std::filesystem::path& file) {
    CUpgradeList list;
    if (!list.Open(file)) return;
    stUpgradePackage package;
    stUpgradeConfig config;
    // The version searched for comes from the list itself, so the file's own content reaches the
    // lookup.
    list.FindPackage(list.GetCurrentAppVersion(), package);
    list.FindConfig(0, config);
    list.GetAppPack();
    list.GetConfigPack();
}

void readToken(const std::filesystem::path& file) {
    // There is no Open result to check here, so the getters run whatever the file held.
    CTokenReader token(file);
    token.GetUserName();
    token.GetSnapCookie();
    token.GetLoginStateCookie();
    login::rejectionText(token.GetErrorCode());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    // byte() must come before rest(), or the picker would end up in the file. A first byte of 6
    // gives 6 % 4 = 2, the upgrade list.
    const int kind = input.byte() % 4;
    const auto bytes = input.rest();
    const auto file = fuzz::writeScratch("login-input.xml", bytes.data(), bytes.size());
    switch (kind) {
        case 0: readDescriptor(file); break;
        case 1: readLoginList(file); break;
        case 2: readUpgradeList(file); break;
        default: readToken(file); break;
    }
    return 0;
}
