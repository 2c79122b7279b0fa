/*
 * Forwards the exported C functions and the C++ interface to the single Link, and implements the
 * handle that ends a receiver's registration.
 */
#include "link.h"
#include "wirelink.h"

extern "C" {

void wirelink_start() { wirelink::Link::instance().start(); }
void wirelink_stop() { wirelink::Link::instance().stop(); }

// The route is ignored; the result is the length, or 0 when the frame was not sent.
std::int32_t wirelink_send(const std::uint32_t* /*route*/, const std::uint8_t* frame, std::int32_t length) {
    return wirelink::Link::instance().send(frame, length);
}

}  // extern "C"

namespace wirelink {

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        release();
        id_ = other.id_;
        // Ownership moves with the id; 0 means no registration, so releasing twice does nothing.
        other.id_ = 0;
    }
    return *this;
}

void Connection::release() {
    if (id_ != 0) Link::instance().removeReceiver(id_);
    id_ = 0;
}

void configure(const Settings& settings) { Link::instance().configure(settings); }
Connection registerReceiver(Receiver receiver) { return Connection(Link::instance().addReceiver(std::move(receiver))); }
Status status() { return Link::instance().status(); }

}  // namespace wirelink

wirelink::Connection wirelink_register_receiver(wirelink::Receiver receiver) {
    return wirelink::registerReceiver(std::move(receiver));
}
