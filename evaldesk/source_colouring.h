#pragma once
// The classes of a formula source's tokens, for colouring it: comments in
// braces or after "//", embedded "<% %>" blocks, strings, numbers, and the
// words that are built-in functions or reserved words.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace evaldesk {

enum class SourceClass { Comment, Number, String, Function, Reserved, Block };

struct SourceToken {
    int start = 0;
    int length = 0;
    SourceClass cls = SourceClass::Comment;
};

// The words of the language, upper case: built-in functions (name, alias and
// Chinese name) and reserved words. Built once from the language tables.
struct SourceVocabulary {
    std::unordered_set<std::wstring> functions;
    std::unordered_set<std::wstring> reserved;
    static const SourceVocabulary& language();
};

struct SourceScanOptions {
    wchar_t commentOpen = L'{';
    wchar_t commentClose = L'}';
    std::wstring commentKeyword;       // a word that starts a comment; empty: none
    std::wstring stringDelimiters = L"\"";
    bool caseSensitive = false;
};

// The coloured tokens of `text`, in order; text between them is plain.
std::vector<SourceToken> scanSource(std::wstring_view text, const SourceVocabulary& vocabulary,
                                    const SourceScanOptions& options = {});

}  // namespace evaldesk
