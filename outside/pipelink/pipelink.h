#pragma once
// Pipelink: named pipes between the processes of one user, over local
// sockets in the per-user runtime folder. Both ends check that the peer
// runs as the same user.
//
// The client side is one connection per process, reached through the
// pipelink_* calls below. Requests and one-way messages go out with
// pipelink_send; the server answers a request with a reply that only
// pipelink_reply reads, and pushes incoming messages that only the callback
// sees. The server side is pipelink::Server (pipelink_server.h).

#include <cstdint>

#define PIPELINK_API __attribute__((visibility("default")))

// The unread incoming bytes handed to the callback. Valid only during the
// callback call; bytes left unread are handed again, in front of the next
// batch, at the next call.
class PIPELINK_API ipcbuffer {
public:
    virtual ~ipcbuffer() = default;
    // Moves up to `count` bytes into `out`; the count moved.
    virtual int read(void* out, int count) = 0;
    // Copies `count` bytes from the front into `out`; consumes them only when
    // `consume` is not 0. Above 0 when that many bytes were there, else 0
    // and nothing is copied.
    virtual int copy(void* out, int count, int consume) = 0;
};

// Called on a thread of Pipelink's own, one call after the other: with a
// batch of incoming messages (flag 0; every pushed message arrives whole), or once without a buffer and with
// flag 1 when the connection to the server broke. It is not called after
// pipelink_disconnect; a call already under way is not waited for (it may be
// waiting for a lock of the disconnecting thread) and finishes on its own.
// It may call every pipelink_* function, including
// pipelink_send and pipelink_reply (pushes that come meanwhile are kept for
// its next call).
using pipelink_callback = int (*)(ipcbuffer* buffer, void* context, int flag);

// True when a server serves `name` right now.
extern "C" PIPELINK_API bool pipelink_find(const wchar_t* name);
// Connects this process to the pipe `name`, ending an earlier connection
// first. Waits up to `timeoutMs` while the server's queue of new
// connections is full, and for the server's word that it serves this client;
// fails at once when no server serves the
// name. 1 when connected; -1 when the server refused this client (at its
// bound of clients or out of file descriptors: pipelink_refusal says why);
// 0 otherwise.
extern "C" PIPELINK_API int pipelink_connect(const wchar_t* name, int timeoutMs, pipelink_callback callback,
                                             void* context);
// Why the last pipelink_connect was refused, as the server put it; copied
// into `out` with a terminating NUL, cut to `size` - 1 bytes. The length of
// the text (0 after a connect that was not refused).
extern "C" PIPELINK_API int pipelink_refusal(char* out, int size);
// Sends `length` bytes as one message. A request and the reading of its
// reply form one exchange: the caller keeps other threads' sends out of it
// (the data client does so with its pipe lock). The length sent, or -1 when not
// connected, the connection failed or the arguments are unusable.
extern "C" PIPELINK_API int pipelink_send(const void* data, int length);
// Reads up to `length` bytes of the reply to the last request, waiting until
// that many have come, the connection ends or `timeoutMs` has passed; the
// count read (0 when none). A caller whose wait ran out does not know where
// the rest of that reply would fall: it ends the connection (the data
// client does) before the next exchange.
// Bytes of an earlier reply left unread are dropped by the next send.
extern "C" PIPELINK_API int pipelink_reply_wait(void* out, int length, int timeoutMs);
// pipelink_reply_wait with a deadline of one minute.
extern "C" PIPELINK_API int pipelink_reply(void* out, int length);
// 1 while this process has a connection that has not ended, else 0.
extern "C" PIPELINK_API int pipelink_connected();
// Ends the connection; harmless when not connected.
extern "C" PIPELINK_API void pipelink_disconnect();
