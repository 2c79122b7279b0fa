#pragma once
// The type-ahead picker: a pop-up edit box that collects what the user types
// and a pop-up list below it with the keyboard spirit's matches (commodities
// and formulas). Enter, or a click on a row, reports the chosen entry through
// the key-input signal and hides the picker; Escape hides it.
//
// The host creates it once, styles it, places it (it is a pop-up: screen
// coordinates) and hands it the characters it catches with `key_down`.
//
// Threads: UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "input_spirit.h"
#include "theme.h"
#include "ui/window.h"

class CSelectGoodsDlg : public plat::Window {
public:
    // (id, code, name, kind, extra): id is the commodity id, or 10002 for a
    // formula; code and name are narrow (system code page); kind 0 is a
    // commodity, 1 a formula or command.
    using KeyInputSlot = std::function<void(int, std::string, std::string, int, int)>;

    // `hideOnChoose`: a choice hides the picker; `listBelow`: the list opens
    // under the edit box (else above it).
    CSelectGoodsDlg(plat::Window* parent, bool hideOnChoose, bool listBelow);
    ~CSelectGoodsDlg() override;

    boost::signals2::connection subscribeKeyInputCallback(const KeyInputSlot& slot);

    // Look, before or after create.
    void set_bk_img_path(const std::wstring& path);
    void set_edit_text_color(COLORREF color);
    void set_edit_bk_color(COLORREF color);
    void set_edit_border_color(COLORREF color);
    void set_edit_font(const LOGFONTW& font);
    void set_list_bk_color(COLORREF color);
    void set_list_border_color(COLORREF color);
    void set_list_item_height(int height);
    void set_list_item_color(COLORREF text, COLORREF selectedText, COLORREF background, COLORREF selectedBackground);
    void set_list_font(const LOGFONTW& font);
    void set_max_visible_rows(int rows);
    void set_border_width(int width);
    void set_show_list_vertbar(bool show);
    // Whether the picker hides when it loses the focus to another window.
    void set_hide_on_kill_focus(bool hide);

    // Creates the (hidden) picker window, 207 x 22 until moved. `style` is
    // kept for the host; true when the window exists.
    bool create(int style);

    // A character typed elsewhere: it starts or continues the input and
    // shows the picker with its matches. Enter ('\r'), Escape and Backspace
    // act as typed in the picker while it shows. True when the picker took
    // the character; nothing before `create`. Enter typed while the
    // spirit's list of goods is not complete (CInputSpirit::Current) waits
    // until it is, and acts on the matches of all typed before it; keys
    // typed after it wait behind it.
    bool key_down(wchar_t ch, plat::LParam lParam);
    // Text typed through an input method, appended as a whole.
    void key_down(const std::wstring& text);

    // Moves the box (screen coordinates) and its list with it. The list is
    // placed from this place of the box: what a window manager reports of
    // a window it manages comes late, and may stay wrong after the window
    // was mapped. Hosts move the picker through this type.
    void move(const plat::Rect& rect, bool repaint = true);
    // The place the box was last moved to.
    const plat::Rect& place() const { return place_; }

    // State, for the host and for tests.
    const std::wstring& input() const { return input_; }
    const std::vector<SpiritEntry>& matches() const { return matches_; }
    int selectedRow() const { return selected_; }
    plat::Window* listWindow() const;
    // Reads the spirit again for the current input (after a database build).
    void refresh();
    // A new spirit database is ready: every shown picker with input matches
    // it again. UI thread.
    static void DatabaseBuilt();
    // Hides the picker and its list and forgets the input.
    void close();

    plat::LResult handleMessage(plat::Message& msg) override;

private:
    class List;
    friend class List;
    void paintEdit(plat::Canvas& canvas);
    void paintList(plat::Canvas& canvas, const plat::Rect& client);
    void placeList();
    void select(int row);
    void choose(int row);
    // The editing keys (Enter, Escape, Backspace, arrows, pages); false for
    // any other key.
    bool editKey(int vk);
    // The list of goods is complete: a held Enter chooses, then the keys
    // typed after it are taken.
    void releaseEnter();
    // The characters that open the spirit: the asterisk, digits, letters
    // and the grave accent.
    static bool spiritCharacter(wchar_t c);
    // Where keys that reach the closed box go.
    plat::Window* closedBoxKeysWindow() const;
    int firstVisible() const { return first_; }

    bool hideOnChoose_;
    bool listBelow_;
    bool hideOnKillFocus_ = true;
    // The window that had the keys before the picker took them; they go
    // back there when it closes.
    plat::Handle keysBefore_ = 0;
    // Where they went back last: a desktop may leave the keyboard on the
    // closed box for a while, and its keys go there.
    plat::Handle keysBack_ = 0;
    plat::Window* parent_;
    plat::Rect place_{0, 0, 207, 22};
    std::unique_ptr<List> list_;
    boost::signals2::signal<void(int, std::string, std::string, int, int)> keyInput_;

    std::wstring input_;
    std::vector<SpiritEntry> matches_;
    int selected_ = 0;
    int first_ = 0;
    std::uint64_t seenBuild_ = 0;
    // Enter pressed while the spirit's list was not complete, and what was
    // typed after it (Enter '\r', Backspace '\b').
    bool enterHeld_ = false;
    std::wstring typedAfterEnter_;

    std::wstring bkImagePath_;
    plat::Image bkImage_;
    COLORREF editText_ = 0x00E6D2C8;
    COLORREF editBk_ = 0x00291A13;
    COLORREF editBorder_ = 0x0056453B;
    plat::Font editFont_{L"宋体", 14};
    COLORREF listBk_ = 0x005F4B40;
    COLORREF listBorder_ = 0x005F4B40;
    int itemHeight_ = 25;
    COLORREF itemText_ = 0x00E6D2C8;
    COLORREF itemSelText_ = 0x00FFFFFF;
    COLORREF itemBk_ = 0x005F4B40;
    COLORREF itemSelBk_ = 0x00784828;
    plat::Font listFont_{L"宋体", 14};
    int maxRows_ = 8;
    int borderWidth_ = 1;
    bool showVertBar_ = false;
};
