#pragma once
// The plain-Qt reference chart in the installed theme's axis font and
// ground colour, as the panes it is measured against paint them.

#include <cstdlib>

#include <QFont>
#include <QImage>
#include <QString>

#include "plain_chart.h"
#include "theme.h"
#include "ui/font.h"

inline plainchart::Chart themedChart(int width, int height) {
    plainchart::Chart chart;
    const plat::Font font = qvtheme::font(L"TuLiQuZiTi");
    chart.font = QFont(QString::fromStdWString(plat::resolvedFamily(font)));
    chart.font.setPixelSize(std::abs(font.height));
    chart.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    chart.ground = IGetColor(L"BeiJingYanSe");
    return chart;
}
