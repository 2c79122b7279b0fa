/*
 * Fills a tree view with local and cloud formulas, combined conditions and the pattern and
 * fundamental folders, and answers the tree's notifications. FillTree throws the old items away
 * and records the new section, kind and folder items in members; GetNodeKind and the searches rest
 * on these handles and on an item's depth. Item data is a record pointer or a small number, and
 * the node kind tells which. Attach must come before InitTree, or nothing is filled. SetTreeMode
 * sets the masks FillTree obeys and connects the data manager's change signal to Refresh.
 */
#include "evaldesk/formula_tree_wnd.h"

#include <functional>
#include <unordered_map>
#include <vector>

#include "evaldesk/dialog_base.h"
#include "evaldesk/drag_image_wnd.h"
#include "quantcore/data/cloud/index_cloud_data_mgr.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/native_theme.h"

namespace {

// Images of the tree's picture strip.
constexpr int kImgIndicator = 2, kImgMainIndicator = 3, kImgExploration = 4, kImgSystem = 5, kImgCandles = 6;
constexpr int kImgCloudGroup = 15, kImgCloudKind = 16, kImgGroup = 18, kImgSection = 19, kImgCombined = 22;
constexpr int kImgRoot = 29, kImgFundamental = 45, kImgCombinedFolder = 49, kImgPattern = 78;

// The tree's colours on the dark theme, by meaning: group and kind texts,
// favourites, formulas imported with an import option, user formulas, and
// the background of the formulas imported in this session and their groups.
constexpr plat::Color kGroupText = plat::rgb(120, 170, 240);
constexpr plat::Color kFavoriteText = plat::rgb(255, 96, 96);
constexpr plat::Color kImportedOptionText = plat::rgb(200, 130, 240);
constexpr plat::Color kUserText = plat::rgb(90, 200, 250);
constexpr plat::Color kNewlyImportedBack = plat::rgb(22, 66, 74);

// Indexed by cloud group number less one: FillTree counts the groups from 1 to 4.
const wchar_t* const kCloudGroupNames[4] = {L"购买的指标", L"体验的指标", L"上线的指标", L"待审批的指标"};

struct PatternRecord {
    int kind = 6;
    const wchar_t* name = L"模式匹配";
};
// Its address becomes the item data of the pattern folder, so it must outlive the trees.
const PatternRecord kPatternRecord;

// The cast to CIndicator is sound only behind the type test; types not named here share the
// candles picture.
int formulaImage(const CFormula* f) {
    switch (f->type()) {
        case FORMULA_INDICATOR: return static_cast<const CIndicator*>(f)->m_nMainChart ? kImgMainIndicator : kImgIndicator;
        case FORMULA_EXPLORATION: return kImgExploration;
        case FORMULA_TRADE_SYSTEM: return kImgSystem;
        default: return kImgCandles;
    }
}

}  // namespace

CFmlTreeWnd::CFmlTreeWnd() = default;

// The connected callback holds `this`, so a signal sent after destruction would reach a dead
// object.
CFmlTreeWnd::~CFmlTreeWnd() { m_connection.disconnect(); }

void CFmlTreeWnd::Attach(plat::TreeView* tree) { m_pTree = tree; }

// Called from SetTreeMode and again from AnnounceChange; the connected() test keeps one signal
// from causing two refills. A standalone tree stays unconnected and does not follow changes.
void CFmlTreeWnd::Connect() {
    if (m_bStandalone || m_connection.connected()) return;
    m_connection = CKDataMgr::instance().attention_TreeChanged([this] { Refresh(); });
}

// As FillTree reads the kind mask, bits 0 to 3 are the four formula kinds, 0x10 the combined
// conditions, 0x20 the fundamental folder and 0x40 the pattern folder. Some modes assign the mask,
// while others change single bits of its present value, so the outcome of those depends on what
// was set before.
void CFmlTreeWnd::SetTreeMode(unsigned short mode, int chart) {
    m_nMode = mode;
    switch (mode) {
        case 1: m_nKindMask |= 0x840; break;
        case 8:
            m_nKindMask &= ~0x10;
            // Bit 0 alone: the local section without the cloud one.
            m_nSectionMask = 1;
            break;
        case 16:
        case 256: m_nKindMask &= ~0x10; break;
        case 32:
        // 7 leaves kinds 0, 1 and 2 and none of the folders.
        case 64: m_nKindMask = 7; break;
        case 128:
        case 1024:
        // With 1 just kind 0 remains, and FillTree then expands its item at once.
        case 2048: m_nKindMask = 1; break;
        // Takes away kinds 0 and 3.
        case 512: m_nKindMask &= ~0x09; break;
        case 4096: m_nKindMask = 3; break;
        // Takes away kind 2 and the combined conditions.
        case 8192: m_nKindMask &= ~0x14; break;
        default: break;
    }
    m_nChart = chart;
    Connect();
}

// m_bExpand and the masks must be set before FillTree, which reads them. Mode 1 opens the kind
// items and also makes OnEdit skip its reselection.
void CFmlTreeWnd::InitTree(unsigned short mode, int chart) {
    m_bExpand = mode == 1;
    SetTreeMode(mode, chart);
    if (m_pTree) {
        if (const plat::Image* strip = evaldesk::formulaTreeIcons()) m_pTree->setImageStrip(*strip, 16, plat::rgb(255, 0, 255));
    }
    FillTree();
}

// For the main chart just indicators are filtered, and the other types pass. For the sub chart the
// rule is stricter: indicators not meant for the main chart and candle forms pass, so an
// exploration or a trade system is refused there.
bool CFmlTreeWnd::ChartAccepts(const CFormula* f) const {
    const bool main = f->type() == FORMULA_INDICATOR && static_cast<const CIndicator*>(f)->m_nMainChart != 0;
    switch (m_nChart) {
        case eTree_Chart_Main: return f->type() != FORMULA_INDICATOR || main;
        case eTree_Chart_Sub:
            return (f->type() == FORMULA_INDICATOR && !main) || f->type() == FORMULA_CANDLES_FORM;
        default: return true;
    }
}

// Sorted items are placed by text among their siblings, the others at the end in call order. The
// same picture serves the normal and the selected state.
CFmlTreeWnd::Item CFmlTreeWnd::Insert(const std::wstring& text, Item parent, int image, bool bold, std::uintptr_t data,
                                      bool sorted) {
    const Item item = m_pTree->insertItem(text, parent, sorted ? plat::kTreeSort : plat::kTreeLast, data);
    m_pTree->setItemImage(item, image, image);
    if (bold) m_pTree->setBold(item, true);
    return item;
}

// Looks at direct children only, by exact text; the first match wins and 0 means none.
CFmlTreeWnd::Item CFmlTreeWnd::ChildWithText(Item parent, const std::wstring& text) const {
    for (Item child = m_pTree->childItem(parent); child; child = m_pTree->nextSibling(child))
        if (m_pTree->text(child) == text) return child;
    return 0;
}

// The first matching rule wins, so a favourite system formula is coloured although system formulas
// otherwise are not. When *hasColor comes back false, the returned 0 is no colour and must not be
// used.
std::uint32_t CFmlTreeWnd::FormulaColor(const CFormula* f, bool* hasColor) {
    *hasColor = true;
    if (CFavoriteFormulaMgr::instance().is_favorite(f->GetName())) return kFavoriteText;
    if (f->m_nLoadFlag) return kImportedOptionText;
    if (f->m_bSystem) {
        *hasColor = false;
        return 0;
    }
    return kUserText;
}

CFmlTreeWnd::Item CFmlTreeWnd::InsertFormula(CFormula* f, Item parent) {
    // Inserted with its whole text: the two blanks after the name sort it
    // as the name alone would.
    const Item item = Insert(FormulaItemText(f), parent, formulaImage(f), false, reinterpret_cast<std::uintptr_t>(f), true);
    ColourFormulaItem(f, item);
    return item;
}

// Text colour and background are decided apart. A system formula imported in this session has no
// text colour of its own, so it gets kPlainItemText on the marked background; without the mark
// nothing is set.
void CFmlTreeWnd::ColourFormulaItem(const CFormula* f, Item item) {
    bool colored = false;
    const std::uint32_t color = FormulaColor(f, &colored);
    if (colored || f->m_nMark)
        m_pTree->setItemColors(item, colored ? color : kPlainItemText, f->m_nMark ? kNewlyImportedBack : kItemBase);
}

// Replaces the group's item data 0 by 1. Neither is a pointer, which is why the kind of a group is
// read from its parent.
void CFmlTreeWnd::MarkNewlyImportedGroup(Item group) {
    m_pTree->setItemData(group, 1);
    m_pTree->setItemColors(group, kGroupText, kNewlyImportedBack);
}

// A user formula MA with description x, with both a password and full encryption, reads "MA
// x(加密完全)". System formulas get no such suffix.
std::wstring CFmlTreeWnd::FormulaItemText(const CFormula* f) {
    std::wstring text = f->GetName() + L"  " + f->description();
    if (!f->m_bSystem) {
        const bool key = f->is_need_password(), full = f->is_full_crypt();
        if (key || full) text += std::wstring(L"(") + (key ? L"加密" : L"") + (full ? L"完全" : L"") + L")";
    }
    return text;
}

void CFmlTreeWnd::SetFormulaItemText(const CFormula* f, Item item) { m_pTree->setText(item, FormulaItemText(f)); }

// Rebuilds the whole tree, so item handles kept from before are void afterwards. The stored
// handles are zeroed first, because the other methods take 0 to mean that a section or folder is
// absent.
void CFmlTreeWnd::FillTree() {
    if (!m_pTree) return;
    // Drawing stays off until the last line; a return added in between would leave the tree
    // unpainted.
    m_pTree->setRedraw(false);
    m_pTree->deleteAllItems();
    m_hKinds.fill(0);
    m_hCloudGroups.fill(0);
    for (auto& row : m_hCloudKinds) row.fill(0);
    m_hLocal = m_hCloud = m_hCombined = m_hFundamental = m_hPattern = 0;
    const plat::NativeTheme& theme = plat::currentNativeTheme();
    CFormulaTree* store = CFormulaTree::instance();

    if (m_bStandalone) {
        static const wchar_t* const kViewCaptions[5] = {L"(公式组)", L"(全部)", L"(自编)", L"(常用)", L"(时间)"};
        const std::wstring caption = m_nViewMode >= 0 && m_nViewMode < 5 ? kViewCaptions[m_nViewMode] : L"";
        m_hRoot = Insert(L"指标系统" + caption, plat::kTreeRoot, kImgRoot, true, 0, false);
    } else {
        m_hRoot = Insert(L"指标系统", plat::kTreeRoot, kImgRoot, true, 0, false);
    }
    if (m_nSectionMask & 1) {
        // The standalone tree has no item for the local section; its root takes that part, so the
        // kind items sit one level higher. GetNodeKind allows for this by comparing with m_hLocal.
        m_hLocal = m_bStandalone ? m_hRoot : Insert(L"本地指标", m_hRoot, kImgSection, true, 0, false);
        for (int k = 0; k < 4; ++k) {
            // Bit k admits kind k: mask 3 shows kinds 0 and 1. A skipped kind keeps handle 0 in
            // m_hKinds.
            if (!(m_nKindMask & (1 << k))) continue;
            const st_formula_type& type = store->get_formula_type(static_cast<enum_formula_type>(k));
            const Item kindItem = Insert(type.name, m_hLocal, kImgSection, true, reinterpret_cast<std::uintptr_t>(&type), false);
            m_pTree->setItemColors(kindItem, kGroupText, theme.base);
            m_hKinds[k] = kindItem;
            std::vector<CFormula*> formulas;
            store->get_formula(static_cast<enum_formula_type>(k), formulas, false);
            // The kind's groups by text, as made during this fill.
            std::unordered_map<std::wstring, Item> groupItems;
            for (CFormula* f : formulas) {
                // These filters run before a group is made, so a group appears here only for a
                // formula that is shown. View 3 keeps favourites, view 2 drops system formulas,
                // and mode 2048 wants use flag 0x80.
                if (!ChartAccepts(f)) continue;
                if (m_nViewMode == 3 && !CFavoriteFormulaMgr::instance().is_favorite(f->GetName())) continue;
                if (m_nViewMode == 2 && f->m_bSystem) continue;
                if (m_nMode == 2048 && !(f->m_wUseFlags & 0x80)) continue;
                Item parent = kindItem;
                if (m_bGroupMode || m_nViewMode == 4) {
                    // Group mode takes precedence over the date view. Formulas without a group
                    // share 其它; in the date view those whose time is 86400 or less share one group
                    // instead of showing a date.
                    std::wstring groupText;
                    if (m_bGroupMode) groupText = f->group_name().empty() ? L"其它" : f->group_name();
                    else groupText = f->modified_time() > 86400 ? FormatModifyTime(f->modified_time()) : L" 以前导入";
                    // The lookup creates a 0 entry for an unseen text, and as `group` is a
                    // reference, the assignment below stores the new item in the map.
                    Item& group = groupItems[groupText];
                    if (!group) {
                        group = Insert(groupText, kindItem, kImgGroup, true, 0, true);
                        m_pTree->setItemColors(group, kGroupText, theme.base);
                    }
                    parent = group;
                }
                InsertFormula(f, parent);
                // One newly imported formula is enough to mark its group, so that it shows while
                // the group is closed.
                if (m_bGroupMode && f->m_nMark) MarkNewlyImportedGroup(parent);
            }
            if (m_bExpand || m_nKindMask == 1) m_pTree->expand(kindItem, true);
            // Groups the store knows but which got no formula above are added empty, so they can
            // still be selected. The map check prevents a second item for one already made.
            if (m_bGroupMode && !m_bStandalone) {
                for (const auto& g : type.groups) {
                    if (groupItems.count(g.name)) continue;
                    const Item empty = Insert(g.name, kindItem, kImgGroup, true, 0, true);
                    m_pTree->setItemColors(empty, kGroupText, theme.base);
                }
            }
        }
        if (m_nKindMask & 0x40) {
            m_hPattern = Insert(L"模式匹配", m_hLocal, kImgPattern, true, reinterpret_cast<std::uintptr_t>(&kPatternRecord), false);
            m_pTree->expand(m_hPattern, true);
        }
        if (m_nKindMask & 0x10) {
            // The folder carries 4 and its conditions all carry 6, so a condition cannot be told
            // from its item data; the lookups go by its text.
            m_hCombined = Insert(L"组合条件", m_hLocal, kImgCombinedFolder, true, 4, false);
            auto& mgr = select_stock_combine_condition_mgr::instance();
            for (int i = 0; i < mgr.get_count(); ++i)
                if (select_stock_combine_condition* c = mgr.get(i)) {
                    const Item item = Insert(c->get_name(), m_hCombined, kImgCombined, false, 6, true);
                    if (m_bStandalone && (m_bGroupMode || m_nViewMode == 4))
                        m_pTree->setItemColors(item, kGroupText, kNewlyImportedBack);
                }
            m_pTree->expand(m_hCombined, true);
        }
        if (m_nKindMask & 0x20)
            m_hFundamental = Insert(L"基本面条件", m_hLocal, kImgFundamental, true, 5, m_bStandalone);
        m_pTree->expand(m_hLocal, true);
    }
    if (m_nSectionMask & 2) {
        m_hCloud = Insert(L"云端指标", m_hRoot, kImgSection, true, 1, false);
        // All four groups and three kinds under each are made even when nothing was fetched,
        // unlike local date groups, which exist only when filled.
        for (int c = 1; c <= 4; ++c) {
            const Item group = Insert(kCloudGroupNames[c - 1], m_hCloud, kImgCloudGroup, true, static_cast<std::uintptr_t>(c), false);
            m_pTree->setItemColors(group, kGroupText, theme.base);
            m_hCloudGroups[c - 1] = group;
            std::vector<CFormula*> fetched;
            // Fetched once per group, then gone through for each kind below.
            CIndexCloudDataMgr::instance().get_cloud_index(static_cast<enum_cloud_index_type>(c), fetched);
            for (int k = 0; k < 3; ++k) {
                const st_formula_type& type = store->get_formula_type(static_cast<enum_formula_type>(k));
                const Item kindItem =
                    Insert(type.name, group, kImgCloudKind, true, reinterpret_cast<std::uintptr_t>(&type), false);
                m_pTree->setItemColors(kindItem, kGroupText, theme.base);
                // Formulas whose cloud type is 10 are left out, as are those the chart does not
                // accept.
                for (CFormula* f : fetched)
                    if (f->type() == k && f->cloud_index_type() != 10 && ChartAccepts(f)) InsertFormula(f, kindItem);
                m_hCloudKinds[c - 1][k] = kindItem;
                m_pTree->expand(kindItem, true);
            }
            m_pTree->expand(group, true);
        }
        m_pTree->expand(m_hCloud, true);
    }
    m_pTree->expand(m_hRoot, true);
    m_pTree->setRedraw(true);
}

// The signal can arrive when the control no longer exists.
void CFmlTreeWnd::Refresh() {
    if (!m_pTree || !m_pTree->exists()) return;
    FillTree();
}

// Derives the kind from the item's place: p is its parent, g its grandparent. As a side effect
// m_strSelText becomes the text of the item asked about, selected or not, so a caller that needs
// it must read it right after its own call.
int CFmlTreeWnd::GetNodeKind(Item item) {
    if (!m_pTree || !item) return kNone;
    m_strSelText = m_pTree->text(item);
    const Item p = m_pTree->parentItem(item);
    // The standalone root is the local section itself.
    if (!p) return item == m_hRoot ? (item == m_hLocal ? kLocalSection : kRoot) : kOtherTop;
    const Item g = m_pTree->parentItem(p);
    if (p == m_hLocal && m_hLocal) {
        if (item == m_hCombined) return kCombinedFolder;
        if (item == m_hPattern) return kPatternFolder;
        if (item == m_hFundamental) return kFundamentalFolder;
    }
    // For items directly under the root g is 0, and without a local section m_hLocal is 0 as well;
    // the second test keeps these two from matching.
    if (g == m_hLocal && m_hLocal) {
        if (p == m_hCombined) return kCombined;
        if (p == m_hPattern) return kPattern;
    }
    if (item == m_hLocal) return kLocalSection;
    if (item == m_hCloud) return kCloudSection;
    // The cloud section has a fixed depth in every view: group, kind, formula. It must be handled
    // before the local rules, which depend on the view.
    if (IsInCloudSection(item)) {
        if (p == m_hCloud) return kCloudGroup;
        if (g == m_hCloud) return kCloudKind;
        if (g && m_pTree->parentItem(g) == m_hCloud) return kFormula;
        return kNone;
    }
    // What remains lies in the local section: kind items, groups, formulas.
    if (!m_bGroupMode && m_nViewMode != 4) return p == m_hLocal ? kKindItem : kFormula;
    // In a grouped or dated tree the level below the local section decides: the first is a kind,
    // the second a group or date, anything deeper a formula.
    if (p == m_hLocal) return kKindItem;
    if (g == m_hLocal) return m_bGroupMode ? kGroup : kDateGroup;
    return kFormula;
}

// Climbs from the item itself, so the cloud section's own item counts as inside.
bool CFmlTreeWnd::IsInCloudSection(Item item) const {
    if (!m_pTree || !m_hCloud) return false;
    for (Item i = item; i; i = m_pTree->parentItem(i))
        if (i == m_hCloud) return true;
    return false;
}

// Compares the item data with the record's address, so a clone of the formula is not found. Cloud
// formulas lie directly under their kind even in group mode; local ones then lie one level further
// down.
CFmlTreeWnd::Item CFmlTreeWnd::FindFormulaItemUnder(Item item, const CFormula* f) const {
    if (!m_pTree || !item || !f) return 0;
    const auto data = reinterpret_cast<std::uintptr_t>(f);
    if (f->is_cloud() || !m_bGroupMode) {
        for (Item c = m_pTree->childItem(item); c; c = m_pTree->nextSibling(c))
            if (m_pTree->itemData(c) == data) return c;
        return 0;
    }
    for (Item group = m_pTree->childItem(item); group; group = m_pTree->nextSibling(group))
        for (Item c = m_pTree->childItem(group); c; c = m_pTree->nextSibling(c))
            if (m_pTree->itemData(c) == data) return c;
    return 0;
}

// Picks the kind item to search under. Its handle is 0 when the masks left it out, and the answer
// is then 0 as well.
CFmlTreeWnd::Item CFmlTreeWnd::FindFormulaItem(const CFormula* f) const {
    if (!f) return 0;
    const int kind = f->type();
    if (kind < 0 || kind > 3) return 0;
    Item start = 0;
    if (f->is_cloud()) {
        const int c = f->cloud_index_type();
        if (c >= 1 && c <= 4) start = m_hCloudKinds[c - 1][kind];
    } else {
        start = m_hKinds[kind];
    }
    return start ? FindFormulaItemUnder(start, f) : 0;
}

bool CFmlTreeWnd::SelectFormula(const CFormula* f) {
    const Item item = FindFormulaItem(f);
    if (!item) return false;
    m_pTree->choose(item);
    return true;
}

// Goes by the text because the conditions share one item data value. The comparison is exact, and
// false also covers a tree without the folder.
bool CFmlTreeWnd::SelectCombineConditionByName(const std::wstring& name) {
    if (!m_pTree || !m_hCombined) return false;
    for (Item c = m_pTree->childItem(m_hCombined); c; c = m_pTree->nextSibling(c))
        if (m_pTree->text(c) == name) return m_pTree->choose(c);
    return false;
}

bool CFmlTreeWnd::SelectPatternByName(const std::wstring& name) {
    if (!m_pTree || !m_hPattern) return false;
    for (Item c = m_pTree->childItem(m_hPattern); c; c = m_pTree->nextSibling(c))
        if (m_pTree->text(c) == name) return m_pTree->choose(c);
    return false;
}

// Searches the shown text, so a hit in the description counts as well as one in the name. Items
// left out by the filters cannot be found, and a failed search leaves the caret where it was.
bool CFmlTreeWnd::FindNext(const std::wstring& text, int direction) {
    if (!m_pTree) return false;
    m_nSearchDirection = direction;
    m_strSearch = text;
    // The formula items in tree order; the walk goes round them from the caret.
    std::vector<Item> formulas;
    // Visits an item before its children, which gives the order seen on screen, and includes
    // closed branches.
    std::function<void(Item)> walk = [&](Item first) {
        for (Item i = first; i; i = m_pTree->nextSibling(i)) {
            if (GetNodeKind(i) == kFormula) formulas.push_back(i);
            walk(m_pTree->childItem(i));
        }
    };
    walk(m_pTree->childItem(plat::kTreeRoot));
    const int n = static_cast<int>(formulas.size());
    const Item caret = m_pTree->selected();
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (formulas[i] == caret) at = i;
    const int step = direction == 2 ? -1 : 1;
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the index from going negative. With n = 5, forward from 4 gives (4 + 1 +
        // 5) % 5 = 0 and backward from 0 gives (0 - 1 + 5) % 5 = 4. With the caret on no formula,
        // the start is -1 forward or 0 backward, so the first try is item 0 or item 4. At k = n
        // the walk is back at the caret's own formula, which is tested last.
        const int i = ((at < 0 ? (step > 0 ? -1 : 0) : at) + step * k % n + n) % n;
        if (m_pTree->text(formulas[i]).find(text) != std::wstring::npos) {
            m_pTree->choose(formulas[i]);
            m_pTree->ensureVisible(formulas[i]);
            return true;
        }
    }
    plat::messageBox(m_pTree->parent() ? m_pTree->parent()->handle() : 0, L"未找到", L"查找公式", plat::MB_OK);
    return false;
}

// Refreshes the stored selection that the commands work on. Both record pointers are cleared
// first, so at most one is set afterwards. m_nSelKindValue must be read together with
// m_nSelNodeKind: 4 can mean combined conditions or the fourth cloud group.
void CFmlTreeWnd::OnSelChanged() {
    m_nPrevNodeKind = m_nSelNodeKind;
    const Item item = m_pTree->selected();
    m_nSelNodeKind = GetNodeKind(item);
    m_pSelFormula = nullptr;
    m_pSelCombine = nullptr;
    switch (m_nSelNodeKind) {
        case kKindItem: m_nSelKindValue = reinterpret_cast<const st_formula_type*>(m_pTree->itemData(item))->type; break;
        case kGroup:
        case kDateGroup:
            // A group's own data is just 0 or 1, so the kind record is taken from the item above.
            m_nSelKindValue = reinterpret_cast<const st_formula_type*>(m_pTree->itemData(m_pTree->parentItem(item)))->type;
            break;
        case kFormula:
            m_pSelFormula = reinterpret_cast<CFormula*>(m_pTree->itemData(item));
            m_nSelKindValue = m_pSelFormula->type();
            break;
        case kCombinedFolder: m_nSelKindValue = 4; break;
        case kCombined:
            m_nSelKindValue = 4;
            // m_strSelText was set by the GetNodeKind call above; the pointer is null if the
            // manager has no condition of that name.
            m_pSelCombine = select_stock_combine_condition_mgr::instance().get(m_strSelText);
            break;
        case kPatternFolder:
        case kPattern: m_nSelKindValue = 6; break;
        case kFundamentalFolder: m_nSelKindValue = 5; break;
        case kCloudGroup: m_nSelKindValue = static_cast<int>(m_pTree->itemData(item)); break;
        default: m_nSelKindValue = -1; break;
    }
    // The owner is told last, when the members it may read are up to date.
    if (m_pOwner && m_pOwner->exists()) m_pOwner->dispatch(UM_FMLTREESELCHANGED, 0, 0);
}

// Returns false, leaving `result` untouched, for notifications of other controls and for codes not
// handled here, so the caller can deal with them.
bool CFmlTreeWnd::OnNotify(plat::NotifyHeader* header, std::intptr_t& result) {
    if (!m_pTree || !header || header->from != m_pTree->handle()) return false;
    switch (header->code) {
        case plat::TTN_SHOW:
            // The item's tip goes over every window of the host (a floating
            // tool bar included) without taking the focus.
            m_pTree->raiseTip();
            result = 0;
            return true;
        case plat::TVN_SELCHANGED:
            OnSelChanged();
            result = 1;
            return true;
        case plat::TVN_KEYDOWN: {
            const int key = reinterpret_cast<plat::NotifyTreeKeyDown*>(header)->wVKey;
            const Item caret = m_pTree->selected();
            if (key == plat::VK_DELETE && caret) {
                // Other node kinds ignore the key, though the notification still counts as
                // handled.
                const int kind = GetNodeKind(caret);
                if (kind == kFormula || kind == kGroup) OnDelete();
            }
            result = 0;
            return true;
        }
        case plat::NM_RCLICK:
            OnRightClick(reinterpret_cast<plat::NotifyTreeView*>(header)->itemNew);
            result = 1;
            return true;
        case plat::NM_DBLCLK:
            OnDoubleClick();
            result = 0;
            return true;
        case plat::TVN_BEGINDRAG: {
            const Item item = reinterpret_cast<plat::NotifyTreeView*>(header)->itemNew;
            const int kind = GetNodeKind(item);
            // m_hDragged also serves as the drag state: 0 means that no drag is under way.
            m_hDragged = (kind == kFormula || kind == kCombined) ? item : 0;
            if (m_hDragged) {
                // No picture, no drag.
                if (!m_pDragImage) m_pDragImage = std::make_unique<evaldesk::TreeDragImage>();
                // ptDrag is relative to the tree, while the picture is placed in screen
                // coordinates.
                const plat::Point at = m_pTree->clientToScreen(reinterpret_cast<plat::NotifyTreeView*>(header)->ptDrag);
                if (!m_pDragImage->Begin(m_pTree->createDragImage(item), at, m_pTree)) m_hDragged = 0;
            }
            result = 0;
            return true;
        }
        default: return false;
    }
}

// Tells the other listeners of a change this tree already shows. It detaches itself meanwhile, as
// its own Refresh would rebuild the items and lose the selection. Connect must follow the signal,
// or later changes from elsewhere would be missed. A standalone tree sends nothing.
void CFmlTreeWnd::AnnounceChange() {
    if (m_bStandalone) return;
    m_connection.disconnect();
    CKDataMgr::instance().send_signal_tree_changed();
    Connect();
}
