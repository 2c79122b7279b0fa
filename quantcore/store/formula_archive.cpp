// The bytes one formula record writes and reads: the current layout (raw
// little-endian items with five protected blocks) and the older layout of
// earlier files, which is only read.

#include <cfloat>
#include <cstring>
#include <memory>

#include "quantcore/store/ansi_text.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_protect.h"
#include "quantcore/store/lzhuf.h"
#include "quantcore/store/old_archive.h"
#include "quantcore/store/select_condition.h"

using quantcore::archive_exception;
using quantcore::BinaryInArchive;
using quantcore::BinaryOutArchive;
using quantcore::OldArchive;

namespace {

// Written at the head of each record in the current layout. It lies far above 258, so
// GetDrawString splits the draw strings of a record that carries it at the byte 0xFF.
constexpr uint32_t kRecordVersion = 0x013329B2;
// Counts read from a file are bounded before anything is allocated.
constexpr int32_t kMaxTableWords = quantcore::kCodeCapacity;
// This is 1,048,576 entries. The lists grow one entry at a time, so a false count below the bound
// runs into the short-read exception instead of one large allocation.
constexpr uint32_t kMaxListEntries = 1u << 20;

// A count of 0 or less consumes no bytes and leaves out untouched, so the caller must bring a
// negative count back to 0 itself, as load does.
void readInts(BinaryInArchive& in, int32_t count, std::unique_ptr<int32_t[]>& out) {
    if (count <= 0) return;
    if (count > kMaxTableWords) throw archive_exception("table too long");
    out.reset(new int32_t[count]);
    for (int32_t i = 0; i < count; ++i) out[i] = in.i32();
}

// Follows the same rules as readInts, for the table of unsigned words.
void readWords(BinaryInArchive& in, int32_t count, std::unique_ptr<uint32_t[]>& out) {
    if (count <= 0) return;
    if (count > kMaxTableWords) throw archive_exception("table too long");
    out.reset(new uint32_t[count]);
    for (int32_t i = 0; i < count; ++i) out[i] = in.u32();
}

// Parameter steps outside the usable range become 1; the value starts at the default.
void fixParam(tagPARAM& p, float& value) {
    // FLT_MIN is the smallest positive normal float, not the most negative one, so 0 and negative
    // steps are replaced as well: 0 and -0.5 become 1, while 0.01 stays.
    if (p.fStep < FLT_MIN || p.fStep > 9999.f) p.fStep = 1.f;
    value = p.fDefault;
}

}  // namespace

// ---- protected blocks ----

void CFormula::write_varNames(BinaryOutArchive& out, const std::string& key) const {
    // text_payload and the payload_text call in the matching read method form a pair; changing the
    // text form on one side only would make stored blocks unreadable.
    auto p = quantcore::text_payload(m_strVarNames);
    quantcore::write_block(out, key, p.data(), p.size());
}
void CFormula::write_drawString(BinaryOutArchive& out, const std::string& key) const {
    auto p = quantcore::text_payload(m_strDrawString);
    quantcore::write_block(out, key, p.data(), p.size());
}
void CFormula::write_code_buff(BinaryOutArchive& out, const std::string& key) const {
    // A record without stored code still writes a block, of size 0, because the reader expects
    // five blocks in a fixed order.
    quantcore::write_block(out, key, m_pCodeData.get(), m_pCodeData && m_nCodeSize > 0 ? m_nCodeSize : 0);
}
void CFormula::write_scripts(BinaryOutArchive& out, const std::string& key) const {
    auto p = quantcore::text_payload(m_strScripts);
    quantcore::write_block(out, key, p.data(), p.size());
}
void CFormula::write_source_code(BinaryOutArchive& out, const std::string& key) const {
    auto p = quantcore::text_payload(m_strSource);
    quantcore::write_block(out, key, p.data(), p.size());
}

void CFormula::read_varNames(BinaryInArchive& in, const std::string& key) {
    std::vector<uint8_t> p;
    // When read_block returns false the member keeps its former value, which is empty in a freshly
    // constructed record, and loading goes on with the next block.
    if (quantcore::read_block(in, key, p)) m_strVarNames = quantcore::payload_text(p);
}
void CFormula::read_drawString(BinaryInArchive& in, const std::string& key) {
    std::vector<uint8_t> p;
    if (quantcore::read_block(in, key, p)) m_strDrawString = quantcore::payload_text(p);
}
void CFormula::read_code_buff(BinaryInArchive& in, const std::string& key) {
    std::vector<uint8_t> p;
    if (!quantcore::read_block(in, key, p)) return;
    // At least one byte is allocated, so an empty block leaves a valid pointer with m_nCodeSize 0.
    // DecodeCode tests the size too and returns 0 for it.
    m_pCodeData.reset(new uint8_t[p.empty() ? 1 : p.size()]);
    if (!p.empty()) std::memcpy(m_pCodeData.get(), p.data(), p.size());
    m_nCodeSize = static_cast<int32_t>(p.size());
}
void CFormula::read_scripts(BinaryInArchive& in, const std::string& key) {
    std::vector<uint8_t> p;
    if (quantcore::read_block(in, key, p)) m_strScripts = quantcore::payload_text(p);
}
void CFormula::read_source_code(BinaryInArchive& in, const std::string& key) {
    std::vector<uint8_t> p;
    if (quantcore::read_block(in, key, p)) m_strSource = quantcore::payload_text(p);
}

// ---- current layout ----

void CFormula::save(BinaryOutArchive& out) const {
    // The items carry no tags, so their order and widths are the format. load(BinaryInArchive&)
    // reads them in exactly this order, and a change here must be made there as well.
    out.u32(kRecordVersion);
    out.i64(m_tModified);
    out.bytes(m_abReserved, sizeof m_abReserved);
    out.wstr(m_strReserved);
    out.wstr(m_strName);
    out.wstr(m_strPY);
    // The count is written as 0 when the table is absent, so it agrees with the number of words
    // that follow.
    const int32_t labels = m_piLabelPlace ? m_nLabelCount : 0;
    out.i32(labels);
    for (int32_t i = 0; i < labels; ++i) out.i32(m_piLabelPlace[i]);
    const int32_t words = m_pdwVarIndex ? m_nVarIndexCount : 0;
    out.i32(words);
    for (int32_t i = 0; i < words; ++i) out.u32(m_pdwVarIndex[i]);
    out.u32(m_dwAttrA);
    out.u32(m_dwAttrB);
    out.u32(m_dwKey);
    out.u32(m_dwUserID);
    // The key is built from fields already written above, which lets the reader compute the same
    // key before it meets the first block. A field moved behind this point could no longer take
    // part in it.
    const std::string key = generator_key();
    write_varNames(out, key);
    write_drawString(out, key);
    write_code_buff(out, key);
    write_scripts(out, key);
    write_source_code(out, key);
    out.u32(static_cast<uint32_t>(m_vecReference.size()));
    for (const auto& [formula, line] : m_vecReference) {
        out.wstr(formula);
        out.wstr(line);
    }
    out.u32(static_cast<uint32_t>(m_vecOutput.size()));
    for (const auto& line : m_vecOutput) {
        out.wstr(line->m_strName);
        // The cast keeps the bit pattern of a signed value: -1 is written as 255, and load casts
        // it back to -1.
        out.u8(static_cast<uint8_t>(line->m_nStyle));
        out.u8(line->m_nShift);
        out.u8(static_cast<uint8_t>(line->m_nOffset));
        out.u8(line->m_nPrecision);
        out.i32(line->m_nColor);
        out.i32(line->m_bNoAxis);
        out.i32(line->m_nExtra);
    }
    // load refuses more than 16 parameters, so the count is cut here, and the loop below uses the
    // same cut count.
    const uint16_t params = std::min<uint16_t>(m_wParamCount, kMaxFormulaParams);
    out.u16(params);
    out.i16(m_wReserved);
    // The current values in m_fParamValue are not written; after loading, each parameter starts
    // again at its default.
    for (int i = 0; i < params; ++i) {
        out.wstr(m_strParamName[i]);
        out.f32(m_param[i].fDefault);
        // The maximum goes before the minimum, although tagPARAM declares fMin first, so the
        // structure cannot be written or read as one piece.
        out.f32(m_param[i].fMax);
        out.f32(m_param[i].fMin);
        out.f32(m_param[i].fStep);
    }
    out.wstr(m_strExtraText);
    out.wstr(m_strUsage);
    out.wstr(m_strDescription);
    out.wstr(m_strGroup);
    out.i16(m_wReserved2);
    out.u32(static_cast<uint32_t>(m_nPeriod));
    out.u32(static_cast<uint32_t>(m_bSystem));
    out.u32(m_dwFlags);
    out.u16(m_wUseFlags);
}

void CFormula::load(BinaryInArchive& in) {
    // The version found is kept but selects nothing here; the rest is read the same way whatever
    // its value.
    m_nVersion = static_cast<int32_t>(in.u32());
    m_tModified = in.i64();
    in.bytes(m_abReserved, sizeof m_abReserved);
    m_strReserved = in.wstr();
    m_strName = in.wstr();
    m_strPY = in.wstr();
    // Needs m_strName, which was read just before: a record stored without this text gets it
    // derived from its name.
    if (m_strPY.empty()) GetPY();
    m_nLabelCount = in.i32();
    readInts(in, m_nLabelCount, m_piLabelPlace);
    // readInts skips a negative count without changing it, so it is set to 0 here to match the
    // absent table.
    if (m_nLabelCount < 0) m_nLabelCount = 0;
    m_nVarIndexCount = in.i32();
    readWords(in, m_nVarIndexCount, m_pdwVarIndex);
    if (m_nVarIndexCount < 0) m_nVarIndexCount = 0;
    m_dwAttrA = in.u32();
    m_dwAttrB = in.u32();
    m_dwKey = in.u32();
    m_dwUserID = in.u32();
    // Computed only now, when the fields in front of the blocks hold their stored values; earlier
    // it could be built from constructor defaults and differ from the writer's key.
    const std::string key = generator_key();
    read_varNames(in, key);
    read_drawString(in, key);
    read_code_buff(in, key);
    read_scripts(in, key);
    read_source_code(in, key);
    uint32_t refs = in.u32();
    if (refs > kMaxListEntries) throw archive_exception("too many references");
    for (uint32_t i = 0; i < refs; ++i) {
        std::wstring formula = in.wstr();
        std::wstring line = in.wstr();
        m_vecReference.emplace_back(std::move(formula), std::move(line));
    }
    uint32_t lines = in.u32();
    if (lines > kMaxListEntries) throw archive_exception("too many output lines");
    for (uint32_t i = 0; i < lines; ++i) {
        auto line = std::make_unique<CFormulaResultItem>();
        line->m_strName = in.wstr();
        line->m_nStyle = static_cast<int8_t>(in.u8());
        line->m_nShift = in.u8();
        line->m_nOffset = static_cast<int8_t>(in.u8());
        line->m_nPrecision = in.u8();
        line->m_nColor = in.i32();
        // A colour stored as 0 becomes -1 in memory, and a later save writes -1. The loader of the
        // older layout keeps the 0.
        if (line->m_nColor == 0) line->m_nColor = -1;
        line->m_bNoAxis = in.i32();
        line->m_nExtra = in.i32();
        m_vecOutput.push_back(std::move(line));
    }
    uint16_t params = in.u16();
    // The record is refused rather than cut to 16 entries, because the bytes of the surplus
    // parameters would then be taken for the fields behind them.
    if (params > kMaxFormulaParams) throw archive_exception("too many parameters");
    m_wParamCount = params;
    m_wReserved = in.i16();
    for (int i = 0; i < params; ++i) {
        m_strParamName[i] = in.wstr();
        m_param[i].fDefault = in.f32();
        m_param[i].fMax = in.f32();
        m_param[i].fMin = in.f32();
        m_param[i].fStep = in.f32();
        fixParam(m_param[i], m_fParamValue[i]);
    }
    m_strExtraText = in.wstr();
    m_strUsage = in.wstr();
    m_strDescription = in.wstr();
    m_strGroup = in.wstr();
    m_wReserved2 = in.i16();
    m_nPeriod = static_cast<int32_t>(in.u32());
    m_bSystem = static_cast<int32_t>(in.u32());
    m_dwFlags = in.u32();
    m_wUseFlags = in.u16();
}

// ---- older layout ----

namespace {

// Bounds, in bytes, the sizes read from the older layout before a buffer is allocated for them.
// The source must stay one byte below it: 511999 is accepted and 512000 refused.
constexpr int32_t kWorkArea = 512000;

// A compressed narrow text of the older layout: byte count (already freed of
// its time mask) and the coder's stream; "" for a count of 0 or less.
std::wstring readCompressedText(OldArchive& in, int32_t count) {
    if (count <= 0) return L"";
    if (count > kWorkArea) throw archive_exception("compressed text too long");
    std::vector<uint8_t> packed(static_cast<size_t>(count));
    in.bytes(packed.data(), packed.size());
    std::vector<uint8_t> plain(quantcore::kLzhufCapacity + 1, 0);
    quantcore::LzhufState* state = quantcore::lzhuf_new_state();
    int size = quantcore::lzhuf_decode(packed.data(), count, plain.data(), state);
    quantcore::lzhuf_free_state(state);
    // A negative decoder result counts as an empty text; converted to size_t directly it would
    // become an enormous length.
    std::string narrow(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(std::max(size, 0)));
    narrow = narrow.c_str();  // ends at the first zero byte
    return quantcore::string2wstring(narrow);
}

}  // namespace

// Each version test covers items that were added, moved or dropped at that number, so the tests
// and their order keep the reader aligned with the file. A record of version 260, for example, has
// no time, no tables and no attribute words, but it has the check word, and its variable names and
// draw strings come as plain strings near the end.
void CFormula::load(OldArchive& in) {
    const int32_t v = in.i32();
    // The file's own number is kept, since GetDrawString chooses its separator from it.
    m_nVersion = v;
    if (v > 266) {
        m_tModified = static_cast<int64_t>(in.i32());
        in.bytes(m_abReserved, sizeof m_abReserved);
    }
    if (v >= 268) m_strReserved = in.string();
    m_strName = in.string();
    if (v >= 264) m_strPY = in.string();
    // Versions below 264 do not store this text, so it is derived from the name read above.
    if (v < 264 || m_strPY.empty()) GetPY();
    // Versions above 268 store the sizes of the next two texts XORed with the low half of the
    // modification time, which has been read by then. With a time of 5, a size of 100 is stored as
    // 97, and 97 ^ 5 gives 100 again. A stored word of 0 or less means no text and is not
    // unmasked.
    const uint32_t timeMask = static_cast<uint32_t>(m_tModified & 0xFFFFFFFF);
    if (v > 268) {
        int32_t w = in.i32();
        m_strVarNames =
            readCompressedText(in, w > 0 ? static_cast<int32_t>(static_cast<uint32_t>(w) ^ timeMask) : 0);
        w = in.i32();
        m_strDrawString =
            readCompressedText(in, w > 0 ? static_cast<int32_t>(static_cast<uint32_t>(w) ^ timeMask) : 0);
    }
    if (v > 264) {
        m_nLabelCount = in.i32();
        if (m_nLabelCount > kMaxTableWords) throw archive_exception("table too long");
        if (m_nLabelCount > 0) {
            m_piLabelPlace.reset(new int32_t[m_nLabelCount]);
            for (int32_t i = 0; i < m_nLabelCount; ++i) m_piLabelPlace[i] = in.i32();
        } else {
            m_nLabelCount = 0;
        }
    }
    if (v > 265) {
        m_nVarIndexCount = in.i32();
        if (m_nVarIndexCount > kMaxTableWords) throw archive_exception("table too long");
        if (m_nVarIndexCount > 0) {
            m_pdwVarIndex.reset(new uint32_t[m_nVarIndexCount]);
            for (int32_t i = 0; i < m_nVarIndexCount; ++i) m_pdwVarIndex[i] = in.u32();
        } else {
            m_nVarIndexCount = 0;
        }
    }
    // The size stands in front of the attribute words and the code bytes behind them, so it is
    // checked here and used only after those words have been read.
    const int32_t codeSize = in.i32();
    if (codeSize > kWorkArea) throw archive_exception("stored code too long");
    if (v > 261) m_dwAttrA = in.u32();
    if (v > 262) m_dwAttrB = in.u32();
    // A negative size is treated as no code; the words that follow are still read, which keeps the
    // position right.
    std::vector<uint8_t> code(static_cast<size_t>(std::max(codeSize, 0)));
    if (!code.empty()) in.bytes(code.data(), code.size());
    // Versions up to 259 have neither scrambling nor a check word, so their code is taken as it
    // is.
    bool keepCode = true;
    if (v > 259) {
        const uint32_t check = in.u32();
        m_dwKey = in.u32();
        m_dwUserID = in.u32();
        // Unscramble with one key byte and accept the code only when its check word matches.
        std::string name = quantcore::wstring2string(m_strName);
        // The key starts as the first byte of the narrow name, or 0 for an empty name, and takes
        // in the low byte of each attribute word the version has. For version 262, the name MA and
        // a low byte of 1 in m_dwAttrA, it is 0x4D ^ 0x01 = 0x4C.
        uint8_t keyByte = name.empty() ? 0 : static_cast<uint8_t>(name[0]);
        if (v > 261) keyByte ^= static_cast<uint8_t>(m_dwAttrA & 0xFF);
        if (v > 262) keyByte ^= static_cast<uint8_t>(m_dwAttrB & 0xFF);
        int32_t sum = 0;
        for (auto& b : code) {
            b ^= keyByte;
            // The sum runs over the unscrambled bytes as signed values, so 0x01 and 0xFF add up to
            // 0. At most 512000 bytes of magnitude 128 give 65,536,000, which fits in int32_t.
            sum += static_cast<int8_t>(b);
        }
        // The stored check word is the sum XORed with the key and user words. A mismatch drops
        // only the code: m_pCodeData stays as it was and the rest of the record still loads.
        keepCode = static_cast<uint32_t>(sum) == (check ^ m_dwKey ^ m_dwUserID);
    }
    if (keepCode && !code.empty()) {
        m_pCodeData.reset(new uint8_t[code.size()]);
        std::memcpy(m_pCodeData.get(), code.data(), code.size());
        m_nCodeSize = static_cast<int32_t>(code.size());
    }
    // Unlike the two sizes near the start, this one is not masked with the time.
    if (v > 257) m_strScripts = readCompressedText(in, in.i32());
    uint32_t sourceKey = 0;
    // Only versions up to 259 carry this word; for later ones it stays 0 and the source is taken
    // as plain text.
    if (v <= 259) sourceKey = in.u32();
    const int32_t sourceSize = in.i32();
    if (sourceSize > kWorkArea - 1) throw archive_exception("source too long");
    if (sourceSize > 0) {
        std::vector<uint8_t> source(static_cast<size_t>(sourceSize));
        in.bytes(source.data(), source.size());
        if (sourceKey != 0) {
            // A private descrambler: the shared one's key word would race with other loads.
            quantcore::CEncryptXOR xorKey;
            xorKey.set_key(sourceKey);
            source = xorKey.decrypt(source.data(), source.size());
        }
        std::string narrow(source.begin(), source.end());
        // The text ends at the first zero byte, even when sourceSize counts more bytes.
        narrow = narrow.c_str();
        m_strSource = quantcore::string2wstring(narrow);
    }
    const int32_t refs = in.i32();
    if (refs > static_cast<int32_t>(kMaxListEntries)) throw archive_exception("too many references");
    for (int32_t i = 0; i < refs; ++i) {
        std::wstring formula = in.string();
        std::wstring line = in.string();
        m_vecReference.emplace_back(std::move(formula), std::move(line));
    }
    const int32_t lines = in.i32();
    if (lines > static_cast<int32_t>(kMaxListEntries)) throw archive_exception("too many output lines");
    for (int32_t i = 0; i < lines; ++i) {
        auto line = std::make_unique<CFormulaResultItem>();
        line->m_strName = in.string();
        line->m_nStyle = static_cast<int8_t>(in.u8());
        line->m_nShift = in.u8();
        line->m_nOffset = static_cast<int8_t>(in.u8());
        line->m_nPrecision = in.u8();
        line->m_nColor = in.i32();
        // Records up to version 269 lack these two items, so the line keeps the values its
        // constructor gave it.
        if (v > 269) {
            line->m_bNoAxis = in.i32();
            line->m_nExtra = in.i32();
        }
        m_vecOutput.push_back(std::move(line));
    }
    // Versions 258 to 268 hold the names here as a plain string, and later ones as the compressed
    // text near the start. The two conditions exclude each other, so the member is filled from one
    // place only.
    if (v > 257 && v < 269) m_strVarNames = in.string();
    const uint16_t params = in.u16();
    if (params > kMaxFormulaParams) throw archive_exception("too many parameters");
    m_wParamCount = params;
    m_wReserved = in.i16();
    for (int i = 0; i < params; ++i) {
        m_strParamName[i] = in.string();
        m_param[i].fDefault = in.f32();
        m_param[i].fMax = in.f32();
        m_param[i].fMin = in.f32();
        m_param[i].fStep = in.f32();
        m_fParamValue[i] = m_param[i].fDefault;
    }
    m_strExtraText = in.string();
    m_strUsage = in.string();
    m_strDescription = in.string();
    m_strGroup = in.string();
    m_wReserved2 = in.i16();
    const int32_t period = in.i32();
    // Records up to version 270 use the former period numbers, so a stored 5 becomes 8; from 271
    // on the number is taken unchanged.
    m_nPeriod = v > 270 ? period : transform_qvPeriod(period);
    m_bSystem = in.i32();
    if (v > 260) m_dwFlags = in.u32();
    m_wUseFlags = static_cast<uint16_t>(in.i16());
    // Versions 257 to 268 put the draw strings at the very end of the common part, so this read
    // must come before a derived class reads its own items.
    if (v > 256 && v < 269) m_strDrawString = in.string();
}

// ---- kinds ----

void CStopSet::save(BinaryOutArchive& out) const {
    // Thirteen items of four bytes each, 52 bytes in all, with no size in front; the reader relies
    // on this fixed length.
    out.u32(m_dwVersion);
    out.i32(m_nWord1);
    out.i32(m_nWord1Bars);
    out.i32(m_bProfitTarget);
    out.f32(m_fProfitTarget);
    out.i32(m_bMaxLoss);
    out.f32(m_fMaxLoss);
    out.i32(m_bTrailing);
    out.i32(m_nTrailingBars);
    out.f32(m_fTrailing);
    out.i32(m_bSideways);
    out.i32(m_nSidewaysBars);
    out.f32(m_fSideways);
}

namespace {
// Both layouts store the same items in the same order, so one template serves both archive
// classes. The version word is read only to move past it.
template <class In>
void readStopWords(In& in, CStopSet& s) {
    in.u32();  // version
    s.m_nWord1 = in.i32();
    s.m_nWord1Bars = in.i32();
    s.m_bProfitTarget = in.i32();
    s.m_fProfitTarget = in.f32();
    s.m_bMaxLoss = in.i32();
    s.m_fMaxLoss = in.f32();
    s.m_bTrailing = in.i32();
    s.m_nTrailingBars = in.i32();
    s.m_fTrailing = in.f32();
    s.m_bSideways = in.i32();
    s.m_nSidewaysBars = in.i32();
    s.m_fSideways = in.f32();
}
}  // namespace

void CStopSet::load(BinaryInArchive& in) {
    readStopWords(in, *this);
}
void CStopSet::load(OldArchive& in) {
    readStopWords(in, *this);
}

void CIndicator::save(BinaryOutArchive& out) const {
    // The common part comes first and the version word of the class after it; the load methods
    // mirror this order.
    CFormula::save(out);
    out.u32(m_dwVersion);
    out.u32(static_cast<uint32_t>(m_nMainOverlay));
    out.u32(static_cast<uint32_t>(m_nMainChart));
    out.u32(static_cast<uint32_t>(m_arrAxisLine.size()));
    for (float v : m_arrAxisLine) out.f32(v);
    // The flag is written as nonzero only when a condition really follows. With the flag set but
    // no object, the reader would otherwise take the next bytes for a condition.
    const bool condition = m_bHasCondition && m_pCondition;
    out.u32(condition ? static_cast<uint32_t>(m_bHasCondition) : 0);
    if (condition) m_pCondition->save(out);
}

void CIndicator::load(BinaryInArchive& in) {
    CFormula::load(in);
    in.u32();
    m_nMainOverlay = static_cast<int32_t>(in.u32());
    m_nMainChart = static_cast<int32_t>(in.u32());
    uint32_t axes = in.u32();
    if (axes > kMaxListEntries) throw archive_exception("too many axis lines");
    m_arrAxisLine.clear();
    for (uint32_t i = 0; i < axes; ++i) m_arrAxisLine.push_back(in.f32());
    m_bHasCondition = static_cast<int32_t>(in.u32());
    // Any earlier condition is dropped first, so a record stored without one ends with a null
    // pointer.
    m_pCondition.reset();
    if (m_bHasCondition) {
        m_pCondition = std::make_unique<st_conditon_param>();
        m_pCondition->load(in);
    }
}

void CIndicator::load(OldArchive& in) {
    CFormula::load(in);
    // This is the version of the indicator part, separate from the record version. Only numbers
    // above 256 carry m_nMainChart; for others the member keeps its value, 0 in a fresh record.
    const int32_t w = in.i32();
    m_nMainOverlay = in.i32();
    if (w > 256) m_nMainChart = in.i32();
    const int32_t axes = in.i32();
    // The count is signed here: a negative one passes this test, and the loop below then reads
    // nothing.
    if (axes > static_cast<int32_t>(kMaxListEntries)) throw archive_exception("too many axis lines");
    m_arrAxisLine.clear();
    for (int32_t i = 0; i < axes; ++i) m_arrAxisLine.push_back(in.f32());
    m_bHasCondition = in.i32();
    m_pCondition.reset();
    if (m_bHasCondition) {
        m_pCondition = std::make_unique<st_conditon_param>();
        m_pCondition->load(in);
    }
}

void CExploration::save(BinaryOutArchive& out) const {
    CFormula::save(out);
    // The class adds no members, but the word still belongs to the layout, and both load methods
    // consume it so that reading resumes at the right place.
    out.u32(m_dwVersion);
}
void CExploration::load(BinaryInArchive& in) {
    CFormula::load(in);
    in.u32();
}
void CExploration::load(OldArchive& in) {
    CFormula::load(in);
    in.i32();
}

void CCandlesForm::save(BinaryOutArchive& out) const {
    CFormula::save(out);
    // As with CExploration, the version word is all that follows the common part.
    out.u32(m_dwVersion);
}
void CCandlesForm::load(BinaryInArchive& in) {
    CFormula::load(in);
    in.u32();
}
void CCandlesForm::load(OldArchive& in) {
    CFormula::load(in);
    in.i32();
}

void CTradeSystem::save(BinaryOutArchive& out) const {
    CFormula::save(out);
    out.u32(m_dwVersion);
    // Price and colour alternate, four pairs in 32 bytes. With the version word and the 52 bytes
    // of the stop set, 88 bytes follow the common part.
    for (int i = 0; i < 4; ++i) {
        out.u32(static_cast<uint32_t>(m_nTradePrice[i]));
        out.u32(m_crSignal[i]);
    }
    m_stopSet.save(out);
}

void CTradeSystem::load(BinaryInArchive& in) {
    CFormula::load(in);
    in.u32();
    // Each price must be read together with its colour; reading four prices and then four colours
    // would mix up the pairs.
    for (int i = 0; i < 4; ++i) {
        m_nTradePrice[i] = static_cast<int32_t>(in.u32());
        m_crSignal[i] = in.u32();
    }
    m_stopSet.load(in);
}

void CTradeSystem::load(OldArchive& in) {
    // Only the common part differs between the two layouts; the items below have the same order
    // and widths as in the current one.
    CFormula::load(in);
    in.i32();
    for (int i = 0; i < 4; ++i) {
        m_nTradePrice[i] = in.i32();
        m_crSignal[i] = in.u32();
    }
    m_stopSet.load(in);
}
