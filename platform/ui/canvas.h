#pragma once
// Drawing: the device context and the GDI+ graphics in one.
//
// A Canvas draws on an Image (a memory canvas) or on a window's back buffer
// (during WM_PAINT, or outside paint through Window::canvas(), which is how
// cross-hairs and rubber bands are drawn with XOR). Coordinates are logical
// units mapped by the mapping mode, pixels by default.
//
// GDI rules kept: a cosmetic pen (width 0 or 1) does not draw the end pixel
// of a line; Rectangle and Ellipse fill the area inside their outline, the
// right and bottom edges being exclusive; text has a background only in
// opaque mode. Antialiasing is off unless asked for (GDI+ smoothing).
//
// Threads: a Canvas on an Image may be used on any thread; a window's Canvas
// on the UI thread only. A Canvas must not outlive its target.

#include <memory>
#include <string>
#include <vector>

#include "font.h"
#include "image.h"
#include "region.h"
#include "types.h"

namespace plat {

class Window;

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null };

struct Pen {
    PenStyle style = PenStyle::Solid;
    // 0 or 1: cosmetic one-pixel pen; more: geometric pen of that width
    // with round ends and joins (as GDI). Fractions are kept for the GDI+
    // style of drawing.
    float width = 0;
    Color color = 0;
    int alpha = 255;
};

enum class BrushStyle { Solid, Null, HatchHorizontal, HatchVertical, HatchCross, HatchDiagonal };

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Color color = 0xFFFFFF;
    int alpha = 255;
};

// Binary raster operations of pens and brushes (SetROP2).
enum class Rop2 { CopyPen, XorPen, Not, NotXorPen, MergePen, MaskPen };
// Raster operations of blits (BitBlt).
enum class Rop { SrcCopy, SrcInvert, SrcAnd, SrcPaint, DstInvert, Blackness, Whiteness };

enum class MapMode { Text = 1, Isotropic = 7, Anisotropic = 8 };
enum class BkMode { Transparent = 1, Opaque = 2 };

// DrawText flags, at their Windows values.
inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_EDITCONTROL = 0x2000;
inline constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;
// Not a Windows flag: show only lines that fit whole (GDI+'s line limit).
inline constexpr unsigned DT_LINELIMIT = 0x10000000;

class Canvas {
public:
    // Draws on `target` until destroyed. The image must not be null.
    explicit Canvas(Image& target);
    ~Canvas();
    Canvas(Canvas&&) noexcept;
    Canvas& operator=(Canvas&&) = delete;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool isValid() const;
    Size size() const;  // of the target, in pixels

    // ---- State ----------------------------------------------------------------
    void setPen(const Pen& pen);
    void setBrush(const Brush& brush);
    void setFont(const Font& font);
    const Pen& pen() const;
    const Brush& brush() const;
    const Font& font() const;
    void setTextColor(Color c);
    void setBkColor(Color c);
    void setBkMode(BkMode mode);
    void setRop2(Rop2 rop);
    Rop2 rop2() const;
    void setAntialias(bool on);  // GDI+ smoothing for shapes
    // High-quality (bilinear or better) resampling of stretched images;
    // off: nearest pixel, as StretchBlt.
    void setSmoothImages(bool on);
    // SaveDC / RestoreDC: pen, brush, font, colours, modes, clip, mapping.
    void save();
    void restore();

    // ---- Mapping ----------------------------------------------------------------
    void setMapMode(MapMode mode);
    void setWindowOrg(Point p);
    void setWindowExt(Size s);
    void setViewportOrg(Point p);
    void setViewportExt(Size s);
    Point logicalToDevice(Point p) const;
    Point deviceToLogical(Point p) const;

    // ---- Clipping (logical coordinates) ----------------------------------------
    void setClipRect(const Rect& r);
    void intersectClipRect(const Rect& r);
    void excludeClipRect(const Rect& r);
    // Device coordinates, as SelectClipRgn.
    void setClipRegion(const Region& rgn);
    void clearClip();
    Rect clipBox() const;  // logical; the whole target when unclipped

    // ---- Lines and shapes -------------------------------------------------------
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    Point currentPosition() const;
    void line(int x1, int y1, int x2, int y2) { moveTo(x1, y1); lineTo(x2, y2); }
    void polyline(const std::vector<Point>& pts);
    // Separate segments ends[0]-ends[1], ends[2]-ends[3], ... (an odd last
    // point is ignored), each exactly as `line` draws it, the pen set up
    // once; the current position is the last segment's end.
    void lines(const std::vector<Point>& ends);
    // The same, segment i in colours[i] (the pen otherwise as set): sticks
    // of several colours keep their order.
    void lines(const std::vector<Point>& ends, const std::vector<Color>& colours);
    void polygon(const std::vector<Point>& pts);  // outline with the pen, filled with the brush
    void rectangle(const Rect& r);  // pen outline + brush fill
    void roundRect(const Rect& r, int ellipseWidth, int ellipseHeight);
    void ellipse(const Rect& r);
    // Angles in degrees, clockwise from 3 o'clock as seen on screen (GDI+).
    void arc(const Rect& r, float startAngle, float sweepAngle);
    void pie(const Rect& r, float startAngle, float sweepAngle);
    // GDI's Arc and Pie: counter-clockwise from where the ray from the
    // centre through `radialStart` meets the ellipse to where the ray
    // through `radialEnd` does; equal points give the whole ellipse.
    void arc(const Rect& r, Point radialStart, Point radialEnd);
    void pie(const Rect& r, Point radialStart, Point radialEnd);
    // GDI+-style float lines with the current pen (antialiased when set).
    void lineF(float x1, float y1, float x2, float y2);
    // Separate float segments, each exactly as `lineF` draws it, the pen set
    // up once for all of them (one drawing call for antialiased thin lines).
    struct LineF {
        float x1, y1, x2, y2;
    };
    void linesF(const std::vector<LineF>& segments);
    void bezier(const std::vector<Point>& pts);  // 1 + 3n points

    void fillRect(const Rect& r, Color c);  // FillSolidRect; ignores the pen
    void fillRect(const Rect& r, const Brush& b);
    void fillRectArgb(const Rect& r, Argb c);  // GDI+ translucent fill
    void frameRect(const Rect& r, Color c);  // 1-pixel frame inside r
    void fillRegion(const Region& rgn, Color c);
    void invertRect(const Rect& r);  // NOT of the pixels
    // Two-colour linear gradient across r (GradientFill).
    void gradientFill(const Rect& r, Argb from, Argb to, bool vertical);
    void setPixel(int x, int y, Color c);
    // setPixel at every point, in one call: a pane's grid dots or dotted
    // marks cost one call, not one fill each.
    void setPixels(const std::vector<Point>& pts, Color c);
    Color getPixel(int x, int y) const;

    // ---- Text -----------------------------------------------------------------------
    // Draws at (x, y) as the top-left of the text cell (TextOut, TA_TOP|TA_LEFT).
    void textOut(int x, int y, const std::wstring& text);
    // DrawText: returns the height of the drawn text. With DT_CALCRECT, draws
    // nothing and widens/heightens `r` to the text's extent.
    int drawText(const std::wstring& text, Rect& r, unsigned flags);
    int drawText(const std::wstring& text, const Rect& r, unsigned flags) {
        Rect copy = r;
        return drawText(text, copy, flags);
    }
    Size textExtent(const std::wstring& text) const;
    FontMetrics fontMetrics() const;

    // ---- Images and blits -----------------------------------------------------------
    void drawImage(const Image& img, int x, int y);
    void drawImage(const Image& img, const Rect& dst);  // stretched
    void drawImage(const Image& img, const Rect& dst, const Rect& src);
    void drawImageTiled(const Image& img, const Rect& dst);
    // Pixels of colour `key` in the source are left out.
    void drawImageKeyed(const Image& img, const Rect& dst, const Rect& src, Color key);
    // Whole image at constant opacity 0..255 (AlphaBlend / faded GDI+).
    void drawImageFaded(const Image& img, const Rect& dst, const Rect& src, int alpha);
    void drawImageColorMatrix(const Image& img, const Rect& dst, const Rect& src, const float (&m)[5][5]);
    // BitBlt from another canvas's target; `dst` in logical units of this
    // canvas, `src` the source's top-left in its device pixels.
    void blit(const Rect& dst, const Canvas& source, Point src, Rop rop = Rop::SrcCopy);
    void stretchBlit(const Rect& dst, const Canvas& source, const Rect& src);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class Window;
    explicit Canvas(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
