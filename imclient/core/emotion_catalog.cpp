/*
 * Loads the two emotion files into sorted pattern lists and cuts chat text with them. Loading
 * fills one pattern map shared by both kinds, then sorts each list and notes the owner of each
 * pattern at the same index. SplitText cuts out links first and hands the remaining parts to
 * SplitEmotions, which tries FindPatternAt at each position not already covered by a match. The
 * search is only right on lists sorted by PatternLess, so Load has to run before text is split;
 * without it no emotion is found.
 */
#include "core/emotion_catalog.h"

#include <algorithm>

#include "core/split_urls.h"
#include "core/xml_file.h"
#include "system/system.h"

namespace {

// Sort key of one character in UTF-16 code-unit order: characters above
// U+FFFF become surrogates (0xD800..0xDBFF as first unit), so they sort
// after U+D7FF and before U+E000..U+FFFF.
std::uint32_t unitKey(wchar_t c) {
    const auto v = static_cast<std::uint32_t>(c);
    // The shift lifts this range above the last code point, 0x10FFFF: U+FF01 becomes 0x11FF01 and
    // so sorts after U+1F600, as its code unit does after a surrogate.
    if (v >= 0xE000 && v <= 0xFFFF) return v + 0x110000;
    return v;
}

// <0 pattern less, 0 match, >0 pattern greater (also when the text ends).
int comparePatternAt(std::wstring_view pattern, std::wstring_view text, std::size_t pos) {
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        // A pattern longer than the rest of the text counts as greater, which sends the search
        // towards its shorter prefixes, sorted before it.
        if (pos + k >= text.size()) return 1;
        const auto p = unitKey(pattern[k]), t = unitKey(text[pos + k]);
        if (p != t) return p < t ? -1 : 1;
    }
    return 0;
}

// Leading, trailing and repeated blanks give no empty tokens: "a  b" gives "a" and "b".
std::vector<std::wstring> splitAtBlanks(const std::wstring& text) {
    std::vector<std::wstring> tokens;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t blank = text.find(L' ', start);
        if (blank == std::wstring::npos) blank = text.size();
        if (blank > start) tokens.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return tokens;
}

}  // namespace

void CEmotionCatalog::Load() { Load(plat::sys::programFolder()); }

void CEmotionCatalog::Load(const std::filesystem::path& programFolder) {
    if (m_loaded) return;
    Clear();
    m_systemFilePath = programFolder / "pixmaps" / "Emotions" / "emoticons.XML";
    m_stockFilePath = programFolder / "pixmaps" / "stockEmotions" / "emoticons.xml";
    LoadFile(m_systemFilePath, false);
    SortPatterns(m_systemPatterns, m_systemOwners);
    // The stock file comes second, so a pattern found in both files stays with the system face in
    // the map, and the stock list gets that face as its owner too.
    LoadFile(m_stockFilePath, true);
    SortPatterns(m_stockPatterns, m_stockOwners);
    m_loaded = true;
}

void CEmotionCatalog::SortPatterns(std::vector<std::wstring>& patterns,
                                   std::vector<const ui::CEmotion*>& owners) {
    std::stable_sort(patterns.begin(), patterns.end(), PatternLess);
    owners.clear();
    owners.reserve(patterns.size());
    // These are borrowed pointers: the map keeps the faces alive until Clear, which empties the
    // owner lists as well. AddFace has put every listed pattern in the map, so none is null.
    for (const std::wstring& p : patterns) owners.push_back(FindEmotion(p).get());
}

void CEmotionCatalog::Clear() {
    m_systemPatterns.clear();
    m_stockPatterns.clear();
    m_systemOwners.clear();
    m_stockOwners.clear();
    m_patternMap.clear();
    m_systemEmotions.clear();
    m_stockEmotions.clear();
    m_systemFilePath.clear();
    m_stockFilePath.clear();
    m_loaded = false;
}

void CEmotionCatalog::LoadFile(const std::filesystem::path& path, bool stock) {
    auto doc = imcore::readXmlFile(path.parent_path(), path.filename(), "emotion", "emotions");
    // A file that is unreadable or has another root adds nothing, yet Load still counts as done
    // and does not try again until Clear.
    if (!doc) return;
    const TiXmlElement* root = doc->RootElement();
    if (root->ValueStr() != "ImpsConfiguration") return;
    const TiXmlElement* faces = root->FirstChildElement("Faces");
    if (faces == nullptr) return;
    for (const TiXmlElement* face = faces->FirstChildElement(); face != nullptr;
         face = face->NextSiblingElement()) {
        // "isvisible" is not consulted: every face is listed.
        AddFace(imcore::attributeText(*face, "name"), imcore::attributeText(*face, "desc"),
                imcore::attributeText(*face, "patterns"), stock);
    }
}

void CEmotionCatalog::AddFace(const std::wstring& name, const std::wstring& description,
                              const std::wstring& patterns, bool stock) {
    if (patterns.empty() || name.empty()) return;
    const std::vector<std::wstring> tokens = splitAtBlanks(patterns);
    // A string of blanks passes the check above but gives no token, and front() needs one.
    if (tokens.empty()) return;
    std::shared_ptr<ui::CEmotion> emotion;
    if (stock)
        emotion = std::make_shared<ui::CStockEmotion>(tokens.front(), name, description);
    else
        emotion = std::make_shared<ui::CSystemEmotion>(tokens.front(), name, description);
    (stock ? m_stockEmotions : m_systemEmotions).push_back(emotion);
    auto& list = stock ? m_stockPatterns : m_systemPatterns;
    // The first token becomes the face's own pattern, and the others are further spellings that
    // lead to the same face.
    for (const std::wstring& token : tokens) {
        m_patternMap.emplace(token, emotion);  // the first face keeps a shared pattern
        list.push_back(token);
    }
}

std::shared_ptr<ui::CEmotion> CEmotionCatalog::FindEmotion(const std::wstring& pattern) const {
    auto it = m_patternMap.find(pattern);
    return it == m_patternMap.end() ? nullptr : it->second;
}

// Must order characters exactly as comparePatternAt does, or the binary search would turn the
// wrong way.
bool CEmotionCatalog::PatternLess(std::wstring_view a, std::wstring_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        const auto x = unitKey(a[k]), y = unitKey(b[k]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

int CEmotionCatalog::FindPatternAt(const std::vector<std::wstring>& patterns,
                                   std::wstring_view text, std::size_t pos) {
    if (patterns.empty()) return -1;
    // Signed, so that a miss below index 0 can set `high` to -1 and end the loop.
    long low = 0, high = static_cast<long>(patterns.size()) - 1, probe = 0;
    int found = -1;
    while (low <= high) {
        const int cmp = comparePatternAt(patterns[static_cast<std::size_t>(probe)], text, pos);
        // On a hit the next pattern is probed directly. With ":", ":)", ":))" and the text ":))"
        // the hits are 0, 1, 2 and the result is 2; with ":", ":(", ":)" and the text ":)" index 1
        // misses, so the result is 0.
        if (cmp == 0) {
            found = static_cast<int>(probe);
            low = probe + 1;
            probe = low;
            continue;
        }
        if (found >= 0) break;
        if (cmp < 0)
            low = probe + 1;
        else
            high = probe - 1;
        probe = low + (high - low) / 2;
    }
    return found;
}

TextPieces CEmotionCatalog::SplitEmotions(std::wstring_view text, int flags) const {
    TextPieces pieces;
    if (text.empty()) return pieces;
    // Drops empty runs, and drops plain text altogether when the caller did not ask for it.
    auto emitText = [&](std::size_t from, std::size_t to) {
        if ((flags & PIECE_TEXT) && from < to)
            pieces.push_back(std::make_shared<CTextPiece>(
                CTextPiece{PIECE_TEXT, std::wstring(text.substr(from, to - from))}));
    };
    // Text from `mark` up to `pos` is plain but not yet emitted; it goes out before the next
    // emotion or at the end.
    std::size_t mark = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        int kind = 0;
        int index = -1;
        if (flags & PIECE_EMOTION) {
            index = FindPatternAt(m_systemPatterns, text, pos);
            if (index >= 0) kind = PIECE_EMOTION;
        }
        // Stock patterns are tried only where no system pattern matched, so a system face wins at
        // the same position.
        if (index < 0 && (flags & PIECE_STOCK_EMOTION)) {
            index = FindPatternAt(m_stockPatterns, text, pos);
            if (index >= 0) kind = PIECE_STOCK_EMOTION;
        }
        if (index < 0) {
            ++pos;
            continue;
        }
        const auto at = static_cast<std::size_t>(index);
        const std::wstring& pattern = (kind == PIECE_EMOTION ? m_systemPatterns : m_stockPatterns)[at];
        const ui::CEmotion* source = (kind == PIECE_EMOTION ? m_systemOwners : m_stockOwners)[at];
        emitText(mark, pos);
        // Each hit gets an emotion of its own holding the spelling found: for a face with ":)
        // :-)", the text ":-)" keeps ":-)" as pattern and key, with the face's name and
        // description.
        std::shared_ptr<ui::CEmotion> emotion;
        if (kind == PIECE_EMOTION)
            emotion = std::make_shared<ui::CSystemEmotion>(pattern, source->GetName(), source->GetDescription());
        else
            emotion = std::make_shared<ui::CStockEmotion>(pattern, source->GetName(), source->GetDescription());
        pieces.push_back(std::make_shared<CTextPiece>(CTextPiece{kind, std::move(emotion)}));
        // Patterns are never empty, since splitAtBlanks drops empty tokens, so this always moves
        // forward.
        pos += pattern.size();
        mark = pos;
    }
    emitText(mark, text.size());
    return pieces;
}

TextPieces CEmotionCatalog::SplitText(std::wstring_view text, int flags) const {
    if (text.empty()) return {};
    if (!(flags & PIECE_URL)) return SplitEmotions(text, flags);
    const auto pairs = ui::SplitUrls(text);
    if (pairs.size() == 1 && !pairs.front().second) return SplitEmotions(text, flags);
    TextPieces pieces;
    for (const auto& [part, isLink] : pairs) {
        if (isLink) {
            pieces.push_back(std::make_shared<CTextPiece>(CTextPiece{PIECE_URL, part}));
            continue;
        }
        // Each part is split by itself, so no pattern can match across the edge of a link.
        TextPieces inner = SplitEmotions(part, flags);
        pieces.insert(pieces.end(), inner.begin(), inner.end());
    }
    return pieces;
}
