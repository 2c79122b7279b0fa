#pragma once
// HTTP transfers of the data managers and the small services the history
// download and the network IO use: GET into memory, multipart POST into
// memory, GET into a file, running an unpacking command, string-table
// values, marking buffered history for reload and the write-log level.
//
// The transfers share the rules of feedgate/common (proxy of the proxy
// reader, user agent, redirects followed, http and https only, TLS peers
// verified, one retry through the fixed DNS servers after a name-resolution
// failure, after which every transfer resolves through them first). A failed
// transfer writes one line to ".di.err":
//   "<function> Failed! URL:<url> retCode:<http code>curlCode:<curl code>\r\n"
// The cookie is sent but never written anywhere.
//
// Threads: any thread; each call has its own handle and buffers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fgtransfer {

// GET `url` with the cookie (none when null or empty); the body is appended
// to `response`, also on failure. The whole transfer is limited to
// `timeout_ms`. True only for a finished transfer answered with 200.
bool GetURLData(const std::string& url, const char* cookie, std::string& response, int32_t timeout_ms);

// POST of a multipart form with one part per name (content = the value at
// the same index), limited to 10000 ms, with an empty "Expect:" header; no
// form (a plain GET) when `names` is empty. Lists of different lengths fail
// without a transfer.
bool PostURLData(const std::string& url, const char* cookie, std::string& response,
                 const std::vector<std::string>& names, const std::vector<std::string>& values);

// GET into the file `path` (created or truncated, left on disk in every
// case): 0 answered 200, 1 finished with another answer (its body is in the
// file), 2 a library failure or a file that cannot be opened (nothing is
// written elsewhere).
int GetURLFile(const std::string& url, const std::string& path, int32_t timeout_ms);

// The write callback of the in-memory transfers: appends size * count bytes
// to `response` and takes them all.
size_t WriteToString(const void* data, size_t size, size_t count, std::string* response);

// Runs a command line (program and arguments separated by spaces, double
// quotes grouping an argument with spaces) without a shell and waits for
// it. Its exit code; -100 when it cannot be started (also an empty line or
// one longer than 1023 characters), -101 when no exit code can be read.
int RunCommandLine(const std::string& command_line);

// The string-table values of `name` (the current user's only when
// `this_user`), as the static data manager reads them.
std::vector<std::string> ReadStringTableValues(const std::string& name, bool this_user);

// Marks the buffered K-line history of the listed commodities (every
// buffered commodity of `market` when the list is empty) for reload from
// the history database.
void InvalidateHistoryData(uint32_t market, int32_t period, const std::vector<uint32_t>& ids);

// SEAM: the history manager's MarkReload. Installed by the history manager
// (CHistoryDataMgr::MarkReload) once it is built; until then the call does
// nothing.
using MarkReloadHandler = std::function<void(uint16_t market, int32_t period, const std::vector<uint32_t>& ids)>;
void SetMarkReloadHandler(MarkReloadHandler handler);

// The static data manager's write-log level (0: no detailed log lines).
int32_t GetWriteLogLevel();

}  // namespace fgtransfer
