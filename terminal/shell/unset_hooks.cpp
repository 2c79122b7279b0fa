#include "unset_hooks.h"

namespace shell {

std::vector<std::string> UnsetServiceHooks(const CTalvorApp::Services& s) {
    std::vector<std::string> unset;
    auto check = [&unset](bool filled, const char* name) {
        if (!filled) unset.emplace_back(name);
    };
#define TALVOR_HOOK(expr) check(static_cast<bool>(expr), #expr)
    TALVOR_HOOK(s.connect);
    TALVOR_HOOK(s.checkDb);
    TALVOR_HOOK(s.disconnect);
    TALVOR_HOOK(s.setUserInfo);
    TALVOR_HOOK(s.logout);
    TALVOR_HOOK(s.loadFavorites);
    TALVOR_HOOK(s.loadFormulas);
    TALVOR_HOOK(s.saveFavorites);
    TALVOR_HOOK(s.closeStatistics);
    TALVOR_HOOK(s.startProcess);
    TALVOR_HOOK(s.imClientCount);
    TALVOR_HOOK(s.createMainTab);
    TALVOR_HOOK(s.download);
    TALVOR_HOOK(s.registerEventNotice);
    TALVOR_HOOK(s.blocks.blocksOf);
    TALVOR_HOOK(s.blocks.append);
    TALVOR_HOOK(s.blocks.blockName);
    TALVOR_HOOK(s.findCommodity);
    TALVOR_HOOK(s.browser.startEngine);
    TALVOR_HOOK(s.browser.stopEngine);
    TALVOR_HOOK(s.browser.initPrograms);
    TALVOR_HOOK(s.browser.finitPrograms);
    TALVOR_HOOK(s.browser.copyDataToPrograms);
    TALVOR_HOOK(s.browser.programState);

    const CMainFrame::Hooks& f = s.frame;
    TALVOR_HOOK(f.cloudIndexStart);
    TALVOR_HOOK(f.cloudIndexUpdate);
    TALVOR_HOOK(f.cloudIndexStop);
    TALVOR_HOOK(f.updateSelfBlocks);
    TALVOR_HOOK(f.stockGroupDialog);
    TALVOR_HOOK(f.indexManagerDialog);
    TALVOR_HOOK(f.explorationDialog);
    TALVOR_HOOK(f.historyDownloadVisible);
    TALVOR_HOOK(f.showHistoryDownload);
    TALVOR_HOOK(f.connectExploration);
    TALVOR_HOOK(f.blockExists);
    TALVOR_HOOK(f.modifyBlock);
    TALVOR_HOOK(f.indexBlocks);
    TALVOR_HOOK(f.parentBlocks);

    const CTalvorView::Hooks& v = f.view;
    TALVOR_HOOK(v.openToolBoxPage);
    TALVOR_HOOK(v.setToolBoxParameter);
    TALVOR_HOOK(v.toolBoxExists);
    TALVOR_HOOK(v.toggleToolBoxPane);
    TALVOR_HOOK(v.openMarketMonitor);
    TALVOR_HOOK(v.openWebDialog);
    TALVOR_HOOK(v.fetchConfigData);
    TALVOR_HOOK(v.loadStaticData);
    TALVOR_HOOK(v.invokeIndexGroup);
    TALVOR_HOOK(v.updateUserIndex);
    TALVOR_HOOK(v.formulaExists);
    TALVOR_HOOK(v.initSpotModule);
    TALVOR_HOOK(v.spiritKeyDown);
    TALVOR_HOOK(v.spiritInputText);
    TALVOR_HOOK(v.spiritUpdatePosition);
    TALVOR_HOOK(v.toolBoxPaneVisible);
    TALVOR_HOOK(v.hideToolBoxPane);
    TALVOR_HOOK(v.linkageDialog);
    TALVOR_HOOK(v.loadDrawnLines);
    TALVOR_HOOK(v.saveDrawnLines);
#undef TALVOR_HOOK
    return unset;
}

}  // namespace shell
