#pragma once
// A framed group of radio buttons in a window of its own, so groups that
// share a page stay independent; clicks go on to the page as WM_COMMAND.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/message.h"
#include "ui/spot_look.h"

namespace spot {

class RadioGroup : public plat::Window {
public:
    ~RadioGroup() override { destroy(); }

    // Radios `ids` with `texts`, one under the other, inside `rect` of `page`.
    bool createGroup(plat::Window& page, const plat::Rect& rect, const std::wstring& caption,
                     const std::vector<int>& ids, const std::vector<std::wstring>& texts) {
        if (!create(&page, rect, plat::ws::Child | plat::ws::Visible)) return false;
        caption_ = caption;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto radio = std::make_unique<plat::Button>();
            const int top = 22 + static_cast<int>(i) * 24;
            radio->create(*this, ids[i], {14, top, rect.width() - 8, top + 22}, plat::BS_AUTORADIOBUTTON);
            radio->setFont(look::uiFont());
            radio->setText(i < texts.size() ? texts[i] : L"");
            radios_.push_back(std::move(radio));
        }
        return true;
    }
    plat::Button& radio(std::size_t index) { return *radios_.at(index); }
    // Index of the checked radio, -1 none.
    int value() const {
        for (std::size_t i = 0; i < radios_.size(); ++i)
            if (radios_[i]->isChecked()) return static_cast<int>(i);
        return -1;
    }
    void setValue(int index) {
        for (std::size_t i = 0; i < radios_.size(); ++i) radios_[i]->setChecked(static_cast<int>(i) == index);
    }
    void setCaption(const std::wstring& caption) {
        caption_ = caption;
        invalidate();
    }
    const std::wstring& caption() const { return caption_; }

    plat::LResult handleMessage(plat::Message& m) override {
        switch (m.id) {
        case plat::WM_PAINT: {
            plat::Canvas& c = *paintCanvas();
            c.fillRect(clientRect(), look::kPanel);
            look::groupBox(c, clientRect(), caption_);
            return 0;
        }
        case plat::WM_COMMAND:
            if (plat::Window* page = parent()) return page->dispatch(m.id, m.wparam, m.lparam);
            return 0;
        default: return Window::handleMessage(m);
        }
    }

private:
    std::wstring caption_;
    std::vector<std::unique_ptr<plat::Button>> radios_;
};

}  // namespace spot
