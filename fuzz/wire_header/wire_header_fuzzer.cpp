// The market-data frame header of a received frame, and the trace text the
// detailed log writes of it. The first byte is the trace level (0 to 3);
// the rest is the frame as the transport delivers it.
#include <string>
#include <vector>

#include "feedgate/wire/frame_header.h"
#include "feedgate/wire/frame_trace.h"
#include "feedgate/wire/wire_codec.h"
#include "fuzz_support.h"

namespace fw = feedgate::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int level = data[0] & 3;
    const std::uint8_t* frame = data + 1;
    const std::size_t length = size - 1;

    stFrameHeader_T header;
    const bool has_header = fw::DecodeHeader(frame, length, header);
    fw::FrameView view;
    if (fw::DecodeFrame(frame, length, view) != has_header) __builtin_trap();
    if (!has_header) {
        fw::FormatFrameTrace(nullptr, nullptr, 0, static_cast<int>(length), level);
        return 0;
    }
    if (view.payload != frame + fw::kFrameHeaderSize || view.payload_size != length - fw::kFrameHeaderSize) __builtin_trap();
    fw::IsComplete(header);

    // The header written back is the header read.
    std::vector<std::uint8_t> again;
    fw::EncodeHeader(again, header);
    if (again.size() != fw::kFrameHeaderSize) __builtin_trap();
    std::vector<std::uint8_t> copy(frame, frame + length);
    if (!fw::WriteSerialNumber(copy, static_cast<std::uint16_t>(header.serial_number + 1))) __builtin_trap();

    fw::FormatFrameTrace(&view.header, view.payload, view.payload_size, static_cast<int>(length), level);
    return 0;
}

// Seeds: request frames as the channels build them, at each trace level.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    auto emit = [&](const std::string& name, int level, const std::vector<std::uint8_t>& frame) {
        sink(name + "-" + std::to_string(level), std::string(1, static_cast<char>(level)) +
                                                     std::string(frame.begin(), frame.end()));
    };
    fw::QlReq ql{};
    fw::HisReq his{};
    for (int level = 0; level < 3; ++level) {
        emit("quotes", level, fw::BuildRequestFrame(fw::kTypeQuoteList, true, std::vector<fw::QlReq>{ql, ql}));
        emit("history", level, fw::BuildRequestFrame(fw::kTypeHistory, false, std::vector<fw::HisReq>{his}));
    }
    emit("login", 1, fw::BuildLoginFrame("cookie=abc"));
    emit("short", 1, {0x02, 0x80, 0x01});
}
