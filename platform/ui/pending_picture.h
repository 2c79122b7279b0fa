#pragma once
// Private to platform/ui. Pictures decoded on worker threads while the
// program goes on, for Image::load and Image::loadFromMemory: a window's
// skin pictures decode side by side instead of one after another on the UI
// thread, and a picture that is never shown (a button's pressed face) costs
// its decode on a worker only.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QImage>

namespace plat::detail {

// A picture decoded on a worker thread: its size is known from its header,
// its pixels once the decode ends. A thread that wants the pixels before a
// worker has begun decodes them itself. Threads: any.
class PendingPicture {
public:
    PendingPicture(QSize size, std::function<QImage()> decode) : size_(size), decode_(std::move(decode)) {}
    QSize size() const { return size_; }
    // Decodes, unless another thread has begun to.
    void run();
    // The pixels: decoded here when no thread has begun, else waited for.
    QImage wait();

private:
    const QSize size_;
    std::function<QImage()> decode_;  // the thread that claims it alone uses it
    std::atomic<bool> claimed_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    QImage image_;
};

// `decode` run on a worker thread, for a picture of `size`; a small one is
// decoded at once, on the calling thread.
std::shared_ptr<PendingPicture> decodeOnWorker(QSize size, std::function<QImage()> decode);

}  // namespace plat::detail
