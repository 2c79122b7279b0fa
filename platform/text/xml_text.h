// Reading a TinyXML document from bytes that came from outside: a file, a
// download, a peer.
//
// TinyXML reads a document from a NUL-terminated text. In UTF-8 (a byte
// order mark, a declaration saying so, or a caller asking for it) it steps
// over each character by its lead byte's length without looking for the
// end, so a cut-off character just before a NUL takes it past the NUL: past
// the end of the buffer, or on to bytes after a NUL inside the text. These
// read the text up to its first NUL from a copy padded with enough NULs for
// the longest step; every caller reads XML through them.
//
// TinyXML also calls itself once per level of nested elements, and so does
// everything that walks or frees its tree: a document nested some tens of
// thousands of levels deep overflows the stack. A document deeper than
// kMaxDepth is refused before TinyXML reads it; no file of the system comes
// near (pages, the deepest, nest one level per split).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <tinyxml.h>

namespace plat::xml {

inline constexpr int kMaxDepth = 256;

// Parses `text` (up to its first NUL) into `doc`, replacing what `doc`
// held. True when it is XML: `doc` has no error. `source` names where the
// text came from (a file, a peer) for errorText.
//
// With TIXML_DEFAULT_ENCODING the encoding is settled before reading: UTF-8
// after a byte order mark or when a leading declaration names UTF-8 (or no
// encoding), else the text's own bytes, one by one.
bool parse(TiXmlDocument& doc, std::string_view text, std::string_view source,
           TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Reads `file` and parses it as TinyXML's own file loading does (CR LF and
// a lone CR read as LF). False when the file cannot be read (`doc` then has
// TIXML_ERROR_OPENING_FILE) or is no XML. The file is the source.
bool loadFile(TiXmlDocument& doc, const std::filesystem::path& file,
              TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Why the latest parse or load of `doc` failed, for a log line or a
// message: "<source>: <reason>", the reason being TinyXML's own (with its
// line and column) or the refusal of a document nested too deep. Empty when
// `doc` has no error.
std::string errorText(const TiXmlDocument& doc);

// For the readers that parse with Boost.PropertyTree's XML reader (the
// sign-in's files, the conditional orders, the cloud index), which calls
// itself per level too: "<source>: <reason>" when `text` (up to its first
// NUL) nests deeper than kMaxDepth as that reader reads it; empty when it
// may be read.
std::string propertyTreeRefusal(std::string_view text, std::string_view source);

}  // namespace plat::xml
