#pragma once
// The trading windows' dialog descriptions: each window's id, its size in
// dialog units, caption, font and whether it is a child. Dialog units turn
// into pixels with the dialog font's base units (6 x 12 pixels), so every
// window keeps the proportions its layout was drawn in.

#include <array>

#include "platform/ui/types.h"

namespace spot {

struct DialogDescription {
    int id = 0;
    int cx = 0, cy = 0;  // dialog units
    const wchar_t* caption = L"";
    const wchar_t* font = L"宋体";
    int points = 9;
    bool child = false;
};

inline constexpr std::array<DialogDescription, 22> kDialogDescriptions = {{
    {3004, 410, 163, L"", L"宋体", 9, true},               // query window
    {3006, 410, 137, L"", L"MS Shell Dlg", 8, true},       // "委托"
    {3007, 410, 137, L"", L"宋体", 9, true},               // "查委托"
    {3010, 410, 137, L"", L"宋体", 9, true},               // "查成交"
    {3012, 410, 154, L"", L"宋体", 9, true},               // "资金信息"
    {3015, 410, 137, L"", L"宋体", 9, true},               // "商品信息"
    {3018, 200, 113, L"网络设置"},
    {3021, 485, 137, L"", L"宋体", 9, true},               // "查订货"
    {3023, 200, 113, L"修改密码"},
    {3038, 280, 200, L"系统设置"},
    {3039, 270, 160, L"", L"宋体", 9, true},               // settings: trading page
    {3040, 200, 113, L"", L"宋体", 9, true},               // settings: password page
    {3042, 427, 320, L"市场公告"},
    {3044, 280, 173, L"系统广播消息"},
    {3046, 327, 220, L"条件单设置"},
    {3047, 307, 147, L""},                                 // order log
    {3048, 316, 130, L"", L"MS Shell Dlg", 8},             // price kinds drop-down
    {3049, 410, 137, L"", L"宋体", 9, true},               // "已触发的条件"
    {3050, 410, 137, L"", L"宋体", 9, true},               // "条件"
    {3052, 427, 200, L"条件单提示"},
    {8001, 138, 163, L"", L"宋体", 9, true},               // order-entry panel
    {8002, 224, 150, L"登  录"},
}};

constexpr const DialogDescription* dialogDescription(int id) {
    for (const DialogDescription& d : kDialogDescriptions)
        if (d.id == id) return &d;
    return nullptr;
}

constexpr int dluToPixelX(int x) { return x * 6 / 4; }
constexpr int dluToPixelY(int y) { return y * 12 / 8; }

// The window's size in pixels; 0 x 0 for an unknown id.
constexpr plat::Size dialogPixels(int id) {
    const DialogDescription* d = dialogDescription(id);
    return d ? plat::Size{dluToPixelX(d->cx), dluToPixelY(d->cy)} : plat::Size{0, 0};
}

}  // namespace spot
