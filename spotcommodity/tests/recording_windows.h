/*
 * Commands to the windows end up as entries, counts or last values in a Recorded that the test
 * owns, and nothing is drawn. Questions about the windows are answered from constants or from that
 * same record, so a test sets the reply first, drives the facade, then reads what was kept.
 */
#pragma once
// A recording double of the trading facade's windows: what the pane would
// show, kept for a test to read.

#include <functional>
#include <string>
#include <vector>

#include "facade/spot_trade_windows.h"

namespace spot::test {

struct Recorded {
    std::vector<std::wstring> questions, messages;
    std::vector<int> pages, orderLogKinds;
    std::vector<bool> shown;
    // Empty until showLoginDialog runs; the test then calls it to finish the login by hand.
    std::function<void(int&)> loginResult;
    int warnings = 0, announcements = 0;
    // Returned by both confirm and confirmCancel, whose texts share the questions list.
    bool answer = true;
    plat::Rect panel, query;
};

class RecordingWindows : public SpotTradeWindows {
public:
    explicit RecordingWindows(Recorded& r) : r_(r) {}
    bool hasPanel() const override { return true; }
    bool hasQueryWindow() const override { return true; }
    plat::Rect panelRect() const override { return {0, 0, 300, 230}; }
    // The latest show or hide wins, and before the first one the panel counts as hidden; back() on
    // an empty vector would be undefined.
    bool panelVisible() const override { return !r_.shown.empty() && r_.shown.back(); }
    void showTradeWindows(bool show) override { r_.shown.push_back(show); }
    void placePanel(const plat::Rect& rect) override { r_.panel = rect; }
    void placeQueryWindow(const plat::Rect& rect) override { r_.query = rect; }
    void updatePages(int kind) override { r_.pages.push_back(kind); }
    void showLoginDialog(const std::function<void(int&)>& done) override { r_.loginResult = done; }
    void showAnnouncement() override { ++r_.announcements; }
    void showConditionWarning() override { ++r_.warnings; }
    void orderLogKind(int kind) override { r_.orderLogKinds.push_back(kind); }
    void message(const std::wstring& text) override { r_.messages.push_back(text); }
    bool confirm(const std::wstring& text) override {
        r_.questions.push_back(text);
        return r_.answer;
    }
    bool confirmCancel(const std::wstring& text) override {
        r_.questions.push_back(text);
        return r_.answer;
    }

private:
    Recorded& r_;
};

}  // namespace spot::test
