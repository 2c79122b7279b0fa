/*
 * Ties the terminal's service hooks to the code behind them: some call the formula engine, the
 * block manager and the data service directly, others hold functions looked up by name in
 * libraries loaded at run time. The loaders fill a ProgramLibraries first, FillServices then reads
 * it, and UnsetHooks reports what stayed empty. Hooks keep pointers into those libraries and one
 * keeps a reference to the main tab's Library, so that object has to outlive the services. The
 * formula store is not read while the hooks are filled: deferFormulas leaves a loader, and
 * loadFormulas makes sure it has run.
 */
#include "composition_root.h"

#include <memory>
#include <string>
#include <vector>

#include "content_factory.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/fml_params.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/index_manage_dlg.h"
#include "evaldesk/runs/block_choice_dlgs.h"
#include "evaldesk/runs/download_dlg.h"
#include "evaldesk/runs/tree_dialogs.h"
#include "feedgate/api/feedgate_api.h"
#include "feedport.h"
#include "fetch_config_data.h"
#include "index_group_hooks.h"
#include "input_spirit.h"
#include "quantcore/data/cloud/cloud_index_mgr.h"
#include "quantcore/data/cloud/index_cloud_data_mgr.h"
#include "quantcore/data/cloud/index_statistics.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/store_loading.h"
#include "quotation/first_rows_paint.h"
#include "qvutility.h"
#include "skin_images.h"
#include "system/atomic_file.h"
#include "system/hook_table.h"
#include "system/system.h"
#include "terminal/helpers/download_to_file.h"
#include "terminal/lua/lua_scripts.h"
#include "terminal/shell/main_tab_controller.h"
#include "terminal/shell/process_count.h"
#include "terminal/shell/talvor_app.h"
#include "terminal/shell/talvor_view.h"
#include "terminal/shell/unset_hooks.h"
#include "terminal/shell/web_dialogs.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/save_failure.h"
#include "ui/soft_check.h"

namespace {

// Libraries of contents and panels the program loads when they are
// installed; a missing one leaves its panes empty.
constexpr const char* kContentLibraries[] = {"libQvChart.so", "libQvSpotCommodity.so"};
// Kept out of kContentLibraries because FillServices asks the libraries of that list for chart and
// spot exports, while this one's functions go to services.browser.
constexpr const char* kBrowserLibrary = "libQvBrowser.so";

// The installation's data folder, where the formula files live.
std::wstring dataFile(const char* name) {
    // The separators are added here, so a root of /opt/t and the name UserFml.fal give
    // /opt/t/Data/UserFml.fal.
    return string2wstring(CQvPathMgr::Instance().GetRootPath()) + L"/Data/" + plat::text::fromUtf8(name);
}

// Runs as the store loader that deferFormulas sets, with its own copy of the user. The file names
// are given to the tree before Load(), which takes no path itself.
void loadFormulaStore(const stUserInfo& user) {
    CFormulaTree* tree = CFormulaTree::instance();
    tree->SetFmlFileName(dataFile("SysFml.fal"), dataFile("SysFml.fal"), dataFile("UserFml.fal"));
    tree->Load();
    CFmlParams::instance()->Load(string2wstring(CQvPathMgr::Instance().GetRootPath()));
    CCommodityMgr::instance().update_commodity(false);
    stock_block_mgr::instance().update_system_block();
    stock_block_mgr::instance().update_self_block();
    CIndexCloudDataMgr::instance().update_cloud_formula();
    CIndexCloudDataMgr::instance().register_update_notify();
    CCallBackMgr::instance()->register_cloud_index_callBack();
    // Statistics gets the user name, and the cookie in its text2 field, before open() is called;
    // the closeStatistics hook is the matching close.
    st_user_info statisticsUser;
    statisticsUser.user_name = user.username;
    statisticsUser.text2 = user.cookie;
    index_statistics::instance().set_user_info(statisticsUser);
    index_statistics::instance().open();
}

// The frame's reach into the formula engine and its dialogs.
void fillFrameHooks(shell::CMainFrame::Hooks& f) {
    f.view.formulaExists = [](const std::wstring& name) {
        return CFormulaTree::instance()->GetFoumulaByName(name) != nullptr;
    };
    f.cloudIndexStart = [](const std::filesystem::path& folder) {
        CloudIndexMgr& cloud = CloudIndexMgr::instance();
        cloud.set_save_path(folder.string());
        cloud.init();
        // The catalogue's update is fetched from the cloud server, on this
        // thread: it waits until the first board is painted, so that a slow
        // server (or loading the transfer library) does not keep the user
        // from the board.
        qvquote::AfterFirstRows([] { CloudIndexMgr::instance().update(); });
    };
    // Unlike the start hook, this one updates at once on the calling thread instead of waiting for
    // the first painted rows, and calls free_mem() when the update has returned.
    f.cloudIndexUpdate = [] {
        CloudIndexMgr::instance().update();
        CloudIndexMgr::instance().free_mem();
    };
    f.cloudIndexStop = [] { CloudIndexMgr::instance().un_unit(); };
    f.updateSelfBlocks = [] { stock_block_mgr::instance().update_self_block(); };
    f.indexManagerDialog = [] {
        CIndexManageDlg dlg;
        dlg.DoModal();
    };
    // The pair holds is_CloudExploration() and get_nameIndex(), read while the dialog object still
    // exists. Any result other than OK gives nullopt, so a caller can tell a cancelled dialog from
    // a choice whose name is empty.
    f.explorationDialog = []() -> std::optional<std::pair<bool, std::wstring>> {
        CSelExplorationDlg dlg;
        if (dlg.DoModal() != plat::IDOK) return std::nullopt;
        return std::make_pair(dlg.is_CloudExploration(), dlg.get_nameIndex());
    };
    // Asks existing(), which may give null, rather than the instance() that showHistoryDownload
    // uses. No object, or an object without its window, counts as not visible.
    f.historyDownloadVisible = [] {
        const CDownLoad_HisData* dlg = CDownLoad_HisData::existing();
        return dlg && dlg->exists() && dlg->isVisible();
    };
    f.showHistoryDownload = [] {
        CDownLoad_HisData* dlg = CDownLoad_HisData::instance();
        if (!dlg) return;
        // These bounds stand in when no screen is marked as primary.
        plat::Rect screen{0, 0, 1920, 1080};
        for (const plat::ScreenInfo& info : plat::Window::screens())
            if (info.primary) screen = info.geometry;
        const plat::Rect own = dlg->windowRect();
        // With the fallback bounds, a dialog of 600 by 400 gets x = (1920 - 600) / 2 = 660 and y =
        // (1080 - 400) / 2 = 340. The size is kept: right and bottom are the new corner plus the
        // dialog's own width and height.
        const int x = (screen.width() - own.width()) / 2;
        const int y = (screen.height() - own.height()) / 2;
        dlg->move(plat::Rect{x, y, x + own.width(), y + own.height()});
        dlg->show();
    };
    // Adapts the caller's slot to the signal's argument types and returns the function that undoes
    // the connection. The slot is copied into the handler, so the caller need not keep its own.
    f.connectExploration = [](shell::CMainFrame::Hooks::ExplorationSlot slot) -> std::function<void()> {
        boost::signals2::connection c = CCallBackMgr::instance()->attention_exploration(
            [slot](unsigned long block, std::vector<unsigned int> ids, bool append) {
                slot(static_cast<std::uint32_t>(block), std::vector<std::uint32_t>(ids.begin(), ids.end()), append);
            });
        // A boost connection is just a handle: letting it go does not disconnect. The slot stays
        // connected until the returned function is called, so the caller must keep that function
        // and call it before whatever the slot uses is gone. Calling it a second time does
        // nothing.
        return [c]() mutable { c.disconnect(); };
    };
    // No record and a record whose id is 0 both mean that the block does not exist.
    f.blockExists = [](std::uint32_t block) {
        const auto record = FetchBlockData(block);
        return record && record->id != 0;
    };
    // The operation is cast without a range check, so callers must pass a value of
    // eModifyBlockType. The result of the change is not passed on here, whereas
    // services.blocks.append returns it.
    f.modifyBlock = [](std::uint32_t block, const std::vector<std::uint32_t>& ids, int operation) {
        ModifyBlockCommodity(block, ids, static_cast<eModifyBlockType>(operation), 0xFFFFFFFFu);
    };
    // Reduces a fetched block list to its ids, in the same order; a null list gives an empty
    // vector. The two hooks below capture it by copy because this local ends with the function.
    auto ids = [](const std::shared_ptr<std::vector<stBlock>>& blocks) {
        std::vector<std::uint32_t> out;
        if (blocks)
            for (const stBlock& b : *blocks) out.push_back(b.id);
        return out;
    };
    f.indexBlocks = [ids](std::uint32_t goods) { return ids(FetchIndexBlock(goods)); };
    f.parentBlocks = [ids](std::uint32_t block) { return ids(FetchParentBlock(block)); };
}

// The view's reach into the data service's static data and user indicators,
// the indicator groups and its web-page dialogs.
void fillViewHooks(shell::CTalvorView::Hooks& v, shell::ViewWebDialogs& dialogs) {
    v.openWebDialog = shell::WebDialogHook(dialogs);
    v.fetchConfigData = [] { return FetchConfigData(); };
    // The data service reloads its tables; the keyboard spirit, which keeps
    // its own list of the goods, then asks it for them again (the same pipe
    // answers in order, so the list is the reloaded one).
    v.loadStaticData = [] {
        LoadStaticData();
        CInputSpirit::ReloadCommodities();
    };
    v.updateUserIndex = [] { UpdateUserIndex(); };
    // Besides filling invokeIndexGroup, this gives the indicator group manager the function that
    // posts its messages to the view.
    FillIndexGroupHook(v);
}

// The child is reaped when it ends, though nothing here waits for it.
bool startDetached(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    // The Process object goes as soon as this returns, so the result tells whether the child was
    // started, not how it ended.
    plat::sys::Process child;
    return child.start(argv, folder, "/dev/null");
}

}  // namespace

namespace talvor {

void LoadBrowserLibrary(ProgramLibraries& libraries, const std::filesystem::path& folder) {
    // A failed load is logged and the start goes on. FillServices tests loaded() later and then
    // leaves services.browser untouched.
    if (!libraries.browser.load(folder / kBrowserLibrary, plat::sys::Binding::atFirstCall))
        plat::softFailure("Talvor", std::string("not loaded: ") + kBrowserLibrary);
}

void ReadSkinAhead() {
    ui::ReadSkinImagesAhead(L"images.xml",
                            std::filesystem::path(CQvPathMgr::Instance().GetRootPath()) / "pixmaps");
}

void SweepInterruptedSaves(const std::filesystem::path& folder) {
    // The user's data folder holds the caches written beside the profile.
    const std::filesystem::path userData = plat::sys::userDataFolder() / "talvor";
    std::vector<std::filesystem::path> folders{folder,
                                               folder / "sys",
                                               folder / "Data",
                                               folder / "Data" / "cloud_index",
                                               folder / "draw_line",
                                               folder / "trade",
                                               shell::CTalvorApp::SettingsStore().parent_path(),
                                               userData,
                                               userData / "cache"};
    // With the error code forms a missing QvPage folder makes the loop run zero times, where the
    // throwing ones would end the start with an exception. If the walk fails halfway, the page
    // folders found so far are still swept.
    std::error_code ec;
    // Pages are kept per screen size, a folder each.
    for (std::filesystem::directory_iterator it(folder / "QvPage", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) folders.push_back(it->path());
    for (const std::filesystem::path& f : folders) plat::sys::removeStaleTemporaries(f);
}

void LoadContentLibraries(ProgramLibraries& libraries, const std::filesystem::path& folder) {
    // Libraries that loaded are moved into contents and the others are dropped, so FillServices
    // and UnsetHooks can query the entries without testing loaded() first.
    for (const char* name : kContentLibraries) {
        plat::sys::Library library;
        if (library.load(folder / name, plat::sys::Binding::atFirstCall)) libraries.contents.push_back(std::move(library));
        else plat::softFailure("Talvor", std::string("not loaded: ") + name);
    }
    // The result is not looked at here: a library that failed stays unloaded, and createMainTab
    // logs the lack when a controller is asked for.
    libraries.mainTab.load(folder / shell::kMainTabLibrary, plat::sys::Binding::atFirstCall);
}

// Call it after the libraries are loaded and before the services are moved into the application.
// Order matters at the end: the main panels' library gets the whole Services object last, so what
// it sets replaces what was set above.
void FillServices(shell::CTalvorApp::Services& services, ProgramLibraries& libraries,
                  shell::ViewWebDialogs& webDialogs, const std::filesystem::path& folder) {
    // Failures are logged where the data layers log theirs, and a save of
    // the formula files that fails is told as every other failed save.
    plat::setSoftCheckLogFolder(folder / "Log");
    CFormulaTree::set_error_presenter([](const std::wstring& text) { plat::tellSaveFailure(0, text); });
    // The formula tree's trade evaluation wizard and combination editor.
    RegisterFormulaTreeDialogs();
    // Each lookup states the export's signature by hand, and nothing checks it against the
    // library: a signature changed on one side still compiles and goes wrong at the call. A name
    // that is not found skips its assignment and leaves that hook empty.
    if (libraries.browser.loaded()) {
        // The browser panes the pages open by address (the command bar).
        if (auto f = libraries.browser.function<void (*)()>("QvBrowserRegisterPages")) f();
        auto& b = services.browser;
        if (auto f = libraries.browser.function<bool (*)()>("QvBrowserInitCef")) b.startEngine = f;
        if (auto f = libraries.browser.function<void (*)()>("QvBrowserShutdownCef")) b.stopEngine = f;
        if (auto f = libraries.browser.function<void (*)(plat::Handle)>("QvBrowserInit3w")) b.initPrograms = f;
        if (auto f = libraries.browser.function<void (*)()>("QvBrowserFinit3w")) b.finitPrograms = f;
        if (auto f = libraries.browser.function<void (*)(const plat::CopyDataStruct*)>("QvBrowserCopyDataTo"))
            b.copyDataToPrograms = [f](const plat::CopyDataStruct& record) { f(&record); };
        if (auto f = libraries.browser.function<plat::LResult (*)(plat::WParam, plat::LParam)>("QvBrowserStateBack"))
            b.programState = f;
    }
    services.connect = [] { return FeedportInit(); };
    services.checkDb = [] { return CheckDB(); };
    services.disconnect = [] { FeedportFini(); };
    services.setUserInfo = [](const stUserInfo& info) { SetUserInfo(&info, false); };
    services.logout = [] { UserLogout(); };
    services.loadFavorites = [] { CFavoriteFormulaMgr::instance().load(dataFile("favorite.fal")); };
    services.saveFavorites = [] { CFavoriteFormulaMgr::instance().save(dataFile("favorite.fal")); };
    // The user is copied into the loader, since the caller's object may be gone when the loader
    // runs. This hook has to be called before loadFormulas, which otherwise finds no loader from
    // here.
    services.deferFormulas = [](const stUserInfo& user) {
        quantcore::setStoreLoader([user] { loadFormulaStore(user); });
    };
    services.loadFormulas = [] { quantcore::ensureStoreLoaded(); };
    services.closeStatistics = [] { index_statistics::instance().close(); };
    // The folder is copied into the hook, which therefore does not depend on the caller's path
    // object staying alive.
    services.startProcess = [folder](const std::vector<std::string>& argv) { return startDetached(argv, folder); };
    services.imClientCount = [folder] { return shell::CountProcesses("QirvoIMClient", folder); };
    // Passes on DownloadToFile's own code; CloudAutoShare reads 0 from it as success.
    services.download = [](const std::string& url, const std::filesystem::path& file) {
        return DownloadToFile(url, "", "", "", file.string(), "");
    };
    // Collects the block ids from the states returned for this one commodity. A null answer gives
    // an empty list, and ids are not checked for duplicates.
    services.blocks.blocksOf = [](std::uint32_t goods) {
        std::vector<std::uint32_t> ids;
        if (const auto states = FetchCommodityState({goods}))
            for (const stCommodityState& state : *states)
                for (const stBlock& b : state.blocks) ids.push_back(b.id);
        return ids;
    };
    services.blocks.append = [](std::uint32_t block, std::uint32_t goods) {
        return static_cast<int>(ModifyBlockCommodity(block, {goods}, MODIFY_ADD_COMMODITY, 0xFFFFFFFFu));
    };
    // Searches the list fetched for L"00" from its start and stops at the first matching id. A
    // failed fetch and a block outside that list both give an empty name.
    services.blocks.blockName = [](std::uint32_t block) {
        if (const auto groups = FetchSubBlock(L"00"))
            for (const stBlock& b : *groups)
                if (b.id == block) return plat::text::readField(b.name);
        return std::wstring();
    };
    // Passes on the kind of the notice and drops its other arguments. The slot runs on the thread
    // that raises the notice, so window work in it must be posted to the user-interface thread. As
    // with connectExploration, the returned function ends the connection.
    services.registerEventNotice = [](std::function<void(int)> slot) -> std::function<void()> {
        boost::signals2::connection c = EventNoticeRegister(
            [slot](eEventNoticeType_T kind, int, const wchar_t*, const std::string&, unsigned) { slot(static_cast<int>(kind)); });
        return [c]() mutable { c.disconnect(); };
    };
    // Returns 0 when nothing is found, so callers must treat 0 as no commodity.
    services.findCommodity = [](std::uint32_t market, const std::wstring& code) -> std::uint32_t {
        const auto goods = FetchCommodity(static_cast<int>(market), code.c_str());
        return goods ? goods->id : 0;
    };
    // The library is held by reference and the export is looked up at the call, not now. The
    // caller owns the controller and may get null. The controller's code lives in the library, so
    // the library must stay loaded until the controller is destroyed.
    services.createMainTab = [&mainTab = libraries.mainTab]() -> std::unique_ptr<shell::MainTabController> {
        using Create = shell::MainTabController* (*)();
        const auto create =
            mainTab.loaded() ? mainTab.function<Create>(shell::kCreateMainTabController) : nullptr;
        if (!create) plat::softFailure("Talvor", "no main tab controller: the band stays empty");
        return std::unique_ptr<shell::MainTabController>(create ? create() : nullptr);
    };

    fillFrameHooks(services.frame);
    fillViewHooks(services.frame.view, webDialogs);
    // Every content library is asked for the same names, and one without an export leaves the hook
    // as it was. If two had the same export, the later one in the list would win.
    for (plat::sys::Library& library : libraries.contents) {
        // The chart library's own registrations: the K-line block's dialogs,
        // menus and rating graph, the minute dialog, the fund-flow panes.
        if (auto f = library.function<void (*)()>("QvChartRegisterHooks")) f();
        if (auto init = library.function<void* (*)()>("InitQvSpotCommodityDLL"))
            services.frame.view.initSpotModule = [init] { init(); };
        if (auto f = library.function<void (*)()>("QvChartLoadDrawnLines")) services.frame.view.loadDrawnLines = f;
        if (auto f = library.function<void (*)()>("QvChartSaveDrawnLines")) services.frame.view.saveDrawnLines = f;
        // The multi-stock content's custom-stock calls for the scripts.
        auto add = library.function<void (*)(QvContent*, unsigned)>("QvMultStockAddToSelfblock");
        // The two calls are set as a pair: a library with just one of them changes nothing.
        auto del = library.function<unsigned (*)(QvContent*)>("QvMultStockDelFromSelfblock");
        if (add && del) SetMultStockCalls(MultStockCalls{add, del});
    }
    // The main panels' library fills the keyboard spirit, the tool box and
    // its pane, the market monitor, the linkage and custom-stock group
    // dialogs (see QvMainPanelsFillServices).
    if (libraries.mainTab.loaded())
        if (auto fill = libraries.mainTab.function<void (*)(shell::CTalvorApp::Services*)>("QvMainPanelsFillServices"))
            fill(&services);
}

// An empty result means that no hook was found empty. The prefixes tell which table a name comes
// from, for instance "panels." for the panel hooks.
std::vector<std::string> UnsetHooks(const shell::CTalvorApp::Services& services, ProgramLibraries& libraries) {
    std::vector<std::string> unset = shell::UnsetServiceHooks(services);
    plat::hooks::appendUnset(qvpanel::panelHooks(), "panels.", unset);
    plat::hooks::appendUnset(CFmlTreeWnd::Hooks(), "evaldesk.formulaTree.", unset);
    bool chartChecked = false;
    for (plat::sys::Library& library : libraries.contents)
        if (auto f = library.function<void (*)(std::vector<std::string>*)>("QvChartUnsetHooks")) {
            // The library appends to this vector through a pointer, so both sides must be built
            // with the same standard library and vector layout.
            f(&unset);
            chartChecked = true;
        }
    // Without the chart library none of its hooks is filled.
    if (!chartChecked) unset.emplace_back("chart");
    return unset;
}

}  // namespace talvor
