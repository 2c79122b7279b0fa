#pragma once
// Geometry, colour and handle types of the window layer. Plain values with
// the layout and meaning of their Windows counterparts, so code written
// against RECT, POINT, SIZE and COLORREF translates line by line.

#include <algorithm>
#include <cstdint>

namespace plat {

// Names a window of some process: the high 32 bits are the process id, the
// low 32 bits a serial number given by that process. 0 names no window.
// Handles cross process boundaries and print in decimal on command lines.
using Handle = std::uint64_t;

constexpr Handle makeHandle(std::uint32_t pid, std::uint32_t serial) {
    return (static_cast<Handle>(pid) << 32) | serial;
}
constexpr std::uint32_t handleProcess(Handle h) { return static_cast<std::uint32_t>(h >> 32); }
constexpr std::uint32_t handleSerial(Handle h) { return static_cast<std::uint32_t>(h); }

struct Point {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive, as in RECT.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static constexpr Rect fromSize(int x, int y, int width, int height) {
        return {x, y, x + width, y + height};
    }
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr Point topLeft() const { return {left, top}; }
    constexpr Point bottomRight() const { return {right, bottom}; }
    constexpr Point center() const { return {(left + right) / 2, (top + bottom) / 2}; }
    constexpr Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    constexpr Rect inflate(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    // Empty (all zero) when the two do not overlap, as IntersectRect.
    constexpr Rect intersect(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        return r.isEmpty() ? Rect{} : r;
    }
    // The bounding rectangle; an empty operand does not count, as UnionRect.
    constexpr Rect unite(const Rect& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    constexpr Rect normalized() const {
        return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// 0x00BBGGRR, as COLORREF and as the files of the system store colours.
using Color = std::uint32_t;

constexpr Color rgb(int r, int g, int b) {
    return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(Color c) { return c & 0xFF; }
constexpr int greenOf(Color c) { return (c >> 8) & 0xFF; }
constexpr int blueOf(Color c) { return (c >> 16) & 0xFF; }

// A colour with alpha for the GDI+-style operations: 0xAARRGGBB, as ARGB.
using Argb = std::uint32_t;
constexpr Argb argb(int a, int r, int g, int b) {
    return (static_cast<Argb>(a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
constexpr Argb toArgb(Color c, int alpha = 255) { return argb(alpha, redOf(c), greenOf(c), blueOf(c)); }

}  // namespace plat
