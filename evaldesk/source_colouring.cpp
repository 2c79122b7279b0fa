/*
 * Splits formula source into coloured tokens in one pass from left to right, keeping nothing
 * between calls. The vocabulary is gathered once from the language tables in upper case, and the
 * scanner folds words the same way before looking them up unless the options ask for exact case.
 * At each position the first matching rule wins and the scan resumes behind what it consumed, so
 * tokens never overlap.
 */
#include "evaldesk/source_colouring.h"

#include <cwchar>
#include <cwctype>

#include "platform/text/text.h"
#include "quantcore/language/function_table.h"
#include "quantcore/language/language_tables.h"

namespace evaldesk {
namespace {

// The bound of 64 lets in all characters beyond ASCII, so Chinese names count as words, and also
// signs such as '@' and '['. The scanner therefore tests comment braces before words.
bool isWordStart(wchar_t c) { return std::iswalpha(c) || c == L'_' || c >= 64; }
bool isWordChar(wchar_t c) { return isWordStart(c) || (c >= L'0' && c <= L'9'); }

std::wstring upper(std::wstring_view s) {
    std::wstring out(s);
    for (auto& c : out) c = static_cast<wchar_t>(std::towupper(c));
    return out;
}

}  // namespace

const SourceVocabulary& SourceVocabulary::language() {
    // The static is initialised by the first call and shared by later ones.
    static const SourceVocabulary v = [] {
        SourceVocabulary out;
        tagINNER_FNC* fnc = nullptr;
        gGetFncInfo(&fnc);
        // An entry without a name ends the table; alias and Chinese name may be null or empty and
        // are then skipped.
        for (; fnc && fnc->pszName; ++fnc)
            for (const wchar_t* name : {fnc->pszName, fnc->pszAlias, fnc->pszChinese})
                if (name && *name) out.functions.insert(upper(name));
        tagRESERVED_WORD* word = nullptr;
        gGetReserveWord(&word);
        for (; word && word->pszWord; ++word) out.reserved.insert(upper(plat::text::fromGbk(word->pszWord)));
        return out;
    }();
    return v;
}

std::vector<SourceToken> scanSource(std::wstring_view text, const SourceVocabulary& vocabulary,
                                    const SourceScanOptions& options) {
    std::vector<SourceToken> tokens;
    const int n = static_cast<int>(text.size());
    auto add = [&](int start, int end, SourceClass cls) {
        if (end > start) tokens.push_back({start, end - start, cls});
    };
    auto endOfLine = [&](int from) {
        while (from < n && text[from] != L'\n' && text[from] != L'\r') ++from;
        return from;
    };
    int i = 0;
    while (i < n) {
        const wchar_t c = text[i];
        if (c == options.commentOpen) {
            int j = i + 1;
            while (j < n && text[j] != options.commentClose) ++j;
            // Takes in the closing character; an unclosed comment runs to the end of the text.
            j = j < n ? j + 1 : n;
            add(i, j, SourceClass::Comment);
            i = j;
        } else if (c == L'/' && i + 1 < n && text[i + 1] == L'/') {
            const int j = endOfLine(i);
            add(i, j, SourceClass::Comment);
            i = j;
        } else if (c == L'<' && i + 1 < n && text[i + 1] == L'%') {
            // Searching from i + 2 keeps the opening percent sign from serving in the close as
            // well, so "<%>" stays open.
            const size_t close = text.find(L"%>", i + 2);
            const int j = close == std::wstring_view::npos ? n : static_cast<int>(close) + 2;
            add(i, j, SourceClass::Block);
            i = j;
        } else if (options.stringDelimiters.find(c) != std::wstring::npos) {
            // Only the same delimiter closes the string, and a line break ends an unclosed one, so
            // it cannot colour the following lines.
            int j = i + 1;
            while (j < n && text[j] != c && text[j] != L'\n' && text[j] != L'\r') ++j;
            if (j < n && text[j] == c) ++j;
            add(i, j, SourceClass::String);
            i = j;
        } else if (c == L'\'') {
            // Text in single quotes is coloured as a number and, unlike a string, may span lines.
            const size_t close = text.find(L'\'', i + 1);
            const int j = close == std::wstring_view::npos ? n : static_cast<int>(close) + 1;
            add(i, j, SourceClass::Number);
            i = j;
        } else if (c >= L'0' && c <= L'9') {
            // As far as a floating-point conversion reads (bounded copy: the view has no terminator).
            const int limit = std::min(n, i + 64);
            const std::wstring part(text.substr(i, limit - i));
            wchar_t* end = nullptr;
            std::wcstod(part.c_str(), &end);
            // For "1.5+2" the conversion stops at the plus sign, giving a token of length 3. The
            // lower bound of 1 guarantees that the loop advances.
            const int j = i + std::max(1, static_cast<int>(end - part.c_str()));
            add(i, j, SourceClass::Number);
            i = j;
        } else if (isWordStart(c)) {
            int j = i + 1;
            while (j < n && isWordChar(text[j])) ++j;
            const std::wstring_view word = text.substr(i, j - i);
            // The vocabulary is upper case, so with caseSensitive set only words already written
            // in capitals match.
            const std::wstring key = options.caseSensitive ? std::wstring(word) : upper(word);
            // The keyword is compared without regard to case whatever caseSensitive says, and
            // turns the rest of its line into a comment.
            if (!options.commentKeyword.empty() && upper(word) == upper(options.commentKeyword)) {
                const int end = endOfLine(i);
                add(i, end, SourceClass::Comment);
                i = end;
                continue;
            }
            // A word found in both sets is coloured as a function; one found in neither gets no
            // token.
            if (vocabulary.functions.count(key)) add(i, j, SourceClass::Function);
            else if (vocabulary.reserved.count(key)) add(i, j, SourceClass::Reserved);
            i = j;
        } else {
            ++i;
        }
    }
    return tokens;
}

}  // namespace evaldesk
