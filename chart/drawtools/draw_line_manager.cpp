#include "draw_line_manager.h"

#include <algorithm>
#include <cmath>

#include "draw_line.h"
#include "draw_line_serialize.h"
#include "ui/window.h"

namespace {

// Tools that read the K-line block's bars, regression or range data.
bool needsKLineData(int type) {
    switch (type) {
        case 18: case 19: case 30: case 47: case 48: case 49: case 50: case 56: return true;
        default: return false;
    }
}

constexpr int kTimeShareMinutesPerDay = 240;
constexpr int kTimeShareDaysKept = 10;

}  // namespace

CDrawLineManager::CDrawLineManager(CDrawLineSerialize* store)
    : store_(store ? store : &CDrawLineSerialize::instance()) {}

CDrawLineManager::~CDrawLineManager() { save_Lines(); }

void CDrawLineManager::invalidate() {
    if (window_) window_->invalidate(rect_);
}

void CDrawLineManager::set_Wnd(plat::Window* w) {
    window_ = w;
    for (auto& line : lines_) {
        line->set_Wnd(w);
        line->record.anchor_ref.x = 0;  // found again from its time
    }
}

void CDrawLineManager::set_Rect(int left, int top, int right, int bottom) {
    if (disabled) return;
    rect_ = {left, top, right, bottom};
    for (auto& line : lines_) line->set_Rect(left, top, right, bottom);
}

void CDrawLineManager::set_CoordMapping(const st_CoordMapping& mapping, bool force) {
    mapping_ = mapping;
    for (auto it = lines_.begin(); it != lines_.end();) {
        CDrawLine& line = **it;
        line.set_Mapping(mapping, force);
        bool stale = false;
        if (period_ == PERIOD_TIMESHARE && !line.record.points.empty()) {
            double newest = line.record.points.front().x;
            for (const CFeedport& p : line.record.points) newest = std::min(newest, p.x);
            stale = std::fabs(newest / kTimeShareMinutesPerDay) >= kTimeShareDaysKept;
        }
        it = stale ? lines_.erase(it) : it + 1;
    }
}

void CDrawLineManager::refresh_Lines() {
    for (auto& line : lines_) line->update_Points();
}

void CDrawLineManager::draw_Lines(plat::Canvas* dc) {
    if (disabled) return;
    for (auto& line : lines_) line->draw(dc);
}

CDrawLine* CDrawLineManager::add_Line(const CLineData& record) {
    auto line = std::make_unique<CDrawLine>(record);
    line->relay_To(*this);
    line->record.anchor_ref.x = 0;
    line->set_Wnd(window_);
    line->set_Rect(rect_.left, rect_.top, rect_.right, rect_.bottom);
    if (!is_SameMapping(line->mapping, mapping_)) line->set_Mapping(mapping_, false);
    // The line object is destroyed here when the block cannot hold it.
    if (needsKLineData(record.type) && block_name_ != "k_graph") return nullptr;
    line->set_BlockName(block_name_);
    lines_.push_back(std::move(line));
    return lines_.back().get();
}

void CDrawLineManager::load_Lines(const std::string& block_name, std::uint32_t goods_id, eTimePeriod_T period) {
    if (goods_id == 0) return;
    lines_.clear();
    mapping_ = {};
    goods_id_ = goods_id;
    period_ = period;
    block_name_ = block_name;
    std::vector<CLineData> stored;
    store_->get_serialize_data(goods_id, period, block_name, stored);
    const bool shown = store_->is_show(goods_id, period);
    for (const CLineData& record : stored) {
        if (CDrawLine* line = add_Line(record)) {
            line->record.visible = shown;
            line->record.draw_state = 2;
        }
    }
}

void CDrawLineManager::save_Lines() {
    std::vector<CLineData> complete;
    for (const auto& line : lines_)
        if (line->record.draw_state == 2) complete.push_back(line->record);
    store_->set_serialize_data(goods_id_, period_, block_name_, complete);
}

bool CDrawLineManager::select_LineAt(int x, int y) {
    if (disabled) return false;
    const plat::Point p{x, y};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        CDrawLine& line = *lines_[i];
        if (!line.rect.contains(p)) continue;
        if (line.record.visible && line.select_At(p)) {
            for (std::size_t j = i + 1; j < lines_.size(); ++j) lines_[j]->selected = false;
            return true;
        }
        line.selected = false;
    }
    return false;
}

bool CDrawLineManager::delete_SelectedLines() {
    const auto before = lines_.size();
    std::erase_if(lines_, [](const auto& line) { return line->selected; });
    if (lines_.size() == before) return false;
    invalidate();
    return true;
}

bool CDrawLineManager::delete_AllLines() {
    const bool had = !lines_.empty();
    lines_.clear();
    invalidate();
    return had;
}

bool CDrawLineManager::cancel_Drawing() {
    auto it = std::find_if(lines_.begin(), lines_.end(), [](const auto& l) { return l->record.draw_state != 2; });
    if (it == lines_.end()) return false;
    lines_.erase(it);
    invalidate();
    return true;
}

bool CDrawLineManager::get_SelectedLineData(CLineData& out) const {
    for (const auto& line : lines_) {
        if (line->selected) {
            out = line->record;
            return true;
        }
    }
    return false;
}

bool CDrawLineManager::set_SelectedStyle(const CLineData& style_record) {
    for (auto& line : lines_) {
        if (line->selected) {
            line->set_Style(style_record);
            return true;
        }
    }
    return false;
}

bool CDrawLineManager::apply_ShowState() {
    const bool shown = store_->is_show(goods_id_, period_);
    for (auto& line : lines_) line->record.visible = shown;
    return !lines_.empty();
}
