#pragma once
// The formula picker's rules without a window: where a confirmed formula is
// written, which chart flag and answer the host gets, the indicator web
// service's settings and the upload of the formula file.
//
// Threads: the export touches the formula store and runs on the UI thread;
// the upload may run on any thread (the picker runs it on the UI thread).

#include <cstddef>
#include <string>

class CFormula;

namespace formulapick {

// The longest answer the host receives, in characters, its terminating zero
// not counted: a host gives a text buffer of at least kAnswerBufferChars
// characters. A longer answer counts as a failed upload.
inline constexpr std::size_t kMaxAnswerChars = 1023;
inline constexpr std::size_t kAnswerBufferChars = kMaxAnswerChars + 1;

inline constexpr const char* kUploadPath = "/kmrindex/TinyAPI2/UploadIndexFile";
inline constexpr int kUploadTimeoutMs = 10000;
inline constexpr const char* kUploadAgent = "QIRVO";

// The indicator web service's base address ("http://host[:port]") and the
// four DNS servers of the upload's resolve retry: the formula engine's
// service settings (index_service_address, fallback_dns_servers of
// "sys/formula_engine.ini").
std::string indexServiceHost();
std::string indexDnsServers();

// Whether a name can be a file name of its own: not empty, not "." or "..",
// without a path separator or a control character.
bool isPlainFileName(const std::wstring& name);

// Writes `formula` alone to "<folder>/<name>.ALG" through a temporary
// formula store, after trimming blanks off the formula's name (the store's
// record keeps the trimmed name when no other formula holds it). The path
// written, or empty when the name is not a plain file name or the file
// could not be written. The store's record is left as it was otherwise.
std::wstring exportFormulaFile(CFormula* formula, const std::wstring& folder);

// The chart flag handed to the host: 1 for an indicator drawn over the main
// chart, an exploration or a trading system; 0 otherwise.
char chartFlagOf(const CFormula* formula);

// Whether a service answer is taken: it names an address (holds ':', '/' or
// '\') and fits the host's buffer.
bool isAcceptedAnswer(const std::wstring& answer);

// The signed-in user's name from the token file, in the system code page
// and percent-encoded as a URI component; empty without one.
std::string encodedUserName();

// Posts the file at `path` ("indexfile") and `userName` ("username") as a
// multipart form to `url` and appends the body to `response`. True exactly
// when the transfer completed with status 200. No request at all when the
// proxy settings cannot be read. A host name that does not resolve is tried
// once more through the DNS servers of the settings.
bool PostIndexFile(const std::string& path, const std::string& userName, const std::string& url,
                   std::string& response, int timeoutMs);

}  // namespace formulapick
