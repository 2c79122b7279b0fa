/*
 * Finds the trading program of the chosen broker and stores its path in the wizard for the last
 * page to save. OnSetActive sets the page up for the broker, and SetDownloadMode keeps the radio
 * boxes and the fields that belong to them in step. Next follows the checked box and returns true
 * only after SetProgramPath was called, so the wizard cannot advance from here without a path. In
 * download mode the path is worked out from the desktop entries that differ before and after the
 * installer ran. When either way fails, a message is shown and the page stays open for another
 * try.
 */
#include "trade_setup_step.h"

#include <cwctype>

#include "desktop_entries.h"
#include "download_progress_dialog.h"
#include "skin_images.h"
#include "system/system.h"
#include "text/text.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"
#include "ui/message_ids.h"

namespace brokers {
namespace {

constexpr const wchar_t* kInsecureInstallerAddress =
    L"安装程序只能从 https 地址下载，此地址不安全，不会下载。请改用 https 地址或选择手动安装。";

// The kind is the first part of the image names: "Radiobox" leads to "RadioboxCheckNormal" and
// "RadioboxUnCheckNormal". Check boxes are passed here too and differ only in that prefix.
void brokersRadioImages(ui::CTalvorRadioBox* r, const std::wstring& kind) {
    r->SetImages(kind + L"CheckNormal", kind + L"CheckHover", kind + L"CheckDown", kind + L"CheckDisable");
    r->SetUncheckedImages(kind + L"UnCheckNormal", kind + L"UnCheckHover", kind + L"UnCheckDown",
                          kind + L"UnCheckDisable");
    r->textColorNormal = r->textColorHover = r->textColorDown = brokersLabelColor();
    r->textColorDisabled = IGetColor(L"UI-JinYongWenBenSe");
}

void brokersSetupError(CTradeWizard& wizard, const wchar_t* text) {
    plat::messageBox(wizard.handle(), text, L"设置委托", plat::MB_ICONERROR | plat::MB_OK);
}

bool brokersSameNoCase(const std::wstring& a, const std::wstring& b) {
    // The sizes are compared first because std::equal with three iterators would read past the end
    // of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

// Splits at each bar and keeps empty items: "a|b" gives "a" and "b", "a|" gives "a" and an empty
// item, and an empty text gives one empty item. The result is therefore never empty, and the
// caller may use items[0] without a test.
std::vector<std::wstring> brokersSplitDescription(const std::wstring& description) {
    std::vector<std::wstring> items;
    std::size_t begin = 0;
    while (true) {
        const std::size_t bar = description.find(L'|', begin);
        items.push_back(description.substr(begin, bar == std::wstring::npos ? std::wstring::npos : bar - begin));
        if (bar == std::wstring::npos) return items;
        begin = bar + 1;
    }
}

}  // namespace

CTradeSetupStep::CTradeSetupStep(CTradeWizard& wizard) : CTradeWizardStep(wizard) {}

void CTradeSetupStep::CreateControls() {
    const plat::Rect area = wizard_.PageArea();
    // Positions are given relative to the page area and turned into client coordinates once, when
    // the controls are made.
    const auto at = [&](int x, int y, int cx, int cy) { return plat::Rect::fromSize(area.left + x, area.top + y, cx, cy); };
    const auto place = [&](ui::CTalvorControlBase* c, const plat::Rect& r) {
        c->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top, r.width(), r.height());
        wizard_.AddControl(c);
    };
    download_ = new ui::CTalvorRadioBox();
    download_->GetStyle()->name = L"TradeSetupStep::radDownload";
    brokersRadioImages(download_, L"Radiobox");
    download_->caption = L"下载安装";
    place(download_, at(75, 48, 300, 24));

    addressSwitch_ = new ui::CTalvorCheckBox();
    addressSwitch_->GetStyle()->name = L"TradeSetupStep::chkDownload";
    brokersRadioImages(addressSwitch_, L"Checkbox");
    addressSwitch_->caption = L"自定义下载地址";
    place(addressSwitch_, at(94, 80, 160, 24));
    addressEdit_ = brokersAddEdit(&wizard_, at(96, 110, 453, 22));

    manual_ = new ui::CTalvorRadioBox();
    manual_->GetStyle()->name = L"TradeSetupStep::radManual";
    brokersRadioImages(manual_, L"Radiobox");
    manual_->caption = L"手动添加";
    place(manual_, at(75, 160, 300, 24));

    pathLabel_ = brokersAddLabel(&wizard_, at(96, 192, 120, 22), L"安装路径:");
    pathEdit_ = brokersAddEdit(&wizard_, at(96, 218, 453, 22));
    browse_ = brokersAddButton(&wizard_, ui::kAnchorLeft | ui::kAnchorTop, area.left + 555, area.top + 217, 69, L"浏览");
    browse_->GetStyle()->name = L"TradeSetupStep::btnBrowser";

    manual_->checkChangedSignal.connect(this, &CTradeSetupStep::OnManualChecked);
    download_->checkChangedSignal.connect(this, &CTradeSetupStep::OnDownloadChecked);
    addressSwitch_->checkChangedSignal.connect(this, &CTradeSetupStep::OnAddressSwitchChanged);
    browse_->clickSignal.connect(this, &CTradeSetupStep::OnBrowse);
    ShowControls(false);
}

void CTradeSetupStep::ShowControls(bool show) {
    for (ui::CTalvorControlBase* c : std::initializer_list<ui::CTalvorControlBase*>{
             download_, addressSwitch_, addressEdit_, manual_, pathLabel_, pathEdit_, browse_})
        if (c) c->SetVisible(show);
}

// Sets both radio boxes and enables just the fields of the chosen way. The address edit needs the
// custom address switch as well, so switching to manual and back restores it as it was.
void CTradeSetupStep::SetDownloadMode(bool on) {
    download_->SetCheck(on);
    manual_->SetCheck(!on);
    addressSwitch_->SetEnabled(on);
    addressEdit_->SetEnabled(on && addressSwitch_->GetCheck());
    pathEdit_->SetEnabled(!on);
    browse_->SetEnabled(!on);
}

bool CTradeSetupStep::DownloadMode() const { return download_ && download_->GetCheck(); }

void CTradeSetupStep::OnSetActive() {
    const std::wstring& broker = wizard_.GetBrokerName();
    download_->SetText(L"下载安装【" + broker + L"】");
    manual_->SetText(L"手动添加【" + broker + L"】");
    // Every activation puts the bare scheme back into the address. DownloadAndInstall compares
    // with the same text to notice that the user has typed nothing.
    addressEdit_->SetText(L"http://");
    for (ui::CTalvorEdit* e : {addressEdit_, pathEdit_})
        if (e->exists()) e->setTextMargins(3, 0, 3, 0);
    ShowControls(true);
    // Back stored the mode together with the broker, so it is restored only when the same broker
    // comes up again; another broker starts from its own download description.
    if (broker == wizard_.GetSetupBroker()) {
        SetDownloadMode(wizard_.GetSetupDownloadMode());
        return;
    }
    const bool described = !wizard_.GetDownloadInfo().empty();
    SetDownloadMode(described);
    // Without a description there is nothing to download, so the page starts in manual mode and
    // the download choice is locked.
    download_->SetEnabled(described);
}

void CTradeSetupStep::OnKillActive() { ShowControls(false); }

bool CTradeSetupStep::OnWizardBack() {
    wizard_.SaveSetupState(DownloadMode(), wizard_.GetBrokerName());
    return true;
}

bool CTradeSetupStep::OnWizardNext() {
    if (download_->GetCheck()) return DownloadAndInstall();
    if (manual_->GetCheck()) return TakeTypedPath();
    return false;
}

std::filesystem::path CTradeSetupStep::InstallerFile() { return plat::sys::userDataFolder() / "Talvor" / "setup"; }

// Runs the whole download way in order: address, download, question, installation, search for the
// program. Each step returns false on failure, which keeps the wizard on this page.
bool CTradeSetupStep::DownloadAndInstall() {
    std::wstring address;
    const bool custom = addressSwitch_->GetCheck();
    if (custom) {
        address = addressEdit_->text();
        if (brokersSameNoCase(address, L"http://")) {
            brokersSetupError(wizard_, L"下载地址无效！请重新设置。");
            return false;
        }
    }
    // Needed even with a custom address: the second item of the description says which program to
    // look for after the installation.
    const std::wstring& description = wizard_.GetDownloadInfo();
    if (description.empty()) {
        brokersSetupError(wizard_, L"找不到下载地址！请选择手动安装。");
        return false;
    }
    const std::vector<std::wstring> items = brokersSplitDescription(description);
    if (!custom) address = items[0];
    // Without a second item there is no program to look for: the search
    // below then fails with its own message.
    const std::string relative = items.size() > 1 ? plat::text::toUtf8(items[1]) : std::string();
    // Catches an address edit that was cleared as well as a description whose first item is empty,
    // such as "|b".
    if (address.empty()) {
        brokersSetupError(wizard_, L"找不到下载地址！请选择手动安装。");
        return false;
    }
    // A program that will run is fetched only where its host proves who it
    // is: over https, its certificate verified by the download.
    if (address.size() <= 8 || !brokersSameNoCase(address.substr(0, 8), L"https://")) {
        // The scheme has 8 characters, so an address of 8 or fewer has no host and ends here too.
        // The case of the scheme does not matter.
        brokersSetupError(wizard_, kInsecureInstallerAddress);
        return false;
    }

    const std::filesystem::path installer = InstallerFile();
    std::error_code ec;
    // The error code is not examined: if the folder cannot be made, the download has nowhere to
    // write.
    std::filesystem::create_directories(installer.parent_path(), ec);
    shell::CDownloadProgressDlg download(address, plat::text::fromUtf8(installer.string()), &wizard_);
    if (download.DoModal() != plat::IDOK) {
        brokersSetupError(wizard_, L"下载失败！");
        return false;
    }
    // A downloaded program runs only when the user, who sees where it came
    // from, says so.
    const std::wstring question = L"【" + wizard_.GetBrokerName() + L"】的安装程序已从\n" + address +
                                  L"\n下载完成，是否现在运行？";
    if (plat::messageBox(wizard_.handle(), question, L"设置委托", plat::MB_ICONQUESTION | plat::MB_YESNO) !=
        plat::IDYES)
        return false;

    RegKeyNode before, after;
    const std::vector<std::filesystem::path> folders = DesktopEntryFolders();
    // The first snapshot is taken after the download and the question, right before the start, so
    // entries that change while the user waits or thinks are not counted as the installer's. Both
    // snapshots must cover the same folders.
    TakeDesktopEntrySnapshot(folders, before);
    // A newly downloaded file normally lacks the execute permission; it is added for the owner and
    // the other permissions stay.
    std::filesystem::permissions(installer, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
    plat::sys::Process run;
    // The exit code is not used. Success is judged by the desktop entries alone: if the start
    // fails, the snapshots normally match and the search below finds no program.
    if (run.start({installer.string()})) run.wait();
    TakeDesktopEntrySnapshot(folders, after);
    RegCompareResult changes;
    RegSnapshot::Compare(before, after, changes);

    const std::filesystem::path program = InstalledProgramPath(changes, relative);
    // A desktop entry may name a program that is not there, so the file itself is checked before
    // the path is accepted.
    if (!program.empty() && std::filesystem::is_regular_file(program, ec)) {
        wizard_.SetProgramPath(program);
        // The installer is deleted only once the program was found; after a failed search it stays
        // on disk.
        std::filesystem::remove(installer, ec);
        return true;
    }
    brokersSetupError(wizard_, L"自动获取委托程序路径失败！如果您以成功安装该软件请选择手动添加。");
    return false;
}

bool CTradeSetupStep::TakeTypedPath() {
    const std::wstring typed = pathEdit_->text();
    // Tested separately so that an empty field gets its own message instead of "program not
    // found".
    if (typed.empty()) {
        brokersSetupError(wizard_, L"路径设置为空！");
        return false;
    }
    const std::filesystem::path program(plat::text::toUtf8(typed));
    // A relative path such as "bin/trade" is refused here even if the file exists, because the
    // check demands a full path.
    if (!brokersIsRunnableProgram(program)) {
        brokersSetupError(wizard_, L"路径设置错误！找不到该程序。");
        return false;
    }
    wizard_.SetProgramPath(program);
    return true;
}

void CTradeSetupStep::OnBrowse(ui::CEventObject*, ui::CTalvorArgs&) {
    const std::filesystem::path chosen = brokersChooseProgram(wizard_.handle());
    // The choice is only written into the edit; Next checks it in the same way as a typed path.
    if (!chosen.empty()) pathEdit_->SetText(plat::text::fromUtf8(chosen.string()));
}

void CTradeSetupStep::OnManualChecked(ui::CEventObject*, ui::CTalvorArgs&) {
    // Reacts only to its own box being checked. The other box changes in the same switch, and
    // reacting to its unchecking too would set the two handlers against each other.
    if (manual_->GetCheck()) SetDownloadMode(false);
}

void CTradeSetupStep::OnDownloadChecked(ui::CEventObject*, ui::CTalvorArgs&) {
    if (download_->GetCheck()) SetDownloadMode(true);
}

void CTradeSetupStep::OnAddressSwitchChanged(ui::CEventObject*, ui::CTalvorArgs&) {
    // Must stay the same condition as in SetDownloadMode, or the edit's state would depend on
    // which box was clicked last.
    addressEdit_->SetEnabled(download_->GetCheck() && addressSwitch_->GetCheck());
}

void CTradeSetupStep::Paint(plat::Canvas& canvas, const plat::Rect& area) {
    if (const plat::Image* mark = ui::FindSkinImage(L"BrokersWizardBroker"))
        canvas.drawImage(*mark, area.left + 24, area.top + 40);
}

}  // namespace brokers
