/*
 * Builds the link editor from a parsed form description, paints pane numbers into the page picture
 * and turns the user's picks into link texts. The constructor takes its size and title from the
 * form, OnCreateControls makes the three boxes, and onInitDialog adds the buttons, numbers the
 * panes, scales the picture and lists the page's links. After that a source choice refills the
 * targets, and adding or removing touches only the link list box. The page's linkTexts is read on
 * opening and written back in onOK.
 */
#include "linkage_dialog.h"

#include <algorithm>
#include <string_view>

#include "dialog_form.h"
#include "linkage_rules.h"
#include "picture_box.h"
#include "qvnode.h"
#include "qvnodepanel.h"
#include "spirit_linkage_form_xml.h"
#include "terminal/shell/dialog_skin.h"
#include "ui/canvas.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/font.h"
#include "ui/message_ids.h"
#include "ui/soft_check.h"
#include "ui_messages.h"

namespace {

constexpr plat::Color kLinkageButtonText = plat::rgb(214, 222, 234);
// Set in onInitDialog and cleared by the destructor, but only if it still points to the dialog
// being destroyed.
CDialogLinkage* g_linkageShown = nullptr;

const spirit::DialogFormControl* linkageControl(int id) { return CDialogLinkage::Form().find(id); }

// A control's place in client pixels; `belowCaption` for the windowless
// ones (the template windows are pushed down by the dialog itself).
plat::Rect linkagePlace(int id, bool belowCaption) {
    const spirit::DialogFormControl* c = linkageControl(id);
    // An id the form lacks gives an empty rectangle instead of a null dereference.
    const plat::Rect r = c ? ui::DialogUnitsToPixels(c->place) : plat::Rect{};
    return belowCaption ? r.offset(0, ui::kCaptionHeight) : r;
}

// Reads the texts back on each insertion and relies on the box being sorted already, so every text
// must enter through here. With "0", "1", "2" shown, "10" goes in at index 2, between "1" and "2".
template <class Box>
void linkageAddSorted(Box& box, const std::wstring& text) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < box.count(); ++i) texts.push_back(box.text(i));
    box.insertString(static_cast<int>(spirit::sortedInsertPosition(texts, text)), text);
}

}  // namespace

const spirit::DialogForm& CDialogLinkage::Form() {
    // Parsed once per process. If parsing fails, the failure is reported and an empty form is kept
    // for all later dialogs.
    static const spirit::DialogForm form = [] {
        const std::string_view xml(reinterpret_cast<const char*>(kSpiritLinkageFormXml), sizeof kSpiritLinkageFormXml);
        std::optional<spirit::DialogForm> parsed = spirit::parseDialogForm(xml);
        if (!parsed) plat::softFailure("linkage dialog", "its form does not read");
        return parsed.value_or(spirit::DialogForm{});
    }();
    return form;
}

CDialogLinkage::CDialogLinkage(plat::Image snapshot, QvNodePanel* page, plat::Window* parent)
    : ui::CTalvorDialog(kTemplateId, parent), snapshot_(std::move(snapshot)), page_(page) {
    const spirit::DialogForm& form = Form();
    // The caption lies inside the client area, so its height is added here; linkagePlace shifts
    // the windowless controls down by the same amount.
    clientSize = {ui::DluToPixelX(form.size.cx), ui::DluToPixelY(form.size.cy) + ui::kCaptionHeight};
    title = form.caption;
    shell::LoadShellDialogSkin();
}

// The body runs before the members are released, so the images and the three boxes still exist
// while destroy() works.
CDialogLinkage::~CDialogLinkage() {
    if (g_linkageShown == this) g_linkageShown = nullptr;
    destroy();
}

CDialogLinkage* CDialogLinkage::Current() { return g_linkageShown; }

std::vector<std::wstring> CDialogLinkage::Texts(const plat::ListBox& list) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.text(i));
    return texts;
}

void CDialogLinkage::OnCreateControls() {
    source_ = std::make_unique<plat::ComboBox>();
    targets_ = std::make_unique<plat::ListBox>();
    links_ = std::make_unique<plat::ListBox>();
    // A combo box's form height holds its drop-down list; the box is one line.
    plat::Rect box = linkagePlace(kSource, false);
    box.bottom = box.top + 22;
    source_->create(*this, kSource, box, plat::CBS_DROPDOWN);
    targets_->create(*this, kTargets, linkagePlace(kTargets, false), plat::LBS_NOTIFY | plat::LBS_NOINTEGRALHEIGHT);
    links_->create(*this, kLinks, linkagePlace(kLinks, false), plat::LBS_NOTIFY | plat::LBS_NOINTEGRALHEIGHT);
    // The casts give the three pointers one common type, which the initializer list needs to
    // deduce its element type.
    for (plat::Window* w : {static_cast<plat::Window*>(source_.get()), static_cast<plat::Window*>(targets_.get()),
                            static_cast<plat::Window*>(links_.get())})
        AddTemplateWindow(w);
}

void CDialogLinkage::AddButtons() {
    struct LinkageButton {
        int id;
        void (CDialogLinkage::*slot)(ui::CEventObject*, ui::CTalvorArgs&);
    };
    const LinkageButton buttons[] = {{kAdd, &CDialogLinkage::OnAddClicked},
                                     {kRemove, &CDialogLinkage::OnRemoveClicked},
                                     {plat::IDOK, &CDialogLinkage::OnOkClicked},
                                     {plat::IDCANCEL, &CDialogLinkage::OnCancelClicked}};
    for (const LinkageButton& b : buttons) {
        const spirit::DialogFormControl* c = linkageControl(b.id);
        // A button the form doesn't describe is left out.
        if (!c) continue;
        auto* button = new ui::CTalvorButtonEx();
        // The id keeps the style names apart: kAdd gives "Linkage::Button1002".
        button->GetStyle()->name = L"Linkage::Button" + std::to_wstring(b.id);
        button->LoadDefaultImages();
        button->caption = c->text;
        button->textColorNormal = button->textColorHover = kLinkageButtonText;
        button->textColorDown = plat::rgb(255, 255, 255);
        // Skinned buttons read best a little larger than their form box.
        const plat::Rect r = linkagePlace(b.id, true).inflate(2, 2);
        button->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top, r.width(), r.height());
        AddControl(button);
        button->clickSignal.connect(this, b.slot);
    }
}

// Needs the boxes from OnCreateControls, since it fills them. NumberPanes must run before
// MakePreview, which scales the snapshot with the numbers already in it. Links are inserted
// sorted, so OK can reorder the page's list: {"2","0","0","1"} is shown as "0-1", "2-0" and saved
// as {"0","1","2","0"}.
bool CDialogLinkage::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    g_linkageShown = this;
    AddButtons();
    NumberPanes();
    MakePreview();
    links_->resetContent();
    if (page_)
        for (const std::wstring& entry : spirit::linkEntriesOfList(page_->linkTexts)) linkageAddSorted(*links_, entry);
    return true;
}

// A pane's number is its index in GetLeafNodes(), and links store that index as text, so a link's
// meaning depends on the order of the leaves.
void CDialogLinkage::NumberPanes() {
    if (!page_) return;
    const std::vector<QvNode*> leaves = page_->GetLeafNodes();
    paneCount_ = static_cast<std::uint16_t>(leaves.size());
    // Without a picture the source box is still filled, so links can be edited.
    if (snapshot_.isNull()) {
        for (std::size_t i = 0; i < leaves.size(); ++i) linkageAddSorted(*source_, std::to_wstring(i));
        return;
    }
    plat::Canvas dc(snapshot_);
    dc.setFont(plat::Font{L"Verdana", 40});  // 30 points
    dc.setTextColor(plat::rgb(0, 0, 0));
    dc.setBkColor(plat::rgb(255, 255, 255));
    dc.setBkMode(plat::BkMode::Opaque);
    // Leaf rectangles serve unchanged as picture coordinates, so the snapshot has to be at the
    // page's own scale. The opaque white background keeps the black number readable over whatever
    // the pane shows.
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const std::wstring number = std::to_wstring(i);
        dc.drawText(number, leaves[i]->GetRect(), plat::DT_SINGLELINE | plat::DT_BOTTOM | plat::DT_RIGHT);
        linkageAddSorted(*source_, number);
    }
}

void CDialogLinkage::MakePreview() {
    const plat::Rect place = linkagePlace(kPreview, true);
    preview_ = plat::Image(place.width(), place.height(), plat::Image::Format::Rgb32);
    // Stays black when there is no snapshot.
    preview_.fill(plat::rgb(0, 0, 0));
    if (!snapshot_.isNull()) {
        plat::Canvas dc(preview_);
        dc.setSmoothImages(true);
        // Fills the whole place, without keeping the page's proportions.
        dc.drawImage(snapshot_, plat::Rect{0, 0, place.width(), place.height()});
    }
    picture_ = new ui::CTalvorPictureBox();
    picture_->GetStyle()->name = L"Linkage::Preview";
    picture_->stretch = 1;
    // Passes the address of a member, not of a local, so the image lasts as long as the dialog
    // object.
    picture_->SetImage(&preview_);
    picture_->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, place.left, place.top, place.width(), place.height());
    AddControl(picture_);
}

// The old targets go first, so with no source chosen the list stays empty. With three panes and
// source "1" it offers "0" and "2".
void CDialogLinkage::OnSourceChanged() {
    targets_->resetContent();
    const int chosen = source_->curSel();
    if (chosen == plat::CB_ERR) return;
    for (const std::wstring& target : spirit::linkTargets(paneCount_, source_->text(chosen)))
        linkageAddSorted(*targets_, target);
}

// Needs a selected row in both boxes; text merely typed into the combo box doesn't count. An entry
// already listed is ignored, but direction matters: "0-1" and "1-0" are two links.
void CDialogLinkage::OnAddLink() {
    const int source = source_->curSel();
    const int target = targets_->curSel();
    if (source == plat::CB_ERR || target == plat::LB_ERR) return;
    const std::wstring entry = spirit::linkEntry(source_->text(source), targets_->text(target));
    const std::vector<std::wstring> shown = Texts(*links_);
    if (std::find(shown.begin(), shown.end(), entry) != shown.end()) return;
    linkageAddSorted(*links_, entry);
}

void CDialogLinkage::OnRemoveLink() {
    const int chosen = links_->curSel();
    if (chosen != plat::LB_ERR) links_->deleteString(chosen);
}

// The four click handlers only adapt the button signal's signature; the work is in the methods
// they call, which can also be called directly.
void CDialogLinkage::OnAddClicked(ui::CEventObject*, ui::CTalvorArgs&) { OnAddLink(); }

void CDialogLinkage::OnRemoveClicked(ui::CEventObject*, ui::CTalvorArgs&) { OnRemoveLink(); }

void CDialogLinkage::OnOkClicked(ui::CEventObject*, ui::CTalvorArgs&) { onOK(); }

void CDialogLinkage::OnCancelClicked(ui::CEventObject*, ui::CTalvorArgs&) { onCancel(); }

// Replaces the page's whole list, so removed links vanish and an empty box clears it. Without a
// page it just closes.
void CDialogLinkage::onOK() {
    if (page_) page_->linkTexts = spirit::linkListOfEntries(Texts(*links_));
    EndDialog(plat::IDOK);
}

// The low word of wparam is the control id and the high word the notification code: 0x103E8 splits
// into 1000 (kSource) and 1. A source change ends here; everything else goes to the base class.
plat::LResult CDialogLinkage::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_COMMAND) {
        const int id = static_cast<int>(m.wparam & 0xFFFF);
        const std::uint32_t code = static_cast<std::uint32_t>((m.wparam >> 16) & 0xFFFF);
        if (id == kSource && code == plat::CBN_SELCHANGE) {
            OnSourceChanged();
            return 0;
        }
    }
    return ui::CTalvorDialog::handleMessage(m);
}
