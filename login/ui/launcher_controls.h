#pragma once
// The launcher's own controls, drawn over the dialogs' background pictures:
// picture buttons with a hover picture (CMyButton), an edit box that refuses
// pasting (CMyEdit), and the elements the dialog paints itself: a check box
// (CLoginCheckBox), a text (CLoginText), a label (CMyStatic), a picture
// (CPicStatic) and an icon link with a hover colour and a click signal
// (CIconLink).
//
// Child windows of this system paint opaquely, so everything that must show
// the background through it is windowless: its owner paints it after the
// background and hands it the mouse.
//
// Threads: UI thread only.

#include <functional>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "ui/image.h"
#include "ui/window.h"

namespace login::ui {

// The font the launcher's texts start from (the system's GUI font).
plat::Font defaultGuiFont();

class CMyButton : public plat::Button {
public:
    ~CMyButton() override;
    // Both pictures; `size` gets the normal picture's size for the owner.
    bool LoadBitmaps(const plat::Image& normal, const plat::Image& hover, plat::Size* size = nullptr);
    void SetOwnerRect(plat::Window* owner, int left, int top, int right, int bottom);
    bool hovering() const { return hover_; }

    void drawItem(plat::DrawItem& item) override;
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    void onCreated() override;

private:
    plat::Image normal_, hoverImage_;
    bool hover_ = false;
    plat::Window* owner_ = nullptr;
    plat::Rect ownerRect_;
};

class CMyEdit : public plat::Edit {
public:
    ~CMyEdit() override;
    // Ctrl+V and the right button never reach the edit box.
    plat::LResult handleMessage(plat::Message& m) override;
    // Told of every Tab key message (down or up) before the edit moves on.
    std::function<void()> onTab;
};

// What the windowless elements share: a rectangle in the owner's client
// coordinates and the owner to repaint.
class Windowless {
public:
    virtual ~Windowless() = default;
    void Init(plat::Window* owner, int left, int top, int right, int bottom);
    const plat::Rect& rect() const { return rect_; }
    bool HitTest(int x, int y) const;
    void Invalidate() const;

protected:
    plat::Window* owner_ = nullptr;
    plat::Rect rect_;
};

class CLoginCheckBox : public Windowless {
public:
    CLoginCheckBox();
    ~CLoginCheckBox() override;
    void LoadBitmaps(const plat::Image& unchecked, const plat::Image& checked);
    void SetText(const std::wstring& text) { caption_ = text; }
    void SetCheck(bool on) { checked_ = on; }
    bool GetCheck() const { return checked_; }
    bool pressed() const { return pressed_; }
    virtual void OnLButtonDown();
    virtual void OnLButtonUp();
    void ClearPressed() { pressed_ = false; }
    void Paint(plat::Canvas& canvas) const;

private:
    std::wstring caption_;
    bool checked_ = false;
    bool pressed_ = false;
    plat::Image unchecked_, checked_image_;
    plat::Font font_;
};

class CLoginText : public Windowless {
public:
    CLoginText();
    ~CLoginText() override;
    void SetTextColor(plat::Color color) { color_ = color; }
    // The font's height times `factor`, truncated; factors compound.
    bool ScaleFont(double factor);
    const plat::Font& font() const { return font_; }
    void SetText(const std::wstring& text);
    const std::wstring& text() const { return text_; }
    void Paint(plat::Canvas& canvas) const;

private:
    std::wstring text_;
    plat::Color color_ = 0;
    plat::Font font_;
};

class CMyStatic : public Windowless {
public:
    std::wstring m_text;  // what is drawn, whatever else the owner sets
    void SetTextColor(plat::Color color) { color_ = color; }
    void Paint(plat::Canvas& canvas) const;

private:
    plat::Color color_ = 0;
};

class CPicStatic : public Windowless {
public:
    void LoadBitmap(const plat::Image& image) { image_ = image; }
    const plat::Image& image() const { return image_; }
    void Paint(plat::Canvas& canvas) const;

private:
    plat::Image image_;
};

class CIconLink : public Windowless {
public:
    static constexpr int kIconSize = 24;
    static constexpr int kIconGap = 4;
    static constexpr plat::Color kNormalColor = 0x0072FF;
    static constexpr plat::Color kHotColor = 0x0000FF;

    explicit CIconLink(std::wstring target = {});
    ~CIconLink() override;
    void SetImage(const plat::Image& image) { image_ = image.clone(); }
    void SetUnderline(bool on) { underline_ = on; }
    void SetWindowText(const std::wstring& text) { text_ = text; }
    const std::wstring& text() const { return text_; }
    void ClearPressed() { pressed_ = false; }
    bool hot() const { return hot_; }

    // The click signal; the owner connects its handlers.
    void connectClicked(std::function<void()> slot) { clicked_.push_back(std::move(slot)); }

    // Mouse input from the owner, in its client coordinates.
    void OnMouseMove(int x, int y);
    void OnMouseLeave();
    void OnLButtonDown() { pressed_ = true; }
    void OnLButtonUp();
    void Paint(plat::Canvas& canvas) const;

private:
    plat::Image image_;
    std::vector<std::function<void()>> clicked_;
    bool pressed_ = false;
    bool hot_ = false;
    std::wstring target_;
    std::wstring text_;
    bool underline_ = false;
};

}  // namespace login::ui
