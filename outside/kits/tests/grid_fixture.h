// A host window with a virtual grid whose scroll ranges act on two skinned
// bar controls, as the quote views use it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_ctrl.h"
#include "ui_home.h"
#include "xe_scroll_bar.h"

namespace kits::test {

// The grid of the tests: places its two bar controls along the right and
// bottom edges when it shows them.
class BarGrid : public CGridCtrl {
public:
    BarGrid() = default;
    ~BarGrid() override { destroy(); }
    bool CreateWithBars(const plat::Rect& rect, plat::Window* parent) {
        if (!Create(rect, parent, 100)) return false;
        vbar_.Create(false, true, plat::Rect{}, this, 59393);
        hbar_.Create(true, true, plat::Rect{}, this, 59393);
        ResetScrollBars();
        layoutBars();
        return true;
    }
    CXeScrollBar* GetScrollBarCtrl(int bar) const override {
        CXeScrollBar* b = const_cast<CXeScrollBar*>(bar == SB_VERT ? &vbar_ : &hbar_);
        return b->exists() ? b : nullptr;
    }
    CXeScrollBar& vbar() { return vbar_; }
    CXeScrollBar& hbar() { return hbar_; }

protected:
    void OnSize(int w, int h) override {
        CGridCtrl::OnSize(w, h);
        layoutBars();
    }

private:
    void layoutBars() {
        if (!vbar_.exists() || !hbar_.exists()) return;
        const plat::Rect c = clientRect();
        const int t = kScrollBarThickness;
        const bool v = IsScrollBarShown(SB_VERT), h = IsScrollBarShown(SB_HORZ);
        vbar_.move(v ? plat::Rect{c.right - t, c.top, c.right, c.bottom - (h ? t : 0)} : plat::Rect{});
        hbar_.move(h ? plat::Rect{c.left, c.bottom - t, c.right - (v ? t : 0), c.bottom} : plat::Rect{});
    }
    CXeScrollBar vbar_;
    CXeScrollBar hbar_;
};

// The owner: answers display requests with "r<row>c<col>" and records the
// notifications it gets.
class Owner : public plat::Window {
public:
    ~Owner() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_NOTIFY) {
            auto* hdr = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
            codes.push_back(hdr->code);
            if (hdr->code == GVN_GETDISPINFO) {
                auto* info = reinterpret_cast<GV_DISPINFO*>(m.lparam);
                ++requests;
                info->item.strText = L"r" + std::to_wstring(info->item.row) + L"c" + std::to_wstring(info->item.col);
            } else if (hdr->code == GVN_ODCACHEHINT) {
                hints.push_back(reinterpret_cast<GV_CACHEHINT*>(m.lparam)->range);
            }
            return 0;
        }
        return Window::handleMessage(m);
    }
    int requests = 0;
    std::vector<std::int32_t> codes;
    std::vector<CCellRange> hints;
};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        home_ = std::make_unique<testkit::UiHome>(KITS_SKIN_DIR);
        qvtheme::load(qvtheme::installedThemeFile());
        ASSERT_TRUE(owner_.create(nullptr, plat::Rect{0, 0, 800, 600}, plat::ws::Frameless));
    }
    void TearDown() override {
        grid_.reset();
        owner_.destroy();
        home_.reset();
    }
    // A grid of `rows` rows (1 fixed) and 12 columns (1 fixed), 80 x 20 cells,
    // filling the owner.
    BarGrid& makeGrid(int rows, plat::Rect rect = plat::Rect{0, 0, 800, 600}) {
        grid_ = std::make_unique<BarGrid>();
        grid_->SetVirtualMode(true);
        grid_->SetColumnCount(12);
        grid_->SetRowCount(rows);
        grid_->SetFixedRowCount(1);
        grid_->SetFixedColumnCount(1);
        for (int r = 0; r < rows; ++r) grid_->SetRowHeight(r, 20);
        EXPECT_TRUE(grid_->CreateWithBars(rect, &owner_));
        return *grid_;
    }
    void paint() {
        grid_->invalidate(true);
    }

    std::unique_ptr<testkit::UiHome> home_;
    Owner owner_;
    std::unique_ptr<BarGrid> grid_;
};

}  // namespace kits::test
