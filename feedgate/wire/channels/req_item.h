#pragma once
// One request of the channels: its frame, its state and what it is about.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/wire/frame_header.h"
#include "feedgate/wire/wire_records.h"

// Where a request stands in its channel's lists.
enum class SendState : std::int32_t {
    New = 0,             // not sent yet, or to be sent again at its next turn
    AwaitingAnswer = 1,  // sent, its answer not come
    Answered = 2,
    PartlyAnswered = 3,  // more frames of the answer to come
    SendFailed = 4,      // the send failed at the transport, or the answer was malformed
};

struct _stREQITEM {
    std::uint16_t market_id = 0;  // also the route number of the pull channel
    std::int64_t time = 0;        // seconds of the last send attempt (creation time at first)
    std::int32_t try_times = 0;
    SendState send_stat = SendState::New;
    std::vector<std::uint8_t> frame;   // header and records; owned
    std::vector<std::uint8_t> result;  // used by the request workers only
    bool notify = false;               // an answer also raises notice 104
    std::shared_ptr<_stATTENDDATA> attend;
    std::string text;            // the caller's text, handed back with every answer
    std::uint32_t interval = 3;  // seconds between subscription sends

    stFrameHeader_T header() const {
        stFrameHeader_T h;
        feedgate::wire::DecodeHeader(frame.data(), frame.size(), h);
        return h;
    }
    std::uint16_t type() const { return header().type; }
    std::uint16_t serial() const { return header().serial_number; }
    std::uint8_t* records() { return frame.size() > feedgate::wire::kFrameHeaderSize ? frame.data() + feedgate::wire::kFrameHeaderSize : nullptr; }
    const std::uint8_t* records() const {
        return frame.size() > feedgate::wire::kFrameHeaderSize ? frame.data() + feedgate::wire::kFrameHeaderSize : nullptr;
    }
    std::int32_t recordsLength() const {
        return frame.size() > feedgate::wire::kFrameHeaderSize ? static_cast<std::int32_t>(frame.size() - feedgate::wire::kFrameHeaderSize) : 0;
    }
    _stREQKEY key() const {
        return attend ? _stREQKEY(market_id, attend->id, attend->data_type, attend->period)
                      : _stREQKEY(market_id, 0, 0, 0);
    }
};

using ReqItemPtr = std::shared_ptr<_stREQITEM>;
