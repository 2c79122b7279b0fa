// The K-line content's pictures: the screenshot to save or share, and the
// automatic signal share.
#include "k_content.h"

void CK_Content::set_ShareStep(ShareStep step) { (void)step; }

void CK_Content::set_SharePageStep(SharePageStep step) { (void)step; }

void CK_Content::cut_photoK(const unsigned& goods_id, const int& formula_id, std::int64_t& start, std::int64_t& end,
                            const int& state, double& rise) {
    (void)goods_id;
    (void)formula_id;
    (void)start;
    (void)end;
    (void)state;
    (void)rise;
}

void CK_Content::Photograph() {}

void CK_Content::Photograph(const std::wstring& name, const int& formula_id, std::int64_t& time, const int& state,
                            double& rise) {
    (void)name;
    (void)formula_id;
    (void)time;
    (void)state;
    (void)rise;
}
