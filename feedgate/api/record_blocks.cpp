#include "feedgate/api/record_blocks.h"

namespace feedgate {
namespace record_blocks_detail {
namespace {

struct FreeBlock {
  FreeBlock* next;
};

enum class ListState : unsigned char { kUnused, kKeeping, kGone };

// Trivially destructible, so it can still be read after the thread's
// release has run.
struct ThreadList {
  FreeBlock* head;
  std::size_t count;
  ListState state;
};

constinit thread_local ThreadList t_list{nullptr, 0, ListState::kUnused};

// Frees the thread's list when the thread ends.
struct ThreadListRelease {
  ThreadListRelease() = default;
  ThreadListRelease(const ThreadListRelease&) = delete;
  ThreadListRelease& operator=(const ThreadListRelease&) = delete;
  ~ThreadListRelease() {
    ThreadList& list = t_list;
    list.state = ListState::kGone;
    while (FreeBlock* block = list.head) {
      list.head = block->next;
      ::operator delete(static_cast<void*>(block));
    }
    list.count = 0;
  }
};

// Registers the release on the thread's first kept block.
[[gnu::noinline]] void startKeeping() {
  static thread_local ThreadListRelease release;
  static_cast<void>(&release);
  t_list.state = ListState::kKeeping;
}

}  // namespace

void* takeBlock() {
  ThreadList& list = t_list;
  if (FreeBlock* block = list.head) {
    list.head = block->next;
    --list.count;
    return block;
  }
  return ::operator new(kRecordBlockBytes);
}

void giveBlock(void* p) noexcept {
  ThreadList& list = t_list;
  if (list.state != ListState::kKeeping) [[unlikely]] {
    if (list.state == ListState::kGone) {
      ::operator delete(p);
      return;
    }
    startKeeping();
  }
  if (list.count >= kRecordBlocksKept) {
    ::operator delete(p);
    return;
  }
  FreeBlock* block = static_cast<FreeBlock*>(p);
  block->next = list.head;
  list.head = block;
  ++list.count;
}

}  // namespace record_blocks_detail

std::size_t keptRecordBlocks() { return record_blocks_detail::t_list.count; }

}  // namespace feedgate
