#pragma once
// Private to platform/ui: the canvas state, so that a window can build a
// canvas on its back buffer.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include "canvas.h"

struct plat::Canvas::Impl {
    struct State {
        Pen pen;
        Brush brush;
        Font font;
        Color textColor;
        Color bkColor;
        BkMode bkMode;
        Rop2 rop;
        bool antialias;
        bool smoothImages;
        MapMode mapMode;
        Point winOrg, vpOrg;
        Size winExt, vpExt;
        std::optional<QRegion> clip;
    };

    QImage* target = nullptr;
    std::unique_ptr<QPainter> painter;
    State s{Pen{}, Brush{}, Font{}, 0, 0xFFFFFF, BkMode::Opaque, Rop2::CopyPen, false, false, MapMode::Text,
            {}, {}, {1, 1}, {1, 1}, std::nullopt};
    QFont qfont;
    // The current font's identity among kept lines of text and its line
    // metrics, found when text first needs them after a font change
    // (fontId -1: not yet).
    struct TextFace {
        int fontId = -1;
        int height = 0;
        int ascent = 0;
    } face;
    Point current;
    // Device-space limit that every clip is intersected with (the invalid
    // area during WM_PAINT).
    std::optional<QRegion> baseClip;
    std::vector<State> saved;
    // Called after the painter ends (a window canvas shows its drawing).
    std::function<void()> onEnd;

    explicit Impl(QImage* img);
    ~Impl();
    void applyTransform();
    void applyClip();
    QTransform transform() const;
    void setComposition();
    QPen qpen(bool forLines) const;
    // A polyline drawn as one stroke gives the same pixels as its segments
    // drawn one by one (solid cosmetic pen, no antialiasing).
    bool batchesPolyline() const;
    QBrush qbrush() const;
    const TextFace& textFace();
    // Copies `src` of an opaque picture to `dst` without the painter when
    // that gives its pixels; false, with nothing done, otherwise.
    bool copyOpaque(const QImage& from, const QRect& dst, const QRect& src);
};
