#pragma once
// The drop target of the chat rich edits: drags over the edit and drops
// into it go to replaceable callbacks. A callback left unset keeps the
// edit's own behaviour (it takes files, text and pictures it can insert).
//
// Threads: UI thread only.
#include <cstdint>
#include <functional>

#include "ui/controls/rich_edit.h"

// Drop effects, at their Windows values.
inline constexpr int kDropEffectNone = 0;
inline constexpr int kDropEffectCopy = 1;

class CTalvorOleDropTargetEx {
public:
    using DragCallback = std::function<int(plat::Window* window, const plat::DropData& data, std::uint32_t keyState,
                                           plat::Point point)>;
    using DropExCallback = std::function<int(plat::Window* window, const plat::DropData& data, int defaultEffect,
                                             int effects, plat::Point point)>;
    using DropCallback =
        std::function<bool(plat::Window* window, const plat::DropData& data, int effect, plat::Point point)>;
    using LeaveCallback = std::function<void(plat::Window* window)>;

    // Routes the edit's drags and drops through this target. The target
    // must outlive the edit's window or be registered again elsewhere.
    void Register(plat::RichEdit& edit);

    int OnDragEnter(plat::Window* window, const plat::DropData& data, std::uint32_t keyState, plat::Point point);
    int OnDragOver(plat::Window* window, const plat::DropData& data, std::uint32_t keyState, plat::Point point);
    // -1: not handled here (the drop goes on to OnDrop).
    int OnDropEx(plat::Window* window, const plat::DropData& data, int defaultEffect, int effects, plat::Point point);
    // True when the drop was taken here (the edit inserts nothing itself).
    bool OnDrop(plat::Window* window, const plat::DropData& data, int effect, plat::Point point);
    void OnDragLeave(plat::Window* window);

    DragCallback dragEnter;
    DragCallback dragOver;
    DropExCallback dropEx;
    DropCallback drop;
    LeaveCallback dragLeave;
};
