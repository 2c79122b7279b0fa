#pragma once
// CountdownNotice: the warning box shown when the account signed in
// elsewhere. Its button counts the seconds down ("(9s)确定" after the first
// one) and the box closes by itself when the count reaches 0, unless the
// user presses the button first.
//
// UI thread only.

#include <memory>
#include <string>

#include "ui/dialogs.h"

namespace plat {
class Button;
}

namespace shell {

class CountdownNotice : public plat::Dialog {
public:
    static constexpr int kSeconds = 10;

    CountdownNotice(std::wstring text, std::wstring caption, unsigned tickMs = 1000);
    ~CountdownNotice() override;

    // Modal over `owner`; IDOK when the button was pressed or time ran out.
    int Run(plat::Window* owner);

    // One second passed: the count goes down, the button shows it, and at
    // 0 the box closes.
    void Tick();
    int Remaining() const { return remaining_; }
    std::wstring ButtonText() const;

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;

private:
    void paintFace();

    std::wstring text_;
    std::wstring caption_;
    unsigned tickMs_;
    int remaining_ = kSeconds;
    std::unique_ptr<plat::Button> ok_;
};

}  // namespace shell
