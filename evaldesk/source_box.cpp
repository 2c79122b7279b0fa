/*
 * Ties the formula source box to a rich edit it does not own. A change in the edit comes back
 * through OnCommand and recolours only the lines around the selection, while SetText colours the
 * whole text. The edit's own messages reach OnEditMessage first, which serves the word tip, the
 * tab key and the context menu and decides what the control still gets to see. Attach has to
 * precede Setup, because Setup returns at once without an edit and then no tip exists.
 */
#include "evaldesk/source_box.h"

#include "evaldesk/tip_wnd.h"
#include "quantcore/language/language_tables.h"
#include "ui/controls/rich_edit.h"
#include "ui/desktop.h"
#include "ui/font.h"
#include "ui/input.h"
#include "ui/menu.h"

CFncScriptEdit::CFncScriptEdit() = default;

// Defined here because the header only forward-declares CMyTipWnd, and unique_ptr needs the
// complete type to delete it.
CFncScriptEdit::~CFncScriptEdit() = default;

void CFncScriptEdit::Setup() {
    if (!m_pEdit) return;
    m_pEdit->setLimitText(kTextLimit);
    m_pEdit->setTabStops(19);  // 0.2 inch
    plat::Font font;
    font.face = L"宋体";
    font.height = 13;  // 10 point
    m_pEdit->setFont(font);
    m_options.commentOpen = L'{';
    m_options.commentClose = L'}';
    (void)evaldesk::SourceVocabulary::language();
    m_tip = std::make_unique<CMyTipWnd>();
    m_tip->Create(m_pEdit, false);
    m_tip->m_bActive = 1;
}

plat::Color CFncScriptEdit::ClassColor(evaldesk::SourceClass cls) {
    // Green comments, red numbers, magenta strings, blue words: lightened
    // so that they read on the dark body.
    switch (cls) {
        case evaldesk::SourceClass::Comment: return plat::rgb(96, 190, 96);
        case evaldesk::SourceClass::Number: return plat::rgb(255, 110, 100);
        case evaldesk::SourceClass::String: return plat::rgb(232, 120, 232);
        case evaldesk::SourceClass::Function:
        case evaldesk::SourceClass::Reserved: return plat::rgb(110, 160, 255);
        case evaldesk::SourceClass::Block: return plat::rgb(96, 150, 220);
    }
    // Reached only by a value outside the enumeration, as each enumerator has its case above.
    return kPlainText;
}

void CFncScriptEdit::SetText(const std::wstring& text) {
    if (!m_pEdit) return;
    m_pEdit->setText(text);
    m_bModified = 1;
    // A text longer than kMaxColouredRange is still set but keeps its colours as they are, since
    // Recolour refuses the range.
    Recolour(0, m_pEdit->length());
}

// Covers start up to, but not including, end. The scan begins in a plain state at start, without
// regard to the text before it, and start must lie within the text because substr throws beyond
// its end.
void CFncScriptEdit::Recolour(int start, int end) {
    if (!m_pEdit || end - start > kMaxColouredRange || end <= start) return;
    // While this is set, OnCommand ignores EN_CHANGE, so a notice caused by the colouring neither
    // marks the text modified nor starts another pass.
    m_bColouring = 1;
    const std::wstring all = m_pEdit->text();
    const std::wstring_view part = std::wstring_view(all).substr(start, end - start);
    std::vector<plat::RichEdit::ColourSpan> spans;
    // Token offsets count from the range, so start is added: a token at 3 in a range beginning at
    // 120 sits at 123 in the edit.
    for (const evaldesk::SourceToken& t : evaldesk::scanSource(part, evaldesk::SourceVocabulary::language(), m_options))
        spans.push_back({start + t.start, t.length, ClassColor(t.cls), false});
    m_pEdit->applyColouring(start, end, spans, kPlainText);
    m_bColouring = 0;
}

bool CFncScriptEdit::OnCommand(std::uintptr_t wparam, std::intptr_t lparam) {
    if (!m_pEdit || static_cast<plat::Handle>(lparam) != m_pEdit->handle()) return false;
    // The high word of wparam is the notification code. Other codes from this edit still count as
    // the box's own and return true.
    if ((wparam >> 16) != plat::EN_CHANGE || m_bColouring) return true;
    m_bModified = 1;
    // The whole lines around the selection.
    const auto [selStart, selEnd] = m_pEdit->getSel();
    const int first = m_pEdit->lineIndex(m_pEdit->lineFromChar(selStart));
    // With lines starting at 0, 10 and 25 and the caret at 12, the range is 10 to 25. On the last
    // line there is no next one, and the negative index makes the text length the end.
    const int nextLine = m_pEdit->lineIndex(m_pEdit->lineFromChar(selEnd) + 1);
    Recolour(std::max(0, first), nextLine < 0 ? m_pEdit->length() : nextLine);
    return true;
}

// True keeps the message from the control, as ScriptRichEdit then returns 0 without calling its
// base class.
bool CFncScriptEdit::OnEditMessage(plat::Message& m) {
    if (!m_pEdit) return false;
    switch (m.id) {
        case plat::WM_MOUSEMOVE: {
            CMyTipWnd::HideShowing();
            // No tip while a mouse button is held, for instance during a drag selection.
            if (m.wparam & (plat::MK_LBUTTON | plat::MK_RBUTTON | plat::MK_MBUTTON) || !m_tip) return false;
            const plat::Point p{plat::xFromLParam(m.lparam), plat::yFromLParam(m.lparam)};
            const std::wstring tip = gGetFncTip(m_pEdit->text(), m_pEdit->charFromPos(p));
            if (!tip.empty()) m_tip->Track(tip, p.x, p.y);
            return false;
        }
        case plat::WM_KEYDOWN:
            CMyTipWnd::HideShowing();
            // Handled only if the selection was removed here; otherwise the control performs its
            // normal deletion.
            if (m.wparam == plat::VK_BACK || m.wparam == plat::VK_DELETE) return DeleteSelectionAway();
            return false;
        case plat::WM_CHAR:
            if (m.wparam == L'\t' && !plat::isKeyDown(plat::VK_CONTROL)) {
                m_pEdit->insertText(L"\t");
                return true;
            }
            return m.wparam == L'\n';  // a bare line feed is swallowed
        case plat::WM_RBUTTONDOWN: {
            CMyTipWnd::HideShowing();
            const auto [from, to] = m_pEdit->getSel();
            const bool selected = to > from;
            plat::Menu menu;
            menu.appendItem(1084, L"剪切(&T)", selected ? plat::MF_STRING : plat::MF_GRAYED);
            menu.appendItem(1085, L"拷贝(&C)", selected ? plat::MF_STRING : plat::MF_GRAYED);
            menu.appendItem(1086, L"粘贴(&P)", plat::clipboard::hasText() ? plat::MF_STRING : plat::MF_GRAYED);
            menu.appendItem(1087, L"删除(&D)", selected ? plat::MF_STRING : plat::MF_GRAYED);
            menu.appendSeparator();
            menu.appendItem(1088, L"全选(&S)");
            const plat::Point p{plat::xFromLParam(m.lparam), plat::yFromLParam(m.lparam)};
            // The click position is in client coordinates and is converted to screen ones for the
            // menu; a result of 0 runs no command.
            if (const int command = menu.track(m_pEdit->clientToScreen(p), m_pEdit->handle())) OnMenuCommand(command);
            return false;
        }
        default: return false;
    }
}

bool CFncScriptEdit::DeleteSelectionAway() {
    // With the pointer elsewhere the key still removes the selection: the
    // text is rebuilt without it, the caret where it began.
    const auto [from, to] = m_pEdit->getSel();
    if (to <= from || m_pEdit->windowRect().contains(plat::Window::cursorPos())) return false;
    const std::wstring text = m_pEdit->text();
    // The min keeps substr from throwing if the selection reaches past the text. With 2 to 4
    // selected, "abcdef" becomes "abef".
    SetText(text.substr(0, from) + text.substr(std::min<std::size_t>(to, text.size())));
    m_pEdit->setSel(from, from);
    m_pEdit->invalidate();
    return true;
}

void CFncScriptEdit::OnMenuCommand(int id) {
    if (!m_pEdit) return;
    // Read before the switch, because cut, paste and delete replace the selection.
    const auto [from, to] = m_pEdit->getSel();
    const std::wstring selection = to > from ? m_pEdit->text().substr(from, to - from) : std::wstring();
    switch (id) {
        case 1084:
            plat::clipboard::setText(selection);
            m_pEdit->insertText(L"");
            break;
        case 1085: plat::clipboard::setText(selection); break;
        case 1086: m_pEdit->insertText(plat::clipboard::text()); break;
        case 1087: m_pEdit->insertText(L""); break;
        case 1088: m_pEdit->setSel(0, -1); break;
        default: break;
    }
}

plat::LResult evaldesk::ScriptRichEdit::handleMessage(plat::Message& m) {
    if (box_.OnEditMessage(m)) return 0;
    return plat::RichEdit::handleMessage(m);
}
