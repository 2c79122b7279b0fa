#include "evaldesk/source_box.h"

#include "ui/controls/rich_edit.h"
#include "ui/font.h"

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
    return kPlainText;
}

void CFncScriptEdit::SetText(const std::wstring& text) {
    if (!m_pEdit) return;
    m_pEdit->setText(text);
    m_bModified = 1;
    Recolour(0, m_pEdit->length());
}

void CFncScriptEdit::Recolour(int start, int end) {
    if (!m_pEdit || end - start > kMaxColouredRange || end <= start) return;
    m_bColouring = 1;
    const std::wstring all = m_pEdit->text();
    const std::wstring_view part = std::wstring_view(all).substr(start, end - start);
    std::vector<plat::RichEdit::ColourSpan> spans;
    for (const evaldesk::SourceToken& t : evaldesk::scanSource(part, evaldesk::SourceVocabulary::language(), m_options))
        spans.push_back({start + t.start, t.length, ClassColor(t.cls), false});
    m_pEdit->applyColouring(start, end, spans, kPlainText);
    m_bColouring = 0;
}

bool CFncScriptEdit::OnCommand(std::uintptr_t wparam, std::intptr_t lparam) {
    if (!m_pEdit || static_cast<plat::Handle>(lparam) != m_pEdit->handle()) return false;
    if ((wparam >> 16) != plat::EN_CHANGE || m_bColouring) return true;
    m_bModified = 1;
    // The whole lines around the selection.
    const auto [selStart, selEnd] = m_pEdit->getSel();
    const int first = m_pEdit->lineIndex(m_pEdit->lineFromChar(selStart));
    const int nextLine = m_pEdit->lineIndex(m_pEdit->lineFromChar(selEnd) + 1);
    Recolour(std::max(0, first), nextLine < 0 ? m_pEdit->length() : nextLine);
    return true;
}
