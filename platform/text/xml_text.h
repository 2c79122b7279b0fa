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
#pragma once

#include <filesystem>
#include <string_view>

#include <tinyxml.h>

namespace plat::xml {

// Parses `text` (up to its first NUL) into `doc`. True when it is XML:
// `doc` has no error.
bool parse(TiXmlDocument& doc, std::string_view text, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Reads `file` and parses it as TinyXML's own file loading does (CR LF and
// a lone CR read as LF). False when the file cannot be read (`doc` then has
// TIXML_ERROR_OPENING_FILE) or is no XML.
bool loadFile(TiXmlDocument& doc, const std::filesystem::path& file, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

}  // namespace plat::xml
