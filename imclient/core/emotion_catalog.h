#pragma once
// The client's emotion catalogue: system and stock faces read once from
// "pixmaps/Emotions/emoticons.XML" and "pixmaps/stockEmotions/emoticons.xml",
// and the cutting of chat text into plain runs, emotions and web links.
//
// Threads: UI thread only; no locking.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/emotion.h"

enum TextPieceKind : int {
    PIECE_TEXT = 1,
    PIECE_EMOTION = 2,
    PIECE_URL = 8,
    PIECE_STOCK_EMOTION = 32,
};

struct CTextPiece {
    int kind = PIECE_TEXT;
    // Text for PIECE_TEXT and PIECE_URL, the emotion for the emotion kinds.
    std::variant<std::wstring, std::shared_ptr<ui::CEmotion>> value;

    const std::wstring* text() const { return std::get_if<std::wstring>(&value); }
    std::shared_ptr<ui::CEmotion> emotion() const {
        auto* e = std::get_if<std::shared_ptr<ui::CEmotion>>(&value);
        return e ? *e : nullptr;
    }
};
using TextPieces = std::vector<std::shared_ptr<CTextPiece>>;

class CEmotionCatalog {
public:
    ~CEmotionCatalog() { Clear(); }

    // Reads both files under `programFolder` the first time; later calls
    // return at once. A file that cannot be read adds no faces of its kind.
    void Load(const std::filesystem::path& programFolder);
    // The same with the installation's program folder.
    void Load();
    void Clear();
    bool IsLoaded() const { return m_loaded; }

    const std::vector<std::shared_ptr<ui::CEmotion>>& GetSystemEmotions() const { return m_systemEmotions; }
    const std::vector<std::shared_ptr<ui::CEmotion>>& GetStockEmotions() const { return m_stockEmotions; }
    // The face that brought `pattern` first, null when none did.
    std::shared_ptr<ui::CEmotion> FindEmotion(const std::wstring& pattern) const;

    // `flags` is a sum of PIECE_* values choosing the pieces wanted; with
    // PIECE_URL, links are cut out first and patterns inside them stay text.
    TextPieces SplitText(std::wstring_view text, int flags) const;
    TextPieces SplitEmotions(std::wstring_view text, int flags) const;

    // Index into `patterns` of the pattern chosen at `pos` of `text`, -1 when
    // none matches. A binary search that first probes index 0 and, after a
    // hit, runs on over the following patterns while they match: the last of
    // that run wins, which is not always the longest match.
    static int FindPatternAt(const std::vector<std::wstring>& patterns, std::wstring_view text,
                             std::size_t pos);
    // Pattern order: UTF-16 code units compared as unsigned values, a proper
    // prefix first.
    static bool PatternLess(std::wstring_view a, std::wstring_view b);

    const std::filesystem::path& GetSystemFilePath() const { return m_systemFilePath; }
    const std::filesystem::path& GetStockFilePath() const { return m_stockFilePath; }

private:
    void LoadFile(const std::filesystem::path& path, bool stock);
    void AddFace(const std::wstring& name, const std::wstring& description,
                 const std::wstring& patterns, bool stock);

    // Sorts a kind's patterns and notes, beside each, the face the pattern
    // map gives for it, so a split needs no map look-up per hit.
    void SortPatterns(std::vector<std::wstring>& patterns, std::vector<const ui::CEmotion*>& owners);

    std::vector<std::wstring> m_systemPatterns;
    std::vector<std::wstring> m_stockPatterns;
    std::vector<const ui::CEmotion*> m_systemOwners;  // parallel to m_systemPatterns
    std::vector<const ui::CEmotion*> m_stockOwners;
    std::map<std::wstring, std::shared_ptr<ui::CEmotion>> m_patternMap;
    std::vector<std::shared_ptr<ui::CEmotion>> m_systemEmotions;
    std::vector<std::shared_ptr<ui::CEmotion>> m_stockEmotions;
    std::filesystem::path m_systemFilePath;
    std::filesystem::path m_stockFilePath;
    bool m_loaded = false;
};
