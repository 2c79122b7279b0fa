// The start of a plain Qt Widgets program, the yardstick of the terminal's
// start to its board: a 1920x1080 window painting 1,150 texts (a header and
// 49 rows of 23 columns, as many texts as the terminal's board shows, in the
// same kinds: codes, Chinese names, prices, percentages, 万/亿 amounts and
// dates). On its first painted frame it prints
// "start to painted frame: <a> ms from the process's start" and ends.
// With "--at-main" it prints "start to main: <a> ms from the process's
// start" on its main's first line and ends there: the yardstick of a
// program's loading (Qt's libraries mapped and bound, their static objects
// made) up to its main.
// Plain Qt on purpose: nothing of this project's own drawing or libraries
// (only the process clock the terminal's figure is read on).

#include <cstdio>
#include <cstring>
#include <optional>

#include <QApplication>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "system/process_clock.h"

namespace {

constexpr int kColumns = 23;
constexpr int kRows = 49;
constexpr int kRowHeight = 20;
constexpr int kColumnWidth = 83;

const char16_t* const kHeader[kColumns] = {u"序号", u"代码",   u"名称",     u"涨幅",   u"最新",   u"涨跌",
                                           u"昨收", u"开盘",   u"最高",     u"最低",   u"量比",   u"总手",
                                           u"现手", u"总金额", u"总市值",   u"总股本", u"流通股本", u"换手",
                                           u"市盈率", u"每股收益", u"振幅", u"涨速",   u"上市日期"};
const char16_t* const kNames[] = {u"泰丰电子", u"天祥机械", u"嘉祥汽车", u"通祥电力", u"德丰汽车",
                                  u"润祥汽车", u"宏丰地产", u"明祥传媒", u"恒丰电力", u"永祥食品"};

// The text of a cell: each column its own kind, every row different.
QString cellText(int row, int column) {
    const double price = 4.5 + row * 3.17;
    switch (column) {
    case 0: return QString::number(row + 1);
    case 1: return QString::number(600000 + row * 37);
    case 2: return QString::fromUtf16(kNames[row % 10]);
    case 3: case 17: case 20: case 21: return QString::number(2.5 - row * 0.11, 'f', 2) + u'%';
    case 11: case 12: return QString::number(1234 + row * 517) + QChar(u'万');
    case 13: case 14: case 15: case 16: return QString::number(12.5 + row * 41.3, 'f', 2) + QChar(u'亿');
    case 22: return QStringLiteral("20%1-%2-%3").arg(10 + row % 14).arg(1 + row % 12, 2, 10, QChar('0'))
                                                 .arg(1 + row % 28, 2, 10, QChar('0'));
    default: return QString::number(price + column * 0.07, 'f', 2);
    }
}

class Board : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0));
        QFont font = painter.font();
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(QColor(192, 192, 192));
        for (int c = 0; c < kColumns; ++c)
            painter.drawText(QRect(c * kColumnWidth, 0, kColumnWidth - 6, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QString::fromUtf16(kHeader[c]));
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                painter.setPen(c < 3 ? QColor(230, 230, 230) : (r % 3 ? QColor(255, 60, 60) : QColor(0, 230, 0)));
                painter.drawText(QRect(c * kColumnWidth, (r + 1) * kRowHeight, kColumnWidth - 6, kRowHeight),
                                 Qt::AlignRight | Qt::AlignVCenter, cellText(r, c));
            }
        if (!painted_) {
            painted_ = true;
            const std::optional<long long> since = plat::sys::millisecondsSinceProcessStart();
            std::printf("start to painted frame: %lld ms from the process's start\n", since.value_or(-1));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--at-main") == 0) {
        std::printf("start to main: %lld ms from the process's start\n",
                    plat::sys::millisecondsSinceProcessStart().value_or(-1));
        return 0;
    }
    QApplication application(argc, argv);
    Board board;
    board.resize(1920, 1080);
    board.show();
    return application.exec();
}
