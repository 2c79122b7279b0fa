#pragma once
// Message ids and codes the control hosts handle that the window layer's
// own list does not name, at their Windows values.

#include <cstdint>

namespace ui {

inline constexpr std::uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr std::uint32_t WM_HELP = 0x0053;
inline constexpr std::uint32_t WM_NCCALCSIZE = 0x0083;
inline constexpr std::uint32_t WM_NCPAINT = 0x0085;
inline constexpr std::uint32_t WM_NCACTIVATE = 0x0086;
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
inline constexpr std::uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr std::uint32_t WM_NCLBUTTONUP = 0x00A2;
inline constexpr std::uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr std::uint32_t WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr std::uint32_t WM_NCRBUTTONUP = 0x00A5;
inline constexpr std::uint32_t WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr std::uint32_t WM_NCMOUSELEAVE = 0x02A2;
inline constexpr int HTTRANSPARENT = -1;

// Caption band height of skinned dialogs and control hosts.
inline constexpr int kCaptionHeight = 30;

}  // namespace ui
