#include "pending_picture.h"

#include <cstdlib>
#include <mutex>

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

namespace plat::detail {
namespace {

QThreadPool& decoders();

// Pictures of at most this many pixels decode on the thread that loads them.
constexpr qint64 kDecodedHerePixels = 96 * 96;

// No decode may run while Qt's picture readers go (with the application,
// or with Qt's own statics at the process's exit): the queued decodes are
// dropped (a picture still wanted decodes on the thread that asks for it)
// and the running ones waited for.
void finishDecodes() {
    decoders().clear();
    decoders().waitForDone();
}

// The decoders' own pool: a thread waiting for a picture is never one of
// them, so a wait never holds up the decode it waits for. Made after the
// process's first decode (see decodeOnWorker), so that the exit handler
// registered here runs before Qt's picture statics go: exit handlers run in
// the reverse order of their registration.
QThreadPool& decoders() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // used until the process ends
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        qAddPostRoutine(finishDecodes);
        std::atexit(finishDecodes);
        return p;
    }();
    return *pool;
}

}  // namespace

void PendingPicture::run() {
    if (claimed_.exchange(true)) return;
    QImage image = decode_();
    decode_ = nullptr;
    {
        std::lock_guard lock(mutex_);
        image_ = std::move(image);
        done_ = true;
    }
    ended_.notify_all();
}

QImage PendingPicture::wait() {
    run();
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return done_; });
    return image_;
}

std::shared_ptr<PendingPicture> decodeOnWorker(QSize size, std::function<QImage()> decode) {
    auto pending = std::make_shared<PendingPicture>(size, std::move(decode));
    // A small picture (an icon, a button's face) decodes here in less time
    // than handing it over takes, and a worker that is not there yet would
    // first have to be made: a thread's start waits for the loader's lock,
    // which a library being mapped on another thread holds for a long while.
    if (static_cast<qint64>(size.width()) * size.height() <= kDecodedHerePixels) {
        pending->run();
        return pending;
    }
    // The process's first picture decodes here, on the asking thread: the
    // statics Qt makes for reading pictures (the readers' plug-in loader,
    // the format handlers, the colour spaces) are then made, and register
    // their own exit handlers, before the pool registers finishDecodes.
    static std::once_flag first;
    bool decodedHere = false;
    std::call_once(first, [&] {
        pending->run();
        decodedHere = true;
        decoders();
    });
    if (!decodedHere) decoders().start([pending] { pending->run(); });
    return pending;
}

}  // namespace plat::detail
