#pragma once
// The push channel: the second sending lane of NetworkIO, for the real-time
// family (push subscriptions 0x48xx and their cancellation 0x480D). It has
// its own thread, its own serial numbers and its own window of one request
// in flight; its queues and their locks belong to NetworkIO.
//
// Lock order: _rp_prepare_req_item_mutex -> _rp_req_item_mutex ->
// _rp_req_item_map_mutex; the window and the serial number are innermost.

#include "feedgate/wire/channels/network_io.h"

class NetworkIO::RealPushNetworkIO : public ptask {
public:
    // Starts the worker; the owner's containers and locks must exist.
    explicit RealPushNetworkIO(NetworkIO* owner);
    ~RealPushNetworkIO() override;

    // Matches and hands on one received frame of the family, on the
    // transport's receive thread. The frame is read only during the call.
    void _signalResponse(const std::uint8_t* frame, std::uint32_t length);

    std::int32_t SendCount() { return _send_count.Get(); }
    // The part of NetworkIO::ResumeAfterSignIn of this lane.
    void ResumeAfterSignIn();
    std::uint64_t Passes() const { return _passes.load(); }

protected:
    int svc() override;

private:
    std::uint16_t NextSerial();
    bool Send(_stREQITEM& item);

    NetworkIO* _network_io;
    std::list<ReqItemPtr>* _rp_prepare_req_items;
    qvmutex* _rp_prepare_req_item_mutex;
    std::list<ReqItemPtr>* _rp_req_items;
    std::map<_stREQKEY, ReqItemPtr>* _rp_req_item_map;
    qvmutex* _rp_req_item_mutex;
    qvmutex* _rp_req_item_map_mutex;
    qvmutex _send_count;
    qvmutex _serial_no;
    std::atomic<std::uint64_t> _passes{0};
};
