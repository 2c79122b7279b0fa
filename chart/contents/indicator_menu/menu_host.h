#pragma once
// What the indicator menu asks of the content that hosts it. The K-line
// content (CK_Content) implements it; a time-share host answers only the
// content type and the commodity; tests use a recording stand-in.
//
// The value queries answer for a K-line host; the menu itself decides what
// a node shows when the host is of another type (only 5 is a K-line host).
//
// Threads: UI thread only.

#include <cstdint>
#include <string>

#include "panelmanager/qvcontent.h"

class CKMenuHost {
public:
    virtual ~CKMenuHost() = default;

    // Carries a node's command out, as the content's private message. A node
    // passes two wide texts (pointers valid during the call, null for none),
    // or two integers for the overlay picker and the drawing tool bar
    // anchors (45477, 45478: wParam = node top, lParam = node right).
    virtual int DealCustomizedMessage(int code, MSG_PARAM param) = 0;

    // 5 K-line, 8 time-share; the menu hides its top row for 8.
    virtual int menu_ContentType() const = 0;
    // The current commodity's id; 0 when there is none.
    virtual std::uint32_t menu_Commodity() const = 0;

    // ---- Values of a K-line host, read by the nodes on every paint ----
    // Number of indicator panes (45301).
    virtual int menu_PaneCount() const { return 0; }
    // The current indicator name: of the main block when `main`, else of the
    // selected (or last) pane (45302).
    virtual std::wstring get_idIndex(bool /*main*/) const { return {}; }
    // The cloud index group the panes show; empty for none (45302, kinds 4, 8).
    virtual std::wstring menu_IndexGroupName() const { return {}; }
    // Period and ex-rights mode of the main chart data (45303, 45304).
    virtual int menu_Period() const { return 0; }
    virtual int menu_ExRights() const { return 0; }
    // The analysis panes' states (45450, 45451).
    virtual int is_AnalysisControlStock() const { return 0; }
    virtual int is_AnalysisFinancial() const { return 0; }
    // Whether the main block shows the organisation rating (45452).
    virtual bool menu_RatingShown() const { return false; }
    // The current drawing-tool type (45483).
    virtual int menu_DrawToolType() const { return 0; }

    // The menu loaded the index groups of the current commodity (they
    // arrive after the commodity changed, fetched off the UI thread); a
    // K-line host applies its automatic group switching now.
    virtual void menu_GroupsLoaded() {}
};
