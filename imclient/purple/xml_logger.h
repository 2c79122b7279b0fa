#pragma once
// "xmllog": the chat library's logger of this client. Each file (".xml",
// mode 0600, in the chat library's log folders) holds one message a line:
// the element
//   <msg buddy="sender" date="%Y-%m-%d %H:%M:%S">message</msg>
// whose text is the message as it was sent (the stored message form: the
// chat library's HTML undone, then XML-escaped), and the whole line escaped
// once more with CR and LF as character references, so that a reader
// unescapes the line, parses the element and parses its text content again.
inline constexpr const char* kXmlLoggerId = "xmllog";

void RegisterXmlLogger();

#include <ctime>
#include <string>
// The line written for one message (as the chat library's HTML), without
// its line break.
std::string XmlLogLine(const std::string& sender, std::time_t time, const std::string& messageHtml);
