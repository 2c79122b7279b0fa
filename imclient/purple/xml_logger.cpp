/*
 * Stores chat logs in ".xml" files, one escaped <msg> element per line. RegisterXmlLogger hands
 * the library a logger made of the callbacks here and the library's common file helpers. Messages
 * reach logWrite, which opens the file when needed, formats the line through XmlLogLine and
 * appends it; listing and reading find the files again by extension and path. The open file and
 * its path live in the log's logger_data until logFinalize releases them.
 */
#include "purple/xml_logger.h"

#include <cstdio>
#include <sys/stat.h>

#include <purple.h>

#include "purple/conversation_services.h"

namespace {

// Works byte by byte, and multi-byte UTF-8 passes through untouched since its bytes never equal
// these ASCII characters. Turning line breaks into references is what keeps a message on one line.
std::string escapeForLine(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += "&#10;"; break;
        default: out += c;
        }
    }
    return out;
}

// Local time, not UTC, in the form "2024-03-05 09:07:02"; those 19 characters fit the buffer with
// room to spare.
std::string timeText(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

void logCreate(PurpleLog* log) {
    purple_log_common_writer(log, ".xml");
    auto* data = static_cast<PurpleLogCommonLoggerData*>(log->logger_data);
    if (data != nullptr && data->path != nullptr) ::chmod(data->path, 0600);
}

gsize logWrite(PurpleLog* log, PurpleMessageFlags, const char* from, time_t time, const char* message) {
    // A log without data yet is opened on its first message; if that fails, 0 reports that nothing
    // was written.
    if (log->logger_data == nullptr) logCreate(log);
    auto* data = static_cast<PurpleLogCommonLoggerData*>(log->logger_data);
    if (data == nullptr || data->file == nullptr) return 0;
    // The chat library opens the file lazily with the default mode.
    ::fchmod(fileno(data->file), 0600);
    const std::string line = XmlLogLine(from ? from : "", time, message ? message : "") + "\n";
    const gsize written = std::fwrite(line.data(), 1, line.size(), data->file);
    // Flushed after each message, because logRead opens the file by path and would miss text still
    // in the buffer.
    std::fflush(data->file);
    return written;
}

void logFinalize(PurpleLog* log) {
    auto* data = static_cast<PurpleLogCommonLoggerData*>(log->logger_data);
    if (data == nullptr) return;
    if (data->file != nullptr) std::fclose(data->file);
    g_free(data->path);
    g_slice_free(PurpleLogCommonLoggerData, data);
    // Cleared so that the freed data cannot be reached through the log again; logWrite would take
    // the null as a sign to open the file anew.
    log->logger_data = nullptr;
}

// Passed to the listers so that the logs they find are read back through these callbacks; it
// therefore has to be set before a listing.
PurpleLogLogger* g_logger = nullptr;

GList* logList(PurpleLogType type, const char* name, PurpleAccount* account) {
    return purple_log_common_lister(type, name, account, ".xml", g_logger);
}

GList* listSystem(PurpleAccount* account) {
    return purple_log_common_lister(PURPLE_LOG_SYSTEM, ".system", account, ".xml", g_logger);
}

char* logRead(PurpleLog* log, PurpleLogReadFlags* flags) {
    if (flags != nullptr) *flags = static_cast<PurpleLogReadFlags>(0);
    auto* data = static_cast<PurpleLogCommonLoggerData*>(log->logger_data);
    char* contents = nullptr;
    if (data == nullptr || data->path == nullptr || !g_file_get_contents(data->path, &contents, nullptr, nullptr))
        return g_strdup("");
    return contents;
}

}  // namespace

// Escapes twice: values first, then the whole element. Sender "a&b" becomes "a&amp;b" in the
// attribute and "a&amp;amp;b" in the file, where the tag itself starts with "&lt;msg". A reader
// has to undo the outer layer before parsing the element.
std::string XmlLogLine(const std::string& sender, std::time_t time, const std::string& message) {
    // The element's text is the message as it was sent (the stored form),
    // whatever markup the chat library added on the way (line breaks).
    const std::string element = "<msg buddy=\"" + escapeForLine(sender) + "\" date=\"" + timeText(time) + "\">" +
                                escapeForLine(UnescapeMessageHtml(message.c_str())) + "</msg>";
    return escapeForLine(element);
}

// The 11 is the number of callback arguments after it, null ones included, and must change if that
// list does.
void RegisterXmlLogger() {
    // The core frees its loggers' list on quit but not the loggers: one
    // logger serves every start of the core.
    if (g_logger == nullptr)
        g_logger = purple_log_logger_new(kXmlLoggerId, "XML", 11, logCreate, logWrite, logFinalize, logList, logRead,
                                         purple_log_common_sizer, nullptr, listSystem, nullptr,
                                         purple_log_common_deleter, purple_log_common_is_deletable);
    purple_log_logger_add(g_logger);
}
