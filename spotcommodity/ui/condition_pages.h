#pragma once
// The conditional orders in the query window and after a login:
// CConditionsDlg ("条件": the paused and running conditions, paused,
// resumed, edited and deleted here), CTriggered_Condition ("已触发的条件")
// and CConditionPrompt_WarDlg, the modal warning that lists the pending
// conditions after a login so unwanted ones can be deleted before they fire.
// Every row is read from the store when the list asks for it.

#include <vector>

#include <boost/signals2/connection.hpp>

#include "conditions/condition_rec.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs.h"
#include "ui/query_page.h"

class CCondition_Mgr;

class CConditionsDlg : public spot::QueryPage {
public:
    CConditionsDlg(spot::QueryCopies& copies, CCondition_Mgr& store) : QueryPage(copies), store_(store) {}
    ~CConditionsDlg() override;
    void refresh(int kind) override;
    void pageShown() override;

    plat::ListView& list() { return list_; }
    plat::Button& pauseButton() { return pause_; }
    plat::Button& editButton() { return edit_; }
    plat::Button& deleteButton() { return delete_; }

protected:
    void build(plat::Size size) override;
    void layout(plat::Size size) override;
    void command(int id, int code) override;
    plat::LResult notify(int id, plat::NotifyHeader& header) override;

private:
    std::vector<ConditionRec> pending() const;
    void recount();
    CCondition_Mgr& store_;
    plat::ListView list_;
    plat::Button pause_, edit_, delete_;
    boost::signals2::connection changed_;
};

class CTriggered_Condition : public spot::QueryPage {
public:
    CTriggered_Condition(spot::QueryCopies& copies, CCondition_Mgr& store) : QueryPage(copies), store_(store) {}
    ~CTriggered_Condition() override;
    void refresh(int kind) override;
    void pageShown() override;

    plat::ListView& list() { return list_; }
    plat::Button& deleteAllButton() { return deleteAll_; }

protected:
    void build(plat::Size size) override;
    void layout(plat::Size size) override;
    void command(int id, int code) override;
    plat::LResult notify(int id, plat::NotifyHeader& header) override;

private:
    std::vector<ConditionRec> triggered() const;
    void recount();
    CCondition_Mgr& store_;
    plat::ListView list_;
    plat::Button deleteAll_;
    boost::signals2::connection changed_;
};

class CConditionPrompt_WarDlg : public plat::Dialog {
public:
    explicit CConditionPrompt_WarDlg(CCondition_Mgr& store) : store_(store) {}
    ~CConditionPrompt_WarDlg() override { destroy(); }
    int runModal(plat::Window* owner);

    plat::ListView& list() { return list_; }
    plat::Button& deleteAllButton() { return deleteAll_; }
    // A click on a row's cell, as the list reports it.
    void clickCell(int row, int column);

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;

private:
    std::vector<ConditionRec> pending() const;
    void paint();
    CCondition_Mgr& store_;
    plat::ListView list_;
    plat::Button ok_, quit_, deleteAll_;
};
