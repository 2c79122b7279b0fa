#pragma once
// A set of pixels for clipping, hit testing and window shapes (HRGN).
// Value type; cheap to copy.

#include <memory>
#include <vector>

#include "types.h"

namespace plat {

class Region {
public:
    enum class Combine { And, Or, Xor, Diff, Copy };

    Region();
    explicit Region(const Rect& r);
    ~Region();
    Region(const Region&);
    Region& operator=(const Region&);
    Region(Region&&) noexcept;
    Region& operator=(Region&&) noexcept;

    static Region rect(const Rect& r) { return Region(r); }
    static Region ellipse(const Rect& bounds);
    // Corners rounded with an ellipse of the given width and height, as
    // CreateRoundRectRgn.
    static Region roundRect(const Rect& r, int ellipseWidth, int ellipseHeight);
    // Odd-even fill, as CreatePolygonRgn with ALTERNATE.
    static Region polygon(const std::vector<Point>& points);

    // `*this = a op b`.
    Region combined(const Region& other, Combine op) const;
    bool contains(Point p) const;
    bool isEmpty() const;
    Rect bounds() const;
    Region offset(int dx, int dy) const;
    std::vector<Rect> rects() const;
    friend bool operator==(const Region& a, const Region& b);

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
