#include "page_file.h"

#include <cerrno>
#include <unistd.h>

#include "qvserialize.h"
#include "system/atomic_file.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/soft_check.h"

namespace qvpanel {
namespace {

namespace fs = std::filesystem;

std::wstring quoted(const fs::path& file) { return L"“" + plat::text::fromUtf8(file.filename().string()) + L"”"; }

// Moves `page` to the first free name of "<page>.damaged", "<page>.damaged-2",
// ...: a link made under the new name never replaces a file set aside in an
// earlier run. Empty when it could not be moved.
fs::path setAside(const fs::path& page) {
    for (int round = 1; round <= 100; ++round) {
        fs::path aside = page;
        aside += round == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(round);
        if (::link(page.c_str(), aside.c_str()) == 0) {
            if (::unlink(page.c_str()) == 0) {
                plat::sys::syncFolderOf(page);
                return aside;
            }
            ::unlink(aside.c_str());
            return {};
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

void tell(const std::wstring& notice, plat::Handle owner, const std::wstring& caption) {
    plat::logFailure("page file", plat::text::toUtf8(notice));
    // After the messages pending now: a page read during the start shows
    // the start through before the question stands.
    plat::Application::postTask([notice, owner, caption] {
        plat::messageBox(owner, notice, caption, plat::MB_OK | plat::MB_ICONWARNING);
    });
}

}  // namespace

fs::path ShippedPageFile(const fs::path& page, const fs::path& installRoot) {
    if (installRoot.empty()) return {};
    const fs::path relative = page.lexically_normal().lexically_relative(installRoot.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return {};
    return installRoot / "sys" / "backup" / relative;
}

PageOpening OpenPageFile(const fs::path& page, const fs::path& installRoot, plat::Handle owner,
                         const std::wstring& caption) {
    PageOpening opened;
    opened.archive = std::make_unique<QvSerialize>(page.string(), 0);
    std::error_code ec;
    if (opened.archive->IsOK() || !fs::exists(page, ec)) return opened;
    opened.archive.reset();

    const std::wstring name = quoted(page);
    const fs::path aside = setAside(page);
    if (aside.empty()) {
        // Left in place and not written: the archive that would write it
        // back is not kept.
        opened.notice = L"页面文件" + name + L"已损坏，无法读取；本次运行不会改写它。";
        tell(opened.notice, owner, caption);
        return opened;
    }
    opened.notice = L"页面文件" + name + L"已损坏，无法读取。\n原文件已另存为" + quoted(aside);
    const fs::path shipped = ShippedPageFile(page, installRoot);
    if (!shipped.empty() && fs::is_regular_file(shipped, ec) && plat::sys::copyFileAtomically(shipped, page)) {
        auto fresh = std::make_unique<QvSerialize>(page.string(), 0);
        if (fresh->IsOK()) {
            opened.archive = std::move(fresh);
            opened.notice += L"，现显示软件自带的该页面。";
        } else {
            fs::remove(page, ec);  // the installation's copy is no page either
            opened.notice += L"。";
        }
    } else {
        opened.notice += L"。";
    }
    tell(opened.notice, owner, caption);
    return opened;
}

}  // namespace qvpanel
