#pragma once
// Property records of the panels: single goods, label grid, ticks and price
// table, profit and loss, command bar, title box, spot trading, quote list
// and web page.

#include <string>
#include <vector>

#include "qvcontentdata.h"

// Single-goods panel ("CSingleStock_Content").
class CSglStock_SerializeData : public QvContentData {
public:
    void Serialize(QvSerialize& archive) override;
    std::string GetName() override;
    std::string GetClassNameW() override;

    std::string FileName;  // the form file the panel shows
    bool isPastedBmp = false;
};

// One cell of the label grid; the grid content interprets the texts.
struct SglLableCell {
    std::string row;
    std::string col;
    int format = 0;
    int font = 0;
    std::string merge_xy;
    std::string line;
    bool High_Light = false;
    int showData = 0;
    int title_id = 0;
    std::string title_name;
};

// Label grid ("CSgl_Lable"). Loading reads Row_Count x Col_Count cells
// (keys row0, col0, ... numbered from 0); storing writes the whole cell list,
// whatever the counts say.
class CSglLable_SerializeData : public QvContentData {
public:
    // A layout may ask for no more cells than this; larger grids load none.
    static constexpr long long kMaxCells = 10000;

    void Serialize(QvSerialize& archive) override;
    std::string GetClassNameW() override;

    int Row_Count = 0;
    int Col_Count = 0;
    std::vector<SglLableCell> cells;
};

// Ticks and price table ("CPriByTime").
class CPriVol_SerializeData : public QvContentData {
public:
    void Serialize(QvSerialize& archive) override;
    std::string GetName() override;
    std::string GetClassNameW() override;

    bool MaxStat = true;
    int SkipRange = 2;
    int Type = 0;
    bool By2 = true;
    bool NeedShowMore = true;
};

// Web page of the browser-pane library ("CefContent"). WIDTH and HEIGHT are
// read but never written.
class CWeb_SerializeData : public QvContentData {
public:
    void Serialize(QvSerialize& archive) override;
    std::string GetName() override;
    std::string GetClassNameW() override;

    int TYPE = 0;
    std::string URL;
    int FIX = 0;
    bool SHAREED = true;
    int WIDTH = 0;
    int HEIGHT = 0;
};

// Quote list ("CQuotation"). FixedBlock and FixedHeight are read but never
// written.
class CQuotation_SerializeData : public QvContentData {
public:
    void Serialize(QvSerialize& archive) override;
    std::string GetName() override;
    std::string GetClassNameW() override;

    bool Emit = false;      // sends link messages to the linked contents
    int GroupID = -1;       // the group of column titles shown
    bool LableWnd = false;  // keeps the label window up to date
    int FixedBlock = 0;     // not 0: the list shows block FixedBlock - 0x40000
    int FixedHeight = 0;    // not 0: the pane's fixed height
};

// Profit and loss distribution ("CBreakeven_Content"): an element of its own
// holding only the base properties.
class CBreakeven_SerializeData : public QvContentData {
public:
    void Serialize(QvSerialize& archive) override;
    std::string GetName() override;
    std::string GetClassNameW() override;
};

// The next three keep the base properties directly in the layout node's
// element: they have no element of their own.
class CCmdSerializeData : public QvContentData {
public:
    std::string GetName() override;
    std::string GetClassNameW() override;
};

class CTitle_SerializeData : public QvContentData {
public:
    std::string GetName() override;
    std::string GetClassNameW() override;
};

class CSpotTrade_SerializeData : public QvContentData {
public:
    std::string GetName() override;
    std::string GetClassNameW() override;
};
