#pragma once
// CInputSpirit: the price field of the order forms. An edit that takes
// digits and points from the keyboard, with a drop-down list of named price
// kinds that opens when the box is clicked; taking an item writes its text
// into the box and raises `selected` (the host reads dropList->list.curSel).

#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "platform/ui/controls/edit.h"
#include "ui/qv_list_ctrl.h"

class CInputSpirit;

class CInputSpiritEdit : public plat::Edit {
public:
    bool numericOnly = false;
    CInputSpirit* spirit = nullptr;
    plat::LResult handleMessage(plat::Message& m) override;
};

class CInputSpirit {
public:
    CInputSpirit();
    virtual ~CInputSpirit();

    // The edit's control id for its notifications to the host.
    static constexpr int kEditId = 3040;

    virtual bool create_Spirit(plat::Window* parent);
    virtual void set_curSel(int index);
    virtual void show_List();
    virtual void hide_List();
    void add_Item(const std::string& gbk_text);
    boost::signals2::connection connect_Selected(const std::function<void()>& slot) { return selected.connect(slot); }
    void set_Rect(const plat::Rect& rect);
    // The box's messages: leaving the box closes the drop-down unless the
    // pointer went into it; moves and wheel turns go on to the drop-down so
    // its highlight follows the pointer while the box keeps the focus.
    void deal_Message(const plat::Message& m);
    std::string get_selectedText() const;

    CInputSpiritEdit& edit() { return edit_; }
    bool dropped() const { return dropped_; }

    std::unique_ptr<CQvListCtrlDlg> dropList;
    bool listReserve = false;
    bool dropAbove = true;
    plat::Font editFont{L"宋体", 12};
    plat::Color itemBackColor = plat::rgb(159, 202, 255);
    plat::Color itemSelBackColor = plat::rgb(65, 154, 249);
    plat::Color itemTextColor = plat::rgb(39, 41, 57);
    plat::Color itemSelTextColor = plat::rgb(39, 41, 57);
    plat::Font itemFont{L"宋体", 12};
    boost::signals2::signal<void()> selected;
    int listHeight = 200;

private:
    void on_listSelected();

    CInputSpiritEdit edit_;
    plat::Rect rect_;
    plat::Window* parent_ = nullptr;
    bool dropped_ = false;
    boost::signals2::scoped_connection connection_;
};
