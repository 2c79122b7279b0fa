// The library's one export for hosts outside the terminal.
#include <cwchar>

#include "formulapick/pick_rules.h"
#include "formulapick/pick_session.h"

// Shows "选择指标公式" modally. On OK: the result text (the indicator web
// service's answer, empty without a formula) with its terminating zero into
// `text`, which holds at least formulapick::kAnswerBufferChars (1024)
// characters, the chart flag into `*flag`, the formula's kind into `*kind`,
// and true. Otherwise false and the outputs untouched.
extern "C" __attribute__((visibility("default"))) bool show_IndexSelDlg(wchar_t* text, char* flag, int* kind) {
    const formulapick::PickResult r = formulapick::runPicker(true);
    if (!r.ok) return false;
    if (text) {
        // Answers longer than the buffer were refused by the dialog.
        const std::size_t n = r.text.size() < formulapick::kMaxAnswerChars ? r.text.size() : formulapick::kMaxAnswerChars;
        std::wmemcpy(text, r.text.data(), n);
        text[n] = L'\0';
    }
    if (flag) *flag = r.flag;
    if (kind) *kind = r.kind;
    return true;
}
