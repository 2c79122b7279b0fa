/*
 * Stores parameter values of formulas in a binary file and finds them again by formula pointer.
 * Load binds each record to a formula by its stored name, so the formula tree must be filled
 * first; Save writes the same layout to the path that Load kept and fails before there is one. The
 * load and save methods of a record must stay in step field by field, and both pass the name
 * through the two archive string functions.
 */
#include "evaldesk/fml_params.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/text.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/store_loading.h"

namespace evaldesk {

// Wide text starts with 0xFF and 0xFFFE, then comes the length in UTF-16 units in the shortest of
// three forms. 300 units give 0xFF, 0xFFFE, 0xFF, 300 and then the units. A length of 0xFFFE
// already takes the 32-bit form, because as a 16-bit value it is the wide mark.
void writeArchiveString(quantcore::BinaryOutArchive& out, const std::wstring& text) {
    const std::u16string units = quantcore::toUtf16(text);
    const size_t length = units.size();
    out.u8(0xFF);
    out.u16(0xFFFE);
    if (length < 0xFF) {
        out.u8(static_cast<uint8_t>(length));
    } else if (length < 0xFFFE) {
        out.u8(0xFF);
        out.u16(static_cast<uint16_t>(length));
    } else {
        out.u8(0xFF);
        out.u16(0xFFFF);
        out.u32(static_cast<uint32_t>(length));
    }
    for (char16_t unit : units) out.u16(unit);
}

std::wstring readArchiveString(quantcore::BinaryInArchive& in) {
    size_t charSize = 1;
    size_t length = in.u8();
    if (length == 0xFF) {
        length = in.u16();
        if (length == 0xFFFE) {
            charSize = 2;
            length = in.u8();
            if (length == 0xFF) length = in.u16();
        }
        if (length == 0xFFFF) {
            length = in.u32();
            if (length == 0xFFFFFFFFu) throw quantcore::archive_exception("string length out of range");
        }
    }
    // Checked before the buffer is allocated. Dividing avoids the overflow that length * charSize
    // could have: with 10 bytes left, wide text may hold 5 units.
    if (length > in.remaining() / charSize) throw quantcore::archive_exception("string longer than the file");
    if (charSize == 1) {
        std::string gbk(length, '\0');
        in.bytes(gbk.data(), length);
        return plat::text::fromGbk(gbk);
    }
    std::u16string units(length, u'\0');
    for (auto& unit : units) unit = in.u16();
    return quantcore::fromUtf16(units);
}

}  // namespace evaldesk

// ---- CFmlParamsItem ----

const CRuntimeClass CFmlParamsItem::classCFmlParamsItem{"CFmlParamsItem", &CBaseObject::classCBaseObject,
                                                        &CFmlParamsItem::CreateObject};

CBaseObject* CFmlParamsItem::CreateObject() { return new CFmlParamsItem; }

CFmlParamsItem::CFmlParamsItem(CFormula* formula, int tag, int key) : m_nTag(tag), m_pFormula(formula), m_nKey(key) {
    if (!formula) return;
    m_strName = formula->GetName();
    m_nFormulaType = formula->type();
    // Clamped to the size of m_fValues. GetParams compares this count with the formula's own to
    // see whether the values still fit.
    m_nValueCount = std::min<int>(formula->m_wParamCount, kMaxFormulaParams);
    for (int i = 0; i < m_nValueCount; ++i) m_fValues[i] = formula->m_fParamValue[i];
}

void CFmlParamsItem::load(quantcore::BinaryInArchive& in) {
    const uint32_t version = in.u32();
    m_nTag = in.i32();
    m_nFormulaType = in.i32();
    m_strName = evaldesk::readArchiveString(in);
    m_nValueCount = in.i32();
    if (version > 256) m_nKey = in.i32();
    if (m_nValueCount > kMaxFormulaParams) m_nValueCount = kMaxFormulaParams;
    for (int i = 0; i < m_nValueCount; ++i) m_fValues[i] = in.f32();
}

void CFmlParamsItem::save(quantcore::BinaryOutArchive& out) const {
    out.u32(static_cast<uint32_t>(m_dwVersion));
    out.i32(m_nTag);
    out.i32(m_nFormulaType);
    evaldesk::writeArchiveString(out, m_strName);
    out.i32(m_nValueCount);
    out.i32(m_nKey);
    const int count = std::min(std::max(m_nValueCount, 0), kMaxFormulaParams);
    for (int i = 0; i < count; ++i) out.f32(m_fValues[i]);
}

// ---- CFmlParams ----

CFmlParams CFmlParams::_instance;

CFmlParams* CFmlParams::instance() {
    quantcore::ensureStoreLoaded();
    return &_instance;
}

CFmlParams::~CFmlParams() { DeleteAllItems(); }

int CFmlParams::Load(std::wstring folder) {
    if (folder.empty()) return 0;
    // Kept before the file is read, so Save has a path even when there is no file yet.
    m_strPath = folder + L"/Data/Params.dfp";
    std::vector<uint8_t> bytes;
    if (!quantcore::readWholeFile(formula_file_path(m_strPath), bytes)) return 0;
    try {
        quantcore::BinaryInArchive in(bytes.data(), bytes.size(), false);
        if (in.u32() != kFileMagic || in.u32() > kFileVersion) return 0;
        const int32_t count = in.i32();
        // The smallest record (empty narrow name, no values, no key) has 17 bytes.
        constexpr size_t kSmallestRecord = 17;
        // Stops a damaged count before the loop: 100 bytes left can hold 5 records of 17 bytes, so
        // a count of 6 throws. A negative count skips the loop and Load still returns 1.
        if (count > 0 && static_cast<size_t>(count) > in.remaining() / kSmallestRecord)
            throw quantcore::archive_exception("record count larger than the file");
        for (int32_t i = 0; i < count; ++i) {
            auto* item = new CFmlParamsItem;
            try {
                item->load(in);
            } catch (...) {
                delete item;
                throw;
            }
            item->m_pFormula = CFormulaTree::instance()->GetFoumulaByName(item->m_strName);
            if (item->m_pFormula) AddItem(item);
            else delete item;
        }
    } catch (const quantcore::archive_exception&) {
        DeleteAllItems();
        return 0;
    }
    return 1;
}

int CFmlParams::Save() {
    if (m_strPath.empty()) return 0;
    quantcore::BinaryOutArchive out(false);
    out.u32(kFileMagic);
    out.u32(kFileVersion);
    out.i32(GetItemCount());
    for (int i = 0; i < GetItemCount(); ++i) static_cast<CFmlParamsItem*>(CBaseArray::GetItem(i))->save(out);
    const auto& data = out.data();
    return quantcore::writeFileAtomically(formula_file_path(m_strPath), data.data(), data.size()) ? 1 : 0;
}

// Returns the first match. A lookup key of -1 accepts the formula's first record whatever its key;
// a record whose own key is -1 is found only by such a lookup.
CFmlParamsItem* CFmlParams::GetItem(CFormula* formula, int, int key) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        auto* item = static_cast<CFmlParamsItem*>(CBaseArray::GetItem(i));
        if (item->m_pFormula == formula && (key == -1 || item->m_nKey == key)) return item;
    }
    return nullptr;
}

float* CFmlParams::GetParams(CFormula* formula, int ignored, int key) const {
    CFmlParamsItem* item = GetItem(formula, ignored, key);
    if (!item || !formula || formula->m_wParamCount != item->m_nValueCount) return nullptr;
    // Points into the record itself, so writes through it reach the next Save and the pointer dies
    // with the record.
    return item->m_fValues;
}

void CFmlParams::DeleteItemByFml(CFormula* formula, int mode, int key) {
    // Runs backwards so that a deletion does not move the records still to be visited. With mode 1
    // a key of -1 is no wildcard here, unlike in GetItem: it deletes only records whose key is -1.
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        auto* item = static_cast<CFmlParamsItem*>(CBaseArray::GetItem(i));
        if (item->m_pFormula != formula) continue;
        if (mode <= 0 || item->m_nKey == key) DeleteItem(i);
    }
}
