#pragma once
// The references of the chart benches: a chart's marks drawn by plain Qt
// (QPainter on a QImage of the size and format the panes paint into),
// from numbers taken out of the pane once, so a bench compares the pane's
// whole path with what Qt itself takes to draw the same picture.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

namespace plainchart {

// 0x00BBGGRR as the panes keep colours.
inline QColor colour(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// One output of an indicator: a line, or sticks up from the area's bottom
// or from zero; empty values are NaN.
struct Series {
    enum Kind { Line, Sticks, ZeroSticks } kind = Line;
    std::uint32_t colour = 0xFFFFFF;
    std::vector<double> values;
};

struct Bar {
    double open, high, low, close;
};

// A block of the chart: its area, value range, marks and texts.
struct Block {
    QRect area;
    double high = 1, low = 0;
    std::vector<Bar> candles;           // candles over the bars (the price block)
    std::vector<Series> series;         // indicator outputs
    std::vector<QString> legend;        // the legend's cells, left to right
    std::vector<std::uint32_t> legend_colours;
    int ticks = 4;                      // value-axis labels and grid rows
    int columns = 0;                    // vertical grid lines (a time-share's half days)
    bool left_labels = false;           // the labels on both sides (a time-share's price and percentage)
    int decimals = 2;
};

struct Chart {
    QFont font;
    QImage image;
    std::uint32_t ground = 0, rise = 0x4848F0, fall = 0x7FD03C, grid = 0x404040, text = 0xC0C0C0;
    int axis_width = 70;
    // Lines as a time-share pane draws them: 1-px aliased segments between
    // whole pixels, a flat stretch one segment; else antialiased.
    bool aliased_lines = false;
    std::vector<Block> blocks;
    std::vector<QString> bottom_texts;  // the time axis, evenly spread along the bottom

    double row(const Block& b, double v) const {
        const double span = b.high > b.low ? b.high - b.low : 1;
        return b.area.top() + (b.high - v) / span * b.area.height();
    }

    // Draws the whole picture: ground, frames, grid, axis texts, legend,
    // candles and series.
    void paint() {
        QPainter p(&image);
        p.fillRect(image.rect(), colour(ground));
        p.setFont(font);
        for (const Block& b : blocks) paintBlock(p, b);
        if (!bottom_texts.empty()) {
            p.setPen(colour(text));
            const int step = std::max(1, static_cast<int>(image.width() - axis_width) / static_cast<int>(bottom_texts.size()));
            for (std::size_t i = 0; i < bottom_texts.size(); ++i)
                p.drawText(QRect(static_cast<int>(i) * step, image.height() - 18, step, 18), Qt::AlignLeft | Qt::AlignVCenter,
                           bottom_texts[i]);
        }
    }

    void paintBlock(QPainter& p, const Block& b) {
        const int left = b.left_labels ? axis_width : 0;
        const QRect graph(b.area.left() + left, b.area.top(), b.area.width() - axis_width - left, b.area.height());
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(colour(grid), 1, Qt::DotLine));
        for (int t = 0; t <= b.ticks; ++t) {
            const int y = graph.top() + t * (graph.height() - 1) / std::max(1, b.ticks);
            p.drawLine(graph.left(), y, graph.right(), y);
        }
        p.setPen(colour(grid));
        for (int c = 1; c <= b.columns; ++c) {
            const int x = graph.left() + c * graph.width() / (b.columns + 1);
            p.drawLine(x, graph.top(), x, graph.bottom());
        }
        p.drawRect(graph);
        p.setPen(colour(text));
        const int ascent = p.fontMetrics().ascent();
        for (int t = 0; t <= b.ticks; ++t) {
            const double v = b.high - (b.high - b.low) * t / std::max(1, b.ticks);
            const int y = graph.top() + t * (graph.height() - 1) / std::max(1, b.ticks);
            const QString label = QString::number(v, 'f', b.decimals);
            p.drawText(QPointF(b.area.right() - 2 - p.fontMetrics().horizontalAdvance(label), y + ascent / 2), label);
            if (b.left_labels) {
                const QString percent = QString::number((v - b.low) / std::max(1e-9, b.high - b.low) * 10 - 5, 'f', 2) + "%";
                p.drawText(QPointF(b.area.left() + 2, y + ascent / 2), percent);
            }
        }
        int x = graph.left() + 2;
        for (std::size_t i = 0; i < b.legend.size(); ++i) {
            p.setPen(colour(i < b.legend_colours.size() ? b.legend_colours[i] : text));
            p.drawText(QPointF(x, graph.top() + 1 + ascent), b.legend[i]);
            x += p.fontMetrics().horizontalAdvance(b.legend[i]) + 6;
        }
        const std::size_t n = !b.candles.empty() ? b.candles.size() : b.series.empty() ? 0 : b.series.front().values.size();
        if (n == 0) return;
        const double step = static_cast<double>(graph.width()) / static_cast<double>(n + 2);
        const int body = std::max(1, static_cast<int>(step * 0.7));
        for (std::size_t i = 0; i < b.candles.size(); ++i) {
            const Bar& c = b.candles[i];
            const int cx = graph.left() + static_cast<int>(step * static_cast<double>(i) + step / 2);
            const QColor col = colour(c.close >= c.open ? rise : fall);
            const int top = static_cast<int>(row(b, std::max(c.open, c.close)));
            const int bottom = static_cast<int>(row(b, std::min(c.open, c.close)));
            p.setPen(col);
            p.drawLine(cx, static_cast<int>(row(b, c.high)), cx, static_cast<int>(row(b, c.low)));
            const QRect r(cx - body / 2, top, body, std::max(1, bottom - top));
            if (c.close >= c.open) {
                p.fillRect(r, colour(ground));
                p.drawRect(r);
            } else {
                p.fillRect(r, col);
            }
        }
        std::vector<QLineF> segments;
        for (const Series& s : b.series) {
            const QColor col = colour(s.colour);
            if (s.kind == Series::Line && aliased_lines) {
                paintAliasedLine(p, graph, b, s, step);
                continue;
            }
            if (s.kind == Series::Line) {
                // Qt's quickest antialiased line path: one call for the
                // series' separate segments (a polyline is stroked as a
                // path, several times slower).
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(col, 1));
                segments.clear();
                QPointF previous;
                bool have = false;
                for (std::size_t i = 0; i < s.values.size(); ++i) {
                    if (std::isnan(s.values[i])) {
                        have = false;
                        continue;
                    }
                    const QPointF point(graph.left() + step * static_cast<double>(i) + step / 2, row(b, s.values[i]));
                    if (have) segments.emplace_back(previous, point);
                    previous = point;
                    have = true;
                }
                p.drawLines(segments.data(), static_cast<int>(segments.size()));
                p.setRenderHint(QPainter::Antialiasing, false);
                continue;
            }
            const int base = static_cast<int>(s.kind == Series::ZeroSticks ? row(b, 0) : graph.bottom());
            for (std::size_t i = 0; i < s.values.size(); ++i) {
                if (std::isnan(s.values[i])) continue;
                const int cx = graph.left() + static_cast<int>(step * static_cast<double>(i) + step / 2);
                const int y = static_cast<int>(row(b, s.values[i]));
                if (s.kind == Series::ZeroSticks) {
                    p.setPen(colour(y <= base ? rise : fall));
                    p.drawLine(cx, base, cx, y);
                } else {
                    p.fillRect(QRect(cx - body / 2, y, body, std::max(1, base - y)), colour(i % 2 ? rise : fall));
                }
            }
        }
    }

    // A series as 1-px aliased segments between whole pixels; points on one
    // row in a row (a flat stretch) make one segment.
    void paintAliasedLine(QPainter& p, const QRect& graph, const Block& b, const Series& s, double step) {
        p.setPen(QPen(colour(s.colour), 1));
        std::vector<QLine> segments;
        // The segment under way runs from `from` to `to`: flat, or one step.
        QPoint from, to;
        bool have = false;
        auto flush = [&] {
            if (have && from != to) segments.emplace_back(from, to);
        };
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            if (std::isnan(s.values[i])) {
                flush();
                have = false;
                continue;
            }
            const QPoint point(graph.left() + static_cast<int>(step * static_cast<double>(i) + step / 2),
                               static_cast<int>(row(b, s.values[i])));
            if (have && point.y() == to.y() && from.y() == to.y()) {
                to = point;  // the flat stretch goes on
                continue;
            }
            flush();
            from = have ? to : point;
            to = point;
            have = true;
        }
        flush();
        p.drawLines(segments.data(), static_cast<int>(segments.size()));
    }
};

}  // namespace plainchart
