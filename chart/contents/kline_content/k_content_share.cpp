// The K-line content's screenshot: the painted chart with the commodity's
// name as a temporary JPEG, then shared as a page of the indicator web
// service or saved where the user chooses. The temporary file never stays.
#include "k_content_share.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>

#include "evaldesk/select_share_dlg.h"
#include "evaldesk/share_http.h"
#include "html_dialog.h"
#include "k_content.h"
#include "platform/system/ini_file.h"
#include "quantcore/data/cloud/cloud_index_group_mgr.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/store/formula_tree.h"
#include "qvutility.h"
#include "share_picture.h"
#include "system/atomic_file.h"
#include "text/text.h"
#include "theme.h"
#include "ui/dialogs.h"
#include "ui/save_failure.h"
#include "ui/window.h"

namespace {

// Stands in when no share step is installed. `allowed` is 1 if a cloud indicator is on show, else
// 0. The answers are read after the modal run ends; on anything but IDOK `ok` is false and
// Photograph ignores the other two fields.
stKShareChoice kshare_RunDialog(const std::string& picture, int allowed) {
    stKShareChoice choice;
    CSelectShareDlg dialog(picture, allowed, nullptr);
    choice.ok = dialog.DoModal() == plat::IDOK;
    choice.share = !dialog.is_Local();
    choice.uploaded = dialog.get_uploadFilePath();
    return choice;
}

// One step for the whole process, not one per content. It starts empty, which makes Photograph run
// the dialog, and it is returned by reference so that set_ShareStep can assign through it.
CK_Content::ShareStep& kshare_Step() {
    static CK_Content::ShareStep step;
    return step;
}

CK_Content::SharePageStep& kshare_PageStep() {
    static CK_Content::SharePageStep step;
    return step;
}

// Empty pieces are dropped: "MA,,BOLL," gives "MA" and "BOLL". After a last piece without a comma,
// `from` becomes size + 1, which ends the loop.
std::vector<std::wstring> kshare_Split(const std::wstring& list) {
    std::vector<std::wstring> out;
    std::size_t from = 0;
    while (from < list.size()) {
        const std::size_t comma = list.find(L',', from);
        const std::size_t end = comma == std::wstring::npos ? list.size() : comma;
        if (end > from) out.push_back(list.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

}  // namespace

namespace kshare {

std::filesystem::path save_TemporaryPicture(const plat::Image& chart) {
    return save_SharePicture(chart, kPictureWidth, kPictureHeight);
}

bool is_JpegPath(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes. "a.JPEG" gives ".jpeg" and passes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".jpg" || ext == ".jpeg";
}

std::string escape(const std::wstring& text) { return evaldesk::encodeUriComponent(wstring2string(text)); }

std::string service_Address() { return quantcore::data::formulaSettings().index_service_address; }

std::string sign_Word() {
    const auto file = std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "talvor.ini";
    return plat::text::toUtf8(
        plat::sys::getPrivateProfileString(L"share", L"sign_word", plat::text::fromUtf8(kDefaultSignWord), file));
}

// Two characters or fewer give an empty string, which callers take as a failed upload; the size
// check also keeps substr from throwing on an empty one.
std::string upload_Path(const std::string& uploaded) { return uploaded.size() > 2 ? uploaded.substr(2) : std::string(); }

}  // namespace kshare

// Applies to every content in the process; an empty step brings the dialog back.
void CK_Content::set_ShareStep(ShareStep step) { kshare_Step() = std::move(step); }

void CK_Content::set_SharePageStep(SharePageStep step) { kshare_PageStep() = std::move(step); }

namespace {

// The formula of an indicator pane: from the index group it belongs to, or
// from the formula tree; none for an empty name.
CFormula* kshare_PaneFormula(const std::wstring& name, const std::wstring& group) {
    if (name.empty()) return nullptr;
    // The group only decides whether the index groups are asked; the lookup itself goes by name. A
    // miss there still falls through to the formula tree.
    if (!group.empty())
        if (CFormula* f = CloudIndexGroupMgr::instance().get_formula(name)) return f;
    return CFormulaTree::instance()->GetFoumulaByName(name);
}

}  // namespace

// Needs a chart already painted, since it works on the kept canvas and bitmap and does not paint
// the chart itself.
void CK_Content::Photograph() {
    if (!paintDC || paintBitmap.isNull()) return;
    {
        plat::Canvas& dc = *paintDC;
        // Paired with restore() below, so the caption's font, colour and background mode do not
        // carry over to later drawing on this canvas.
        dc.save();
        const auto goods = get_currentCommodity();
        const std::wstring caption = goods ? plat::text::readField(goods->name) + L"(" +
                                                 plat::text::readField(goods->code) + L")"
                                           : std::wstring();
        dc.setFont(qvtheme::font(L"SGL-WenBenDaZiTi"));
        dc.setTextColor(IGetColor(L"WenBenYanSe"));
        dc.setBkMode(plat::BkMode::Transparent);
        dc.drawText(caption, plat::Rect{20, 120, 320, 160}, plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_LEFT);
        dc.restore();
    }
    // Must follow the caption, or the picture would lack it. On an empty path there is no file to
    // remove, so returning here is enough.
    const std::filesystem::path temporary = kshare::save_TemporaryPicture(paintBitmap);
    if (temporary.empty()) return;

    // Sharing is offered only when a cloud indicator is on show.
    std::vector<std::pair<int, std::wstring>> shown;  // the share list: formula id and name
    bool cloud = false;
    if (block_)
        for (const std::wstring& name : kshare_Split(block_->get_IndexM()))
            if (CFormula* f = CFormulaTree::instance()->GetFoumulaByName(name)) {
                // One cloud formula is enough to set the flag. Local formulas are listed as well,
                // and names without a formula are skipped.
                cloud = cloud || f->is_cloud();
                shown.emplace_back(f->m_nID, name);
            }
    for (const std::wstring& name : pane_Names())
        if (CFormula* f = kshare_PaneFormula(name, group_name_)) {
            cloud = cloud || f->is_cloud();
            shown.emplace_back(f->m_nID, name);
        }

    const std::string path = temporary.string();
    // An installed step replaces the dialog and gets only the path, not the cloud flag.
    const stKShareChoice choice = kshare_Step() ? kshare_Step()(path) : kshare_RunDialog(path, cloud ? 1 : 0);
    std::error_code ec;
    if (choice.ok && choice.share) {
        const std::string uploaded = kshare::upload_Path(choice.uploaded);
        if (uploaded.empty()) {
            plat::messageBox(parentWnd ? parentWnd->handle() : 0, L"上传文件失败，请重新上传！！", L"", plat::MB_OK);
        } else {
            std::wstring list;
            // Formulas 12 "MACD" and 7 "KDJ" give "12,MACD|7,KDJ|", main graph first, then the
            // panes in order.
            for (const auto& [id, name] : shown) list += std::to_wstring(id) + L"," + name + L"|";
            // The picture's address is escaped too: it must not end the query or add to it.
            last_share_url_ = plat::text::fromUtf8(kshare::service_Address() + "/msg/share/ShareZBYPic.aspx?imgurl=" +
                                                   evaldesk::encodeUriComponent(uploaded) +
                                                   "&zbylists=" + kshare::escape(list));
            // The address is kept in last_share_url_ before this choice, so it is set even with
            // neither a page step nor a parent window.
            if (kshare_PageStep()) {
                kshare_PageStep()(last_share_url_);
            } else if (parentWnd != nullptr) {
                // Made at the first share and kept by the content; later shares only give it a new
                // address.
                if (!share_page_) share_page_ = std::make_unique<QvHtmlDialog>(3, parentWnd, 667, 408);
                share_page_->setinfo(last_share_url_, L"分 享");
            }
        }
    } else if (choice.ok) {
        plat::FileChooserInfo info;
        info.kind = plat::FileChooserInfo::Kind::Save;
        info.owner = parentWnd ? parentWnd->handle() : 0;
        info.filters = {{L"Picture Files JPEG Files (*.jpg;*.jpeg)", L"*.jpg;*.jpeg"}};
        info.defaultExtension = L"jpeg";
        const auto chosen = plat::chooseFiles(info);
        // The order of the tests matters: front() needs a non-empty choice, and the copy runs only
        // for a JPEG ending. Only a failed copy reaches the message, which reads errno right after
        // it.
        if (!chosen.empty() && kshare::is_JpegPath(chosen.front()) &&
            !plat::sys::copyFileAtomically(temporary, chosen.front()))
            plat::tellSaveFailure(info.owner, chosen.front(), errno);
    }
    // Cancel, failed upload, share and save all end here, so a new early return above would leave
    // the file behind. The error_code form keeps a failed removal from throwing.
    std::filesystem::remove(temporary, ec);
}
