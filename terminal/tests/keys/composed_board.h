#pragma once
// The terminal as its composition root puts it together, for the key tests:
// the frame, the main tab and the chart libraries, the shipped first page
// over the data service and the market simulator on a seeded installation,
// the board's lists filled and the keyboard spirit's database built.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

#include "input_play/system_input.h"
#include "input_spirit.h"
#include "k_content.h"
#include "quantcore/store/store_loading.h"
#include "quotation.h"
#include "quotation_board.h"
#include "qvnodepanel.h"
#include "select_goods_dlg.h"
#include "terminal/app/composition_root.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/talvor_app.h"
#include "terminal/shell/web_dialogs.h"
#include "terminal/tests/composed_terminal_home.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "time_chart_content.h"

namespace keys_test {

namespace fs = std::filesystem;

// The program's libraries, loaded once for the binary and kept to its end,
// as the program keeps them (their registrations live as long).
inline talvor::ProgramLibraries& programLibraries() {
    static talvor::ProgramLibraries& libraries = []() -> talvor::ProgramLibraries& {
        auto* loaded = new talvor::ProgramLibraries;
        talvor::LoadContentLibraries(*loaded, testkit::testBinFolder());
        return *loaded;
    }();
    return libraries;
}

template <class T>
inline T* findContent(QvNodePanel* page) {
    if (!page) return nullptr;
    for (int i = 0; i < static_cast<int>(page->GetLeafNodes().size()); ++i)
        if (auto* c = dynamic_cast<T*>(page->GetContentByIndex(i))) return c;
    return nullptr;
}

class ComposedBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(terminal_.open("talvor-keys"));
        home_ = terminal_.home();
        // The installation is the program folder of its helpers and logs.
        talvor::FillServices(services_, programLibraries(), webDialogs_, home_);
        // The formula store loads as the program's does: once the board is
        // up, or first when something asks for it.
        ASSERT_TRUE(services_.deferFormulas && services_.loadFormulas);
        services_.deferFormulas(stUserInfo{});
    }
    void TearDown() override {
        frame_.reset();
        quantcore::setStoreLoader(nullptr);
        CInputSpirit::UninitDB();
        terminal_.close();
    }

    // The frame as the program makes it, on the shipped first page with its
    // board and list filled.
    void openTerminal() {
        ASSERT_NO_FATAL_FAILURE(terminal_.openFrame(services_, frame_));
        // The desktop activates the window the user started.
        ASSERT_TRUE(plat::systemInput::waitUntilActive(*frame_)) << "the frame never became the active window";
        frame_->GetView()->OnInitialUpdate();
        ASSERT_TRUE(testkit::pumpUntil([&] { return board() && list(); }, std::chrono::seconds(30)));
        ASSERT_TRUE(testkit::pumpUntil(
            [&] {
                for (int i = 0; i < board()->GetGridCount(); ++i) {
                    const CRange r = board()->GetDataSource()->GetRange(board()->GetGridCtrl(i));
                    if (r.last - r.first + 1 != CQuotationBoard::kRowsPerList) return false;
                }
                const CRange r = list()->GetDataSource()->GetRange(list()->GetGridCtrl(0));
                return r.first > 0 && r.last - r.first + 1 == list()->GetCondition().m_nRowCount;
            },
            std::chrono::seconds(60)))
            << "the board's lists and the quote list filled";
        // The program loads the formula store once the board is painted;
        // the spirit builds its database after it.
        storeLoadedBeforeBoard_ = quantcore::storeLoaded();
        services_.loadFormulas();
        ASSERT_TRUE(
            testkit::pumpUntil([] { return CInputSpirit::CommodityCount() > 0; }, std::chrono::seconds(30)));
    }
    bool storeLoadedBeforeBoard_ = false;
    QvNodePanel* page() { return frame_->GetView()->GetPage(); }
    CQuotationBoard* board() { return findContent<CQuotationBoard>(page()); }
    CQuotation* list() { return findContent<CQuotation>(page()); }
    static CSelectGoodsDlg* picker() { return QvKeyBordSpirit::Instance().Picker(); }

    // The goods the chart of the page shows, 0 while none does.
    std::uint32_t chartGoods() {
        std::shared_ptr<stCommodity> shown;
        if (CK_Content* k = findContent<CK_Content>(page()))
            shown = k->get_currentCommodity();
        else if (CTimeChartContent* t = findContent<CTimeChartContent>(page()))
            shown = t->get_currentCommodity();
        return shown ? shown->id : 0;
    }

    ComposedTerminalHome terminal_;
    fs::path home_;
    shell::CTalvorApp::Services services_;
    shell::ViewWebDialogs webDialogs_;
    std::unique_ptr<shell::CMainFrame> frame_;
};

}  // namespace keys_test
