/*
 * Turns a request into one text of items and back again. The sender joins its fields, converts
 * them to GBK and hands the bytes to the target window with a time limit. The receiver bounds the
 * size before converting, then splits at semicolons and picks out the keys it knows, ignoring
 * others.
 */
#include "process_msg.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "text/text.h"

CSendProcessMsg::CSendProcessMsg(MSGTYPE type, std::uint32_t my, const std::wstring& context,
                                 const std::wstring& reserve)
    : m_my(my), m_type(type), m_reserve(reserve), m_context(context) {}

std::wstring CSendProcessMsg::text() {
    m_buffer.clear();
    if (m_type != 6)
        m_buffer += L"type=" + std::to_wstring(m_type) + L";";
    else if (m_my == 0xFFFFFFFFu)
        m_buffer += L"type=chat;";
    else
        m_buffer += L"type=6;";
    // Type 6 carries a fixed sender, so m_my then only chooses between type=chat and type=6. Type
    // 3 from 7 begins "type=3;my=7;".
    m_buffer += m_type == 6 ? std::wstring(L"my=im;") : L"my=" + std::to_wstring(m_my) + L";";
    m_buffer += L"context=" + m_context + L";";
    m_buffer += L"reverse=" + m_reserve + L";";
    return m_buffer;
}

bool CSendProcessMsg::sendmsg(plat::Handle target, plat::Handle from) {
    if (target == 0) return false;
    const std::string bytes = plat::text::toGbk(text());
    const bool ok = plat::copyData(target, from, 0, bytes, std::chrono::milliseconds(3000));
    // A failure of a window that exists is the target not answering in time.
    if (!ok && plat::isWindow(target)) {
        if (std::FILE* log = std::fopen("check.log", "a")) {
            std::fprintf(log, "\tCSendProcessMsg::SendMessageTimeout%lld\n", static_cast<long long>(std::time(nullptr)));
            std::fclose(log);
        }
    }
    return true;
}

CRecvProcessMsg::CRecvProcessMsg(const plat::CopyDataStruct* data) : m_data(data) {}

bool CRecvProcessMsg::justdoit() {
    if (!m_data || !m_data->lpData || m_data->cbData > kMaxTextBytes) return false;
    const char* bytes = static_cast<const char*>(m_data->lpData);
    // Stops at the first zero byte or at cbData, so the peer's text needs no terminator.
    const std::size_t length = strnlen(bytes, m_data->cbData);
    const std::wstring text = plat::text::fromGbk(std::string_view(bytes, length));
    int found = 0;
    bool oversized = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L';', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring item = text.substr(start, end - start);
        start = end + 1;
        // The scan goes on past an oversized item, but the whole text is refused at the end.
        if (item.size() > kMaxItemChars) {
            oversized = true;
            continue;
        }
        const std::size_t eq = item.find(L'=');
        // An item without an equals sign serves as both key and value.
        const std::wstring key = eq == std::wstring::npos ? item : item.substr(0, eq);
        const std::wstring value = eq == std::wstring::npos ? item : item.substr(eq + 1);
        if (key == L"type") {
            m_type = static_cast<MSGTYPE>(std::wcstol(value.c_str(), nullptr, 10));
            ++found;
        } else if (key == L"context") {
            m_context = value;
            ++found;
        } else if (key == L"reverse") {
            m_reserve = value;
        }
        if (end == text.size()) break;
    }
    // Fields are filled as items are met, so after false they may hold part of a refused text.
    return found == 2 && !oversized;
}
