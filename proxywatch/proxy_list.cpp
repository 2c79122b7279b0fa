/*
 * Turns a proxy-list text into scheme flags and one text per scheme. ApplyProxyList clears the
 * flags, splits the list at ';', then gives a lone piece without '=' to all four schemes or passes
 * pieces with '=' to applySchemePiece. Texts of unnamed schemes survive from earlier calls, so the
 * flags decide which texts count.
 */
#include "proxywatch/proxy_list.h"

#include <vector>

namespace proxywatch {
namespace {

// Splits at ';'. Consecutive separators count as one; an empty piece before
// the first or after the last separator is kept.
std::vector<std::string> splitPieces(const std::string& list) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    bool first = true;
    for (;;) {
        std::size_t sep = list.find(';', start);
        std::string piece = list.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        bool last = sep == std::string::npos;
        if (!piece.empty() || first || last) pieces.push_back(piece);
        if (last) break;
        start = sep + 1;
        while (start < list.size() && list[start] == ';') ++start;
        first = false;
    }
    return pieces;
}

// Expects a piece with '='. The first one splits it and nothing is trimmed; an unknown name
// changes nothing.
void applySchemePiece(const std::string& piece, ProxyTexts& t) {
    std::size_t eq = piece.find('=');
    std::string scheme = piece.substr(0, eq);
    std::string proxy = piece.substr(eq + 1);
    if (scheme == "http") {
        t.flags |= kFlagHttp;
        t.http = proxy;
    } else if (scheme == "https") {
        t.flags |= kFlagHttps;
        t.https = proxy;
    } else if (scheme == "ftp") {
        t.flags |= kFlagFtp;
        t.ftp = proxy;
    } else if (scheme == "socks") {
        t.flags |= kFlagSocks;
        t.socks = proxy;
    }
}

}  // namespace

void ApplyProxyList(const std::string& list, ProxyTexts& t) {
    t.flags = 0;
    std::vector<std::string> pieces = splitPieces(list);
    // "p:8080;" splits into "p:8080" and "", which is two pieces, so the bare host is skipped
    // below and no flag is set.
    if (pieces.size() == 1) {
        const std::string& piece = pieces.front();
        if (piece.find('=') == std::string::npos) {
            t.flags = kFlagHttp | kFlagHttps | kFlagFtp | kFlagSocks;
            t.http = t.https = t.ftp = t.socks = piece;
        } else {
            applySchemePiece(piece, t);
        }
        return;
    }
    for (const std::string& piece : pieces)
        if (piece.find('=') != std::string::npos) applySchemePiece(piece, t);
}

}  // namespace proxywatch
