// Installation facts and circle chat names.
#include "core/install_info.h"

#include <gtest/gtest.h>

#include "purple/room_services.h"
#include "temp_folder.h"

namespace imtest {
namespace {

// "-1" stands for no login page and "0" for a page without a version. The value follows ":" or
// "=", loses the blanks and the carriage return around it, and comes from the first matching line,
// so 4.0 wins over 9.
TEST(InstallInfo, InstalledVersionComesFromTheLoginPage) {
    const struct {
        const char* page;  // nullptr: no file
        const wchar_t* version;
    } cases[] = {
        {nullptr, L"-1"},
        {"<html>\nno version here\n</html>\n", L"0"},
        {"<html>\ncurrentversion=3.2.1\r\n</html>\n", L"3.2.1"},
        {"currentversion: 4.0 \ncurrentversion=9\n", L"4.0"},
        {" currentversion=5\n", L"0"},  // the line must start with the word
    };
    for (const auto& c : cases) {
        // A new folder for each row, so the row without a page cannot find the page of another
        // one.
        TempFolder folder;
        if (c.page) folder.write("sys/login/index.html", c.page);
        EXPECT_EQ(GetInstalledVersion(folder.path()), c.version) << (c.page ? c.page : "(none)");
    }
    EXPECT_EQ(GetModuleFolder().string().back(), '/');
}

// The name must have exactly four fields with "circle" first: three or five fields give empty
// results. The owner's address joins the second and third field with "@".
TEST(CircleChatNames, FourBarSeparatedFieldsStartingWithCircle) {
    const struct {
        const char* name;
        const wchar_t* owner;
        const wchar_t* circle;
    } cases[] = {
        {"circle|alice|localhost|投资圈", L"alice@localhost", L"投资圈"},
        {"circle|alice|localhost", L"", L""},
        {"circle|a|b|c|d", L"", L""},
        {"room|alice|localhost|x", L"", L""},
        {"trading@conference.localhost", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetCircleChatOwnerJid(c.name), c.owner) << c.name;
        EXPECT_EQ(GetCircleChatCircleName(c.name), c.circle) << c.name;
        // The expected owner also tells the expected answer: it is non-empty just for the valid
        // name.
        EXPECT_EQ(IsCircleChatName(c.name), *c.owner != 0) << c.name;
    }
}

}  // namespace
}  // namespace imtest
