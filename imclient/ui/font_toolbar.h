#pragma once
// ui::CTalvorFontToolbar: the font bar of the chat windows. Face and size
// combos (8 to 22 points), a colour button and bold, italic and underline
// switches on a panel that the host dialog places at the bottom of its
// output area. Each change reports the whole font with the value that
// changed; the bar stores nothing itself.
//
// Threads: UI thread only.
#include <functional>
#include <memory>

#include "purple/account_services.h"
#include "signals.h"
#include "ui/types.h"

namespace plat {
class ComboBox;
class Window;
}  // namespace plat
namespace ui {
class CTalvorDialog;
class CTalvorPanel;
class CTalvorButtonEx;
class CTalvorSwitchButton;
class CEventObject;
class CTalvorArgs;
}  // namespace ui
class CTalvorColorDialog;

namespace ui {

class CTalvorFontToolbar : public has_slots {
public:
    enum Field { kFace, kSize, kColour, kBold, kItalic, kUnderline };
    enum ControlId { IDC_FONT_FACES = 1030, IDC_FONT_SIZES = 1032 };
    static constexpr int kHeight = 28;

    CTalvorFontToolbar();
    ~CTalvorFontToolbar() override;

    // The panel joins the host's controls (hidden); the combos are child
    // windows of the host.
    void Create(CTalvorDialog& host);
    // The bar's rectangle in the host's client area.
    void Place(const plat::Rect& area);
    void Show(bool on);
    bool IsShown() const { return shown_; }
    // Shows the values without reporting them: a face is chosen in the list
    // by its first entry that begins with it, a size by its number.
    void SetValues(const AccountFontSettings& values);
    const AccountFontSettings& Values() const { return values_; }
    // WM_COMMAND of the host; true when it was one of the bar's combos.
    bool OnCommand(int id, int code);
    // The colour chooser's answer (also what its dialog reports).
    void ChooseColour(std::uint32_t colour);

    plat::ComboBox& Faces() { return *faces_; }
    plat::ComboBox& Sizes() { return *sizes_; }
    CTalvorSwitchButton* Switch(Field f) const;
    CTalvorButtonEx* ColourButton() const { return colour_; }
    CTalvorPanel* Panel() const { return panel_; }

    std::function<void(const AccountFontSettings& values, Field changed)> onChange;

private:
    void OnSwitched(CEventObject* sender, CTalvorArgs& args);
    void OnColourClicked(CEventObject* sender, CTalvorArgs& args);
    void OnColourChosen(CTalvorColorDialog* dialog, std::uint32_t colour);

    plat::Window* host_ = nullptr;
    CTalvorPanel* panel_ = nullptr;  // owned by the host's controls
    CTalvorButtonEx* colour_ = nullptr;
    CTalvorSwitchButton* bold_ = nullptr;
    CTalvorSwitchButton* italic_ = nullptr;
    CTalvorSwitchButton* underline_ = nullptr;
    std::unique_ptr<plat::ComboBox> faces_;
    std::unique_ptr<plat::ComboBox> sizes_;
    std::shared_ptr<CTalvorColorDialog> colourDialog_;
    AccountFontSettings values_;
    bool shown_ = false;
};

}  // namespace ui
