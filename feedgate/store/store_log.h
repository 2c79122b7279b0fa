#pragma once
// Log lines of the local databases and static data: ".di.err" for failures,
// ".di.log" for the detailed lines of the write-log switch. Callers form the
// whole line, ending in "\r\n". Never pass a cookie or password here.

#include <functional>
#include <string>

namespace fgstore {

void logError(const std::string& line);
void logInfo(const std::string& line);

// A text the user must see (a message box in a program with windows). The
// data service has no window: the text is logged to ".di.err" and handed to the
// alert sink when the host installed one.
using AlertSink = std::function<void(const std::wstring& text, const std::wstring& caption)>;
void setAlertSink(AlertSink sink);
void raiseAlert(const std::wstring& text, const std::wstring& caption);

// The program's root folder (no closing separator) followed by a relative
// path that starts with "/".
std::string rootPath(const std::string& relative);

// Text conversions of the stored texts: UTF-8 in the databases, GBK narrow
// text in the system's narrow interfaces.
std::string utf8ToNarrow(const std::string& utf8);
std::string narrowToUtf8(const std::string& narrow);

}  // namespace fgstore
