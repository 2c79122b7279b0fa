// What the channels do when the transport has signed in to a market-data
// server: requests of the pull and the push channel that went nowhere (a
// send refused before the sign-in) or that wait for an answer of a
// connection now gone go out at once with fresh tries, rather than at their
// time-out; both lanes are freed, for no answer of an earlier connection
// will come.

#include "feedgate/common/critical_section.h"
#include "feedgate/wire/channels/network_io.h"
#include "feedgate/wire/channels/real_push_io.h"
#include "feedgate/wire/wire_codec.h"

namespace fw = feedgate::wire;

namespace {

// A one-off request due now: the send loops resend a failed request once
// its time-out has passed, and count its tries from here.
void dueNow(_stREQITEM& item, std::int64_t now) {
    if (item.send_stat == SendState::New || item.send_stat == SendState::Answered) return;
    item.send_stat = SendState::SendFailed;
    item.time = now - kResendSeconds;
    item.try_times = 0;
}

}  // namespace

bool NetworkIO::IsSignInAnswer(std::uint16_t type, const std::uint8_t* payload, std::size_t size) {
    if (type != (fw::kTypeLogin | fw::kFlagResponse) || !payload) return false;
    feedgate::ByteReader in(payload, size);
    fw::LoginResp answer;
    return fw::Decode(in, answer) && answer.result == 0;
}

void NetworkIO::ResumeAfterSignIn() {
    const std::int64_t now = Now();
    {
        GuardedLock<qvmutex> queue(_req_mutex);
        for (auto& item : _req_items) dueNow(*item, now);
    }
    {
        GuardedLock<qvmutex> subs(_push_req_mutex);
        for (auto& item : _push_req_items) {
            // A subscription is sent at its next pass.
            item->send_stat = SendState::New;
            item->time = 0;
        }
    }
    _send_count.Set(0);
    if (_real_push_io) _real_push_io->ResumeAfterSignIn();
    _wake.notify();
    _rp_wake.notify();
}

void NetworkIO::RealPushNetworkIO::ResumeAfterSignIn() {
    const std::int64_t now = _network_io->Now();
    {
        ScopedLock queue("_rp_req_item_mutex", *_rp_req_item_mutex, "ResumeAfterSignIn", 0);
        for (auto& item : *_rp_req_items) dueNow(*item, now);
    }
    _send_count.Set(0);
}
