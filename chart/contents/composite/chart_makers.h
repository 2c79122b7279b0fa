#pragma once
// The small charts the composite contents hold, made with their presets.
// The K-line and time-share chart headers cannot meet in one compilation
// (each brings a properties record of its own name), so the makers live in
// two sources and the composite contents see only these functions.
//
// Threads: UI thread only. The caller owns what a maker returns.

namespace plat {
class Window;
}
class QvContent;

// A K-line chart of a multi-stock grid: passive, no indicator menu, a title
// line, the given period; created on the host.
QvContent* make_GridKLine(plat::Window* host, int period);
// A time-share chart of a multi-stock grid: passive, with title and border.
QvContent* make_GridTimeShare(plat::Window* host);
// The inner charts of the K-line and time-share pair.
QvContent* make_PairKLine(plat::Window* host);
QvContent* make_PairTimeShare(plat::Window* host);

// Whether the content is a K-line chart, and its period (day, 1, otherwise).
bool is_KLineChart(const QvContent* chart);
int kline_Period(const QvContent* chart);
