/*
 * Connects a rich edit's drag and drop hooks to the callbacks of this object. The callbacks are
 * looked up at each event, so they may be set or replaced after Register. A drag is accepted when
 * the resulting effect is not kDropEffectNone. A drop is offered to dropEx first and to drop only
 * when that declines.
 */
#include "ui/drop_target.h"

namespace {

int DefaultDragEffect(const plat::DropData& data) {
    return data.files.empty() && data.text.empty() && !data.hasImage ? kDropEffectNone : kDropEffectCopy;
}

}  // namespace

void CTalvorOleDropTargetEx::Register(plat::RichEdit& edit) {
    plat::RichEdit* window = &edit;
    // Both hooks capture this and the edit's address, and pass a key state of 0, so callbacks
    // can't tell modifier keys from it.
    edit.setDragWatcher([this, window](plat::DragPhase phase, const plat::DropData& data, plat::Point p) {
        switch (phase) {
            case plat::DragPhase::Enter: return OnDragEnter(window, data, 0, p) != kDropEffectNone;
            case plat::DragPhase::Over: return OnDragOver(window, data, 0, p) != kDropEffectNone;
            case plat::DragPhase::Leave: OnDragLeave(window); return false;
        }
        return false;
    });
    edit.setDropHandler([this, window](const plat::DropData& data) {
        // Any result but -1 ends the drop here, even kDropEffectNone. The point is a default one,
        // not the drop position.
        if (OnDropEx(window, data, kDropEffectCopy, kDropEffectCopy, {}) != -1) return true;
        return OnDrop(window, data, kDropEffectCopy, {});
    });
}

int CTalvorOleDropTargetEx::OnDragEnter(plat::Window* window, const plat::DropData& data, std::uint32_t keyState,
                                        plat::Point point) {
    return dragEnter ? dragEnter(window, data, keyState, point) : DefaultDragEffect(data);
}

int CTalvorOleDropTargetEx::OnDragOver(plat::Window* window, const plat::DropData& data, std::uint32_t keyState,
                                       plat::Point point) {
    return dragOver ? dragOver(window, data, keyState, point) : DefaultDragEffect(data);
}

int CTalvorOleDropTargetEx::OnDropEx(plat::Window* window, const plat::DropData& data, int defaultEffect, int effects,
                                     plat::Point point) {
    return dropEx ? dropEx(window, data, defaultEffect, effects, point) : -1;
}

bool CTalvorOleDropTargetEx::OnDrop(plat::Window* window, const plat::DropData& data, int effect, plat::Point point) {
    return drop ? drop(window, data, effect, point) : false;
}

void CTalvorOleDropTargetEx::OnDragLeave(plat::Window* window) {
    if (dragLeave) dragLeave(window);
}
