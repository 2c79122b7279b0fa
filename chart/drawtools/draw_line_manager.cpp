/*
 * Owns the drawn lines of one chart block and routes mouse, paint and storage calls to them. With
 * no tool selected, a press goes to the existing lines; with a tool selected it continues an
 * unfinished line or adds a new one through add_Line, which connects the line to this block's
 * signals. A draw_state of 2 marks a complete line, and only those are handed to the store. Mouse
 * moves also decide on cursor and capture, which the handlers share through cursors_->current,
 * capturing_ and capture_allowed_. load_Lines sets the goods, period and block name under which
 * later saves are filed.
 */
#include "draw_line_manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "draw_line.h"
#include "draw_line_modify_dlg.h"
#include "draw_line_serialize.h"
#include "draw_line_tools.h"
#include "qvutility.h"
#include "special_char_dlg.h"
#include "ui/cursor.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace {

// Tools that read the K-line block's bars, regression or range data.
bool needsKLineData(int type) {
    // add_Line refuses these types in blocks other than "k_graph".
    switch (type) {
        case 18: case 19: case 30: case 47: case 48: case 49: case 50: case 56: return true;
        default: return false;
    }
}

constexpr int kTimeShareMinutesPerDay = 240;
// Lines on the time-share chart are dropped by set_CoordMapping once their newest anchor is this
// many days back.
constexpr int kTimeShareDaysKept = 10;

}  // namespace

struct CDrawLineManager::Cursors {
    plat::Cursor arrow;
    plat::Cursor pencil;
    plat::Cursor move;
    // Points at one of the members above, so the struct must not be copied or moved; the manager
    // keeps it on the heap.
    const plat::Cursor* current = &arrow;
    Cursors() {
        const std::filesystem::path pic = std::filesystem::path(CQvPathMgr::Instance().GetRootPath()) / "pic";
        pencil = plat::Cursor::fromFile(pic / "pencil.cur");
        move = plat::Cursor::fromFile(pic / "move.cur");
        // A missing or unreadable cursor file falls back to a system cursor.
        if (pencil.isNull()) pencil = plat::Cursor::standard(plat::IDC_CROSS);
        if (move.isNull()) move = plat::Cursor::standard(plat::IDC_SIZEALL);
    }
    const plat::Cursor& of(CDrawLine::LineCursor c) const { return c == CDrawLine::LineCursor::Move ? move : arrow; }
};

CDrawLineManager::CDrawLineManager(CDrawLineSerialize* store)
    : cursors_(std::make_unique<Cursors>()),
      prototype_(std::make_unique<CDrawLine>()),
      store_(store ? store : &CDrawLineSerialize::instance()) {
    // The prototype gets just this one request forwarded, while real lines get the full set
    // through relay_To. The lambdas here capture this, so the manager must stay at its address.
    prototype_->sig_BarPoints.connect(
        [this](const plat::Point& p, std::vector<plat::Point>& out) { sig_BarPoints(p, out); });
    ask_TextNote = [this](CLineData& record) {
        CDrawLineModifyDlg dialog(record, window_);
        // On cancel the caller's record stays untouched, because the dialog works on its own
        // record.
        if (dialog.DoModal() != plat::IDOK) return false;
        record = dialog.record;
        return true;
    };
    ask_Symbol = [this](std::wstring& sign) {
        CSpecialCharDlg picker;
        if (picker.run_Modal(window_) != plat::IDOK) return false;
        sign = picker.symbol;
        return true;
    };
}

CDrawLineManager::~CDrawLineManager() {
    // Capture is given back while window_ can still be used, so the window has to outlive the
    // manager or be replaced through set_Wnd first.
    if (capturing_) {
        release_Capture();
        cursors_->current = &cursors_->arrow;
        show_Cursor();
    }
    save_Lines();
}

const plat::Cursor& CDrawLineManager::current_Cursor() const { return *cursors_->current; }

void CDrawLineManager::take_Capture() {
    // Refused while start_Note has a dialog open, so a mouse move arriving meanwhile can't take
    // the mouse away from it.
    if (!window_ || !capture_allowed_ || capturing_) return;
    window_->setCapture();
    capturing_ = true;
}

void CDrawLineManager::release_Capture() {
    // Capture that has passed to another window is left alone, but the flag is cleared either way.
    if (window_ && plat::Window::capture() == window_->handle()) plat::Window::releaseCapture();
    capturing_ = false;
}

void CDrawLineManager::show_Cursor() {
    if (window_) window_->setCursor(*cursors_->current);
}

void CDrawLineManager::erase_Line(CDrawLine* line) {
    std::erase_if(lines_, [line](const auto& l) { return l.get() == line; });
}

// A line drawn, moved, restyled or deleted is on disk as soon as the user
// let go of it: a stop signal, a crash or a power cut loses none of them.
void CDrawLineManager::commit_Lines() {
    // Goods id 0 means no goods are loaded, so there is nothing to file the lines under.
    if (goods_id_ == 0) return;
    save_Lines();
    store_->save_Goods(goods_id_);
}

// ---- Mouse routing ----------------------------------------------------------------------

bool CDrawLineManager::on_LButtonDown(int x, int y) {
    const plat::Point p{x, y};
    if (disabled || !rect_.contains(p)) return false;
    const int type = CDrawLineTools::instance().selected_DrawingType();
    // Type 0 means that no tool is selected. The first line that uses the press wins.
    if (type == 0) {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            CDrawLine& line = *lines_[i];
            if (!line.rect.contains(p)) continue;
            if (line.on_LButtonDown(p)) {
                cursors_->current = &cursors_->of(line.current_cursor);
                show_Cursor();
                // Lines tried before the hit one lost their selection on the way through the loop;
                // this clears the ones behind it.
                for (std::size_t j = i + 1; j < lines_.size(); ++j) lines_[j]->selected = false;
                return true;
            }
            line.selected = false;
        }
        return false;
    }
    for (auto& line : lines_) {
        // Unfinished lines are offered the press first, so that a second click places the next
        // anchor of the same line and doesn't start another one.
        if (line->record.draw_state == 2 || !line->rect.contains(p)) continue;
        if (line->on_LButtonDown(p)) {
            cursors_->current = &cursors_->of(line->current_cursor);
            show_Cursor();
            return true;
        }
    }
    if (type == 20 || type == 65) {
        start_Note(type, p);
        return true;
    }
    CLineData record;
    record.type = type;
    // The press counts as used even when add_Line refuses the type for this block.
    if (CDrawLine* line = add_Line(record)) line->on_LButtonDown(p);
    return true;
}

void CDrawLineManager::start_Note(int type, const plat::Point& p) {
    // Capture must be gone before a modal dialog opens, or the dialog would not receive the mouse.
    if (capturing_) release_Capture();
    cursors_->current = &cursors_->arrow;
    show_Cursor();
    capture_allowed_ = false;
    CLineData record;
    record.type = type;
    bool ok = false;
    if (type == 20) {
        ok = ask_TextNote && ask_TextNote(record) && !record.text.empty();
        // A cancelled or empty text note also gives up its tool, while a cancelled symbol leaves
        // the tool selected.
        if (!ok) CDrawLineTools::instance().release_Selection();
    } else {
        std::wstring sign;
        ok = ask_Symbol && ask_Symbol(sign) && !sign.empty();
        if (ok) record.text = sign;
    }
    if (ok) {
        if (CDrawLine* line = add_Line(record)) {
            // Press and release follow each other at once, because the user's own release may have
            // come while the dialog was open.
            line->on_LButtonDown(p);
            if (line->record.visible) line->on_LButtonUp();
        }
        commit_Lines();
    }
    capture_allowed_ = true;
}

bool CDrawLineManager::on_MouseMove(int x, int y) {
    if (disabled) return false;
    const plat::Point p{x, y};
    // Each move starts from the arrow; the branches below replace it when the pencil or a line's
    // cursor applies.
    cursors_->current = &cursors_->arrow;
    const int type = CDrawLineTools::instance().selected_DrawingType();
    bool used = false;
    bool pencil = false;
    const bool tool_mode = type != 0 && rect_.contains(p);
    if (tool_mode) {
        // The prototype is not among lines_ and is never drawn here. It gets the block's window,
        // rectangle and mapping on each move, so its snapping matches the lines that would be
        // placed.
        CDrawLine& proto = *prototype_;
        proto.set_Wnd(window_);
        proto.set_Rect(rect_.left, rect_.top, rect_.right, rect_.bottom);
        if (!is_SameMapping(proto.mapping, mapping_)) proto.set_Mapping(mapping_, false);
        if (type == 12 || type == 13) proto.snap_ToBarMoveCursor(p);
        else proto.snap_ToHotPoint(p);
        const auto bar = CDrawLineTools::instance().bar_ScreenRect();
        // Over the floating tool bar capture is let go, so that clicks reach its buttons.
        if (bar && window_ && window_->screenToClient(*bar).contains(p)) {
            if (capturing_) release_Capture();
        } else {
            pencil = true;
            cursors_->current = &cursors_->pencil;
        }
        used = true;
    } else if (!rect_.contains(p) && capturing_) {
        // Capture is held while hovering, so the first move outside the rectangle still arrives
        // here and can release it.
        release_Capture();
    }
    bool line_used = false;
    for (auto& line : lines_) {
        if (!line->rect.contains(p)) continue;
        // With a tool selected, complete lines neither react nor change the pencil.
        if (tool_mode && line->record.draw_state == 2) continue;
        if (line->on_MouseMove(p)) {
            line_used = true;
            if (!tool_mode) cursors_->current = &cursors_->of(line->current_cursor);
            break;
        }
    }
    used = used || line_used;
    if (line_used || pencil) {
        take_Capture();
        show_Cursor();
        return used;
    }
    if (capturing_) {
        release_Capture();
        show_Cursor();
    }
    return used;
}

bool CDrawLineManager::on_LButtonUp(int x, int y) {
    if (disabled) return false;
    const plat::Point p{x, y};
    bool used = false;
    for (auto& line : lines_) {
        if (!line->rect.contains(p) || !line->record.visible) continue;
        if (line->on_LButtonUp()) {
            used = true;
            // A line back in state 0 after the release is discarded. Erasing invalidates the
            // loop's iterators, so the break has to follow directly.
            if (line->record.draw_state == 0) erase_Line(line.get());
            break;
        }
    }
    if (used) commit_Lines();
    if (capturing_) {
        show_Cursor();
        release_Capture();
    }
    return used;
}

bool CDrawLineManager::on_MouseLeave() {
    if (capturing_) {
        release_Capture();
        cursors_->current = &cursors_->arrow;
        show_Cursor();
    }
    return false;
}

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
    // While disabled, the block and its lines keep their former rectangle.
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
            // Offsets count back from the reference bar, so the smallest one belongs to the newest
            // anchor. An offset of 2400 makes 10 days and drops the line; 2399 is still kept.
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
    // Must come before set_Rect and set_Mapping: both run update_Points, which asks for the
    // reference bar and gives up without an answer.
    line->relay_To(*this);
    // The stored position is void for the bars now loaded; the reference bar is found again from
    // its time.
    line->record.anchor_ref.x = 0;
    line->set_Wnd(window_);
    line->set_Rect(rect_.left, rect_.top, rect_.right, rect_.bottom);
    if (!is_SameMapping(line->mapping, mapping_)) line->set_Mapping(mapping_, false);
    // The line object is destroyed here when the block cannot hold it.
    if (needsKLineData(record.type) && block_name_ != "k_graph") return nullptr;
    line->set_BlockName(block_name_);
    lines_.push_back(std::move(line));
    // The pointer stays valid when lines_ grows, since the vector holds unique_ptrs, but ends with
    // the line's removal. lines_ remains the owner.
    return lines_.back().get();
}

void CDrawLineManager::load_Lines(const std::string& block_name, std::uint32_t goods_id, eTimePeriod_T period) {
    // Id 0 leaves the present lines and keys in place.
    if (goods_id == 0) return;
    // Lines dropped here are not stored first, so edits must already have gone through
    // commit_Lines or save_Lines.
    lines_.clear();
    // The old mapping belongs to other bars; the loaded lines get their place with the next
    // set_CoordMapping.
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
            // Stored lines are complete by definition, as save_Lines leaves out the unfinished
            // ones.
            line->record.draw_state = 2;
        }
    }
}

void CDrawLineManager::save_Lines() {
    std::vector<CLineData> complete;
    for (const auto& line : lines_)
        if (line->record.draw_state == 2) complete.push_back(line->record);
    // An empty list is passed on as well, which is how deleting the last line reaches the store.
    store_->set_serialize_data(goods_id_, period_, block_name_, complete);
}

bool CDrawLineManager::select_LineAt(int x, int y) {
    if (disabled || CDrawLineTools::instance().selected_DrawingType() != 0) return false;
    const plat::Point p{x, y};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        CDrawLine& line = *lines_[i];
        if (!line.rect.contains(p)) continue;
        if (line.record.visible && line.select_At(p)) {
            for (std::size_t j = i + 1; j < lines_.size(); ++j) lines_[j]->selected = false;
            return true;
        }
        // Lines passed over on the way to a hit are deselected, and a click on empty space clears
        // the selection of every line under the point's rectangle.
        line.selected = false;
    }
    return false;
}

bool CDrawLineManager::delete_SelectedLines() {
    const auto before = lines_.size();
    std::erase_if(lines_, [](const auto& line) { return line->selected; });
    if (lines_.size() == before) return false;
    // Skipped when nothing was selected, so the store is written only after a real change.
    commit_Lines();
    invalidate();
    return true;
}

bool CDrawLineManager::delete_AllLines() {
    const bool had = !lines_.empty();
    lines_.clear();
    if (had) commit_Lines();
    invalidate();
    return had;
}

bool CDrawLineManager::cancel_Drawing() {
    auto it = std::find_if(lines_.begin(), lines_.end(), [](const auto& l) { return l->record.draw_state != 2; });
    if (it == lines_.end()) return false;
    // Removes the first unfinished line only. No commit is needed, because unfinished lines are
    // not handed to the store.
    lines_.erase(it);
    CDrawLineTools::instance().release_Selection();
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

// Styles the first selected line and stops there; false means that none was selected.
bool CDrawLineManager::set_SelectedStyle(const CLineData& style_record) {
    for (auto& line : lines_) {
        if (line->selected) {
            line->set_Style(style_record);
            commit_Lines();
            return true;
        }
    }
    return false;
}

// Copies the store's show flag to the lines without asking for a repaint. The result tells whether
// there are lines, not whether their visibility changed.
bool CDrawLineManager::apply_ShowState() {
    const bool shown = store_->is_show(goods_id_, period_);
    for (auto& line : lines_) line->record.visible = shown;
    return !lines_.empty();
}
