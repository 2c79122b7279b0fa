#pragma once
// The formula editor's fields and the rules that move them between a
// formula record and the dialog: loading, the checks and conversions of
// storing (codes 1, 2, 31, 32 with the compiler's texts), whether the
// parameters changed, and the compile error's range in wide characters.
// No window: the editor dialog and the tests share these.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

class CFormula;

namespace evaldesk {

inline constexpr int kEditorParamRows = 16;

struct EditorParamRow {
    std::wstring name, def, min, max, step;
    bool operator==(const EditorParamRow&) const = default;
};

struct EditorFields {
    std::wstring name, py, description, password, source, axisText;
    bool protect = false, hideAxis = false, recalc = false, limitAxis = false;
    bool overlay = false, mainChart = false;
    std::array<EditorParamRow, kEditorParamRows> params;
    std::array<int, 4> tradePrice{5, 5, 5, 5};
    std::array<std::uint32_t, 4> tradeColor{};
    bool operator==(const EditorFields&) const = default;
};

// Storing results besides 0.
inline constexpr int kStoreNameUnusable = 1;
inline constexpr int kStoreNoSource = 2;
inline constexpr int kStoreDefaultOutOfRange = 31;
inline constexpr int kStoreStepTooSmall = 32;

// The source a new trading system starts with.
const std::wstring& tradeSystemTemplate();
// The caption word of a formula type 0..3 ("技术指标", ...).
std::wstring formulaTypeWord(int type);
// "%s算法编辑-(所属公式组:%s)".
std::wstring editorCaption(const CFormula& formula);
// The ten trade-position prices, index 0..9.
const std::array<const wchar_t*, 10>& tradePriceNames();

// The fields as the editor shows them for a formula (the password is
// never shown; a trading system without source gets the template).
EditorFields loadEditorFields(const CFormula& formula);

// Writes the fields into the working formula; `real` is the store's record
// the editor works for (a name the store gives to any other formula is
// refused), `loadedKey` the protection value on entry. Returns 0 or one of
// the storing codes; on kStoreStepTooSmall the offending step was raised
// to 0.0001 in `fields` as well.
int storeEditorFields(EditorFields& fields, CFormula& working, const CFormula* real, std::uint32_t loadedKey);

// The text the result line shows for a storing or compile code.
std::wstring storeErrorText(int code);

// True when the parameters differ (count, or a name, default, minimum or maximum).
bool parametersDiffer(const CFormula& a, const CFormula& b);

// The wide-character range of a GBK byte range of `text` (the compiler
// reports error places in GBK bytes).
std::pair<int, int> gbkRangeToWide(const std::wstring& text, int startByte, int endByte);

// The source box's short code: the pinyin initials of the name, at most 7.
std::wstring shortCodeOf(const std::wstring& name);

}  // namespace evaldesk
