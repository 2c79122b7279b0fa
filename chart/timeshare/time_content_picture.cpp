// The time-share content's picture: the painted chart with the commodity's
// name, resampled to 545 x 396 and saved as a temporary JPEG, then shared
// (the share page of the uploaded picture) or saved where the user chooses.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "evaldesk/select_share_dlg.h"
#include "html_dialog.h"
#include "quantcore/data/cloud/index_statistics.h"
#include "quantcore/data/formula_settings.h"
#include "qvutility.h"
#include "share_picture.h"
#include "system/atomic_file.h"
#include "text/text.h"
#include "theme.h"
#include "time_chart_content.h"
#include "ui/dialogs.h"
#include "ui/save_failure.h"

namespace {

// The default share step: the modal dialog returns first, and its answers are read afterwards. A
// choice that is not local counts as sharing.
stShareChoice runShareDialog(const std::string& picture) {
    stShareChoice choice;
    CSelectShareDlg dialog(picture, 0, nullptr);
    choice.ok = dialog.DoModal() == plat::IDOK;
    choice.share = !dialog.is_Local();
    choice.uploaded = dialog.get_uploadFilePath();
    return choice;
}

// The static lives inside the function, so it is built on first use, and returning a reference
// lets set_ShareStep replace it.
CTimeChartContent::ShareStep& shareStep() {
    static CTimeChartContent::ShareStep step = runShareDialog;
    return step;
}

// The ending decides the format: ".jpg" or ".jpeg" in any case.
bool is_JpegPath(const std::filesystem::path& path) {
    // The extension includes its dot, and a name without one gives an empty string, so it is
    // refused.
    std::string ext = path.extension().string();
    // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values, which
    // is undefined.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

// Starts empty, unlike the share step: empty means that Photograph opens its own page window.
CTimeChartContent::SharePageStep& sharePageStep() {
    static CTimeChartContent::SharePageStep step;
    return step;
}

// A null step restores the dialog, so shareStep() is never empty and Photograph may call it
// untested.
void CTimeChartContent::set_ShareStep(ShareStep step) { shareStep() = step ? std::move(step) : runShareDialog; }

void CTimeChartContent::set_SharePageStep(SharePageStep step) { sharePageStep() = std::move(step); }

std::wstring CTimeChartContent::share_PageUrl(const std::string& uploaded) {
    // The first two characters are dropped, so "ab/x.jpg" becomes "/x.jpg"; a text of two
    // characters or fewer gives an empty path instead of making substr throw.
    const std::string path = uploaded.size() > 2 ? uploaded.substr(2) : std::string();
    return string2wstring(quantcore::data::formulaSettings().index_service_address +
                          "/msg/share/ShareZBYPic.aspx?imgurl=" + index_statistics::escape(path) + "&zbylists=");
}

void CTimeChartContent::Photograph() {
    // The pane paints into its window: the picture is painted afresh here.
    QvContent::Paint(nullptr, rect);
    if (!paintDC) return;
    {
        plat::Canvas& dc = *paintDC;
        // Each save is paired with a restore, so what PrepareDC and the pane change does not shift
        // or clip the caption drawn next.
        dc.save();
        PrepareDC(&dc, rect);
        paint_Pane(dc);
        dc.restore();
        dc.save();
        const auto goods = get_currentCommodity();
        // Reads as name(code); without a commodity the brackets stay empty.
        const std::wstring caption = goods ? plat::text::readField(goods->name) + L"(" +
                                                 plat::text::readField(goods->code) + L")"
                                           : L"()";
        dc.setFont(qvtheme::font(L"SGL-WenBenDaZiTi"));
        dc.setTextColor(IGetColor(L"WenBenYanSe"));
        dc.setBkMode(plat::BkMode::Transparent);
        dc.drawText(caption, plat::Rect{80, 60, 320, 100}, plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_LEFT);
        dc.restore();
    }
    if (paintBitmap.isNull()) return;
    namespace fs = std::filesystem;
    const fs::path temporary = save_SharePicture(paintBitmap, 545, 396);
    // Without a temporary file there is nothing to offer and nothing to remove, so leaving early
    // is complete.
    if (temporary.empty()) return;
    // Selects the overload of remove that reports through a code instead of throwing.
    std::error_code ec;
    // The step gets the path of the temporary file, which must exist until the step and any copy
    // below are done. A refused choice skips both branches but still reaches the removal.
    const stShareChoice choice = shareStep()(temporary.string());
    if (choice.ok && choice.share) {
        // Cleared when no uploaded path came back, so the address of an earlier share is not
        // opened again.
        last_share_url_ = choice.uploaded.empty() ? std::wstring() : share_PageUrl(choice.uploaded);
        // An installed page step takes precedence over the window and works without a parent.
        if (!last_share_url_.empty() && sharePageStep()) {
            sharePageStep()(last_share_url_);
        } else if (!last_share_url_.empty() && parentWnd != nullptr) {
            // Built at the first share and kept, so later shares load their address into the same
            // window.
            if (!share_page_) share_page_ = std::make_unique<QvHtmlDialog>(1, parentWnd, 800, 600);
            share_page_->setinfo(last_share_url_, L"分 享");
        }
    } else if (choice.ok) {
        plat::FileChooserInfo info;
        info.kind = plat::FileChooserInfo::Kind::Save;
        info.owner = parentWnd ? parentWnd->handle() : 0;
        info.filters = {{L"Picture Files JPEG Files (*.jpg;*.jpeg)", L"*.jpg;*.jpeg"}};
        info.defaultExtension = L"jpeg";
        const auto chosen = plat::chooseFiles(info);
        // The tests run left to right: front() needs a non-empty list, and the copy is tried only
        // for a JPEG ending. errno is read straight after the failed copy, before another call can
        // change it.
        if (!chosen.empty() && is_JpegPath(chosen.front()) && !plat::sys::copyFileAtomically(temporary, chosen.front()))
            plat::tellSaveFailure(info.owner, chosen.front(), errno);
    }
    // The temporary picture never stays behind.
    fs::remove(temporary, ec);
}
