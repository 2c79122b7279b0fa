// The market-monitor dialog's height steps: the top edge gives way so that
// the list holds whole rows.

#include <gtest/gtest.h>

#include "monitor/market_monitor_dlg.h"

namespace {

TEST(MonitorDialogRows, TopEdgeGivesWayToWholeRows) {
    struct Row {
        int clientHeight;
        int rowHeight;
        int snap;
    } rows[] = {
        {258, 20, 3},  // (258 - 55) % 20: the top moves down 3
        {255, 20, 0},  // ten whole rows
        {274, 19, 10},
        {55, 20, 0},   // no room for a row: nothing to snap
        {40, 20, 0},
        {258, 0, 0},   // no row height yet
    };
    for (const Row& r : rows)
        EXPECT_EQ(CMarketMonitorDlg::RowSnap(r.clientHeight, r.rowHeight), r.snap) << r.clientHeight << " / " << r.rowHeight;
}

}  // namespace
