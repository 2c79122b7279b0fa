/*
 * Publishes the current goods, block and texts through the QvShare record held by QvContent, and
 * opens pages that go with it. The openers store the record before loading the page; the functions
 * that notify store it first and then tell the current page. Folder creation stands apart and
 * builds a path from its growing prefixes.
 */
#include "terminal/helpers/page_utils.h"

#include <filesystem>
#include <system_error>

#include "platform/text/text.h"
#include "qvcontent.h"
#include "qvnodepanel.h"

namespace {

void tellCurrentPage() {
    if (QvNodePanel* page = QvNodePanel::GetCurrentPanel()) page->QvShareChanged();
}

// Makes one level only, so the parent folders must exist already; errors are dropped.
void makeFolder(const std::wstring& path) {
    std::wstring unix = path;
    for (wchar_t& c : unix)
        if (c == L'\\') c = L'/';
    std::error_code ignored;
    std::filesystem::create_directory(std::filesystem::path(plat::text::toUtf8(unix)), ignored);
}

}  // namespace

void OpenCommodityPage(const ShellPageHooks& h, const std::wstring& page, int second, int expand,
                       std::uint32_t goods) {
    if (page.empty()) return;
    QvShare share;
    share.goods_id = goods;
    share.block_id = static_cast<std::uint32_t>(second);
    share.text1 = page;
    // Stored first, so the record is already current while loadPage runs.
    QvContent::SetShare(share);
    if (h.loadPage) h.loadPage(page);
    // A missing hook or an empty list ends the call here, with the page already loaded.
    if (expand != 1 || !h.indexBlocks || !h.parentBlocks) return;
    const std::vector<std::uint32_t> blocks = h.indexBlocks(goods);
    if (blocks.empty()) return;
    const std::vector<std::uint32_t> parents = h.parentBlocks(blocks.front());
    if (parents.empty()) return;
    if (h.topExpand) h.topExpand(blocks.front(), goods, parents.front());
}

void OpenPageWithText(const ShellPageHooks& h, const std::wstring& page, const std::wstring& text5, int first,
                      int second) {
    if (page.empty()) return;
    QvShare share;
    share.goods_id = static_cast<std::uint32_t>(first);
    share.block_id = static_cast<std::uint32_t>(second);
    share.text1 = page;
    share.text5 = text5;
    QvContent::SetShare(share);
    if (h.loadPage) h.loadPage(page);
}

void SetShareTexts(const std::wstring& text2, const std::wstring& text3) {
    // Starts from a new record, so the goods, block and other texts are not carried over.
    QvShare share;
    share.text2 = text2;
    share.text3 = text3;
    QvContent::SetShare(share);
    tellCurrentPage();
}

bool SetShareIds(int goods, int second) {
    QvShare share = QvContent::GetShare();
    // With goods 5 and block 7 shared, the call (5, -1) passes this test, changes nothing below
    // and still returns false.
    if (static_cast<std::uint32_t>(goods) == share.goods_id && static_cast<std::uint32_t>(second) == share.block_id)
        return false;
    bool changed = false;
    if (goods != -1 && static_cast<std::uint32_t>(goods) != share.goods_id) {
        share.goods_id = static_cast<std::uint32_t>(goods);
        changed = true;
    }
    if (second != -1 && static_cast<std::uint32_t>(second) != share.block_id) {
        share.block_id = static_cast<std::uint32_t>(second);
        changed = true;
    }
    if (changed) QvContent::SetShare(share);
    return changed;
}

void SetShareIdsAndNotify(int goods, int second) {
    if (SetShareIds(goods, second)) tellCurrentPage();
}

void CreateFolderPath(const wchar_t* path) {
    if (path == nullptr) return;
    std::wstring buffer;
    // Each separator completes a prefix: "data\img" makes "data/" here and "data/img" after the
    // loop.
    for (std::size_t i = 0; path[i] != 0 && i < 255; ++i) {
        buffer += path[i];
        if (path[i] == L'\\' || path[i] == L'/') makeFolder(buffer);
    }
    makeFolder(buffer);
}
