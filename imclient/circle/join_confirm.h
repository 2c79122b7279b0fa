#pragma once
// CCircleSubscribConfirm: asks a circle's owner whether a user may join
// ("同意" / "拒绝"). One window per request (owner, circle, requester);
// a repeated request only flashes the open one.
//
// Threads: UI thread only.
#include <string>

#include "talvor_dialog.h"

typedef struct _PurpleGroup PurpleGroup;

class CCircleSubscribConfirm : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 163;
    CCircleSubscribConfirm(const std::string& requesterJid, const std::string& ownerJid, const std::string& circleName);
    ~CCircleSubscribConfirm() override;

    void Agree();
    void Deny();
    const std::string& Key() const { return key_; }

    ui::CTalvorButtonEx* agreeButton = nullptr;
    ui::CTalvorButtonEx* denyButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onCancel() override { Finish(); }

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void Finish();

    std::string requester_, owner_, circle_, key_;
};

// The core's join request for one of the user's circles.
void ShowCircleSubscribeConfirm(const std::string& requesterJid, const std::string& ownerJid,
                                const std::string& circleName, const void* groupXml, PurpleGroup* group);
// The open window of a request; null when none.
CCircleSubscribConfirm* FindCircleSubscribeConfirm(const std::string& requesterJid, const std::string& ownerJid,
                                                   const std::string& circleName);
// Destroys every open confirmation window.
void CloseCircleSubscribeConfirms();
