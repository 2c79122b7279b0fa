// The K-line content's formulas and cloud index groups, and its bridge to
// the indicator menu (the kmenu_* operations).
#include "k_content.h"

void CK_Content::change_Index(std::wstring name, std::wstring group) {
    (void)name;
    (void)group;
}

void CK_Content::change_Index(const std::wstring& name, const std::wstring& group, int& slot) {
    (void)name;
    (void)group;
    (void)slot;
}

void CK_Content::change_IndexGroup(const std::wstring& group) { (void)group; }

void CK_Content::change_IndexGroup() {}

void CK_Content::close_IndexGroup() {}

bool CK_Content::is_mainIndex(const std::wstring& name) const {
    (void)name;
    return false;
}

bool CK_Content::is_AutoChangeGroup() const { return false; }

std::string CK_Content::get_associateGroupName() const { return {}; }

void CK_Content::signalApplyFormula(const std::wstring& name) { (void)name; }

void CK_Content::signalUpdateFormula(int flags, const std::wstring& name, const std::wstring& other) {
    (void)flags;
    (void)name;
    (void)other;
}

int CK_Content::on_ChangeIndexName(MSG_PARAM param) {
    (void)param;
    return -1;
}

int CK_Content::on_IndexListEntry(int index, MSG_PARAM param) {
    (void)index;
    (void)param;
    return -1;
}

int CK_Content::on_AppendIndex() { return -1; }

void CK_Content::kmenu_Create() {}
void CK_Content::kmenu_Destroy() { kmenu_ = nullptr; }
bool CK_Content::kmenu_Enabled() const { return false; }
void CK_Content::kmenu_SetRect(const plat::Rect& r) { (void)r; }
void CK_Content::kmenu_Paint(plat::Canvas& dc) { (void)dc; }
void CK_Content::kmenu_SetStockType(int type) { (void)type; }
void CK_Content::kmenu_SetTimeUnit(int period) { (void)period; }
void CK_Content::kmenu_UpdateUserIndex() {}
void CK_Content::kmenu_RefreshIndexList() {}
void CK_Content::kmenu_Invalidate() {}
void CK_Content::kmenu_InvalidateRows() {}
bool CK_Content::kmenu_LButtonUp(plat::Point p) {
    (void)p;
    return false;
}
void CK_Content::kmenu_MouseMove(plat::Point p) { (void)p; }
void CK_Content::kmenu_MouseLeave() {}
void CK_Content::kmenu_ShowNextNotice() {}
void CK_Content::kmenu_IndexNotice(plat::WParam word, const std::wstring& name) {
    (void)word;
    (void)name;
}
std::vector<std::wstring> CK_Content::kmenu_IndexEntryIds() const { return {}; }
