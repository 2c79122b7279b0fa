#pragma once
// Typed request texts between the programs' windows over WM_COPYDATA: a
// text of "key=value;" items (type, sender, context, reserve) in the system
// code page.
//
// Threads: the thread that owns the sending or receiving window.

#include <cstdint>
#include <string>

#include "ui/message.h"

using MSGTYPE = std::int32_t;

class CSendProcessMsg {
public:
    CSendProcessMsg(MSGTYPE type, std::uint32_t my, const std::wstring& context, const std::wstring& reserve);

    // Builds the text and sends it with a wait of at most 3000 ms. False
    // only for a null target; a target that does not answer in time adds a
    // line to "check.log" in the current folder. `from` names the sending
    // window when the caller has one.
    bool sendmsg(plat::Handle target, plat::Handle from = 0);
    // The text as it is sent, in wide characters.
    std::wstring text();

private:
    std::uint32_t m_my;
    MSGTYPE m_type;
    std::wstring m_reserve;
    std::wstring m_context;
    std::wstring m_buffer;
};

class CRecvProcessMsg {
public:
    // Texts or items larger than these are refused: a peer cannot make the
    // receiver copy without bound.
    static constexpr std::uint32_t kMaxTextBytes = 64 * 1024;
    static constexpr std::size_t kMaxItemChars = 16 * 1024;

    // Keeps the pointer; the record must outlive the decoding.
    explicit CRecvProcessMsg(const plat::CopyDataStruct* data);

    // Decodes; true when the text held exactly one type and one context item
    // and no item was oversized.
    bool justdoit();
    const std::wstring& getcontext() const { return m_context; }
    const std::wstring& getreserve() const { return m_reserve; }
    MSGTYPE gettype() const { return m_type; }

    MSGTYPE m_type = 0;

private:
    const plat::CopyDataStruct* m_data;
    std::wstring m_reserve;
    std::wstring m_context;
};
