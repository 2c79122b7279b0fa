#pragma once
// Allocator of the fetch records' item deques. A fetch record is built for
// every data-API answer and let go soon after; a deque of 2,500 bars is some
// 250 blocks of about 500 bytes, more than the C library's per-thread cache
// keeps of one size, so each block would go through its bins twice. Here a
// thread keeps the blocks it frees on a list of its own, up to a bound, and
// the next record built on that thread takes them again.
//
// - Only the deque's element blocks use the list (512 bytes' worth of
//   elements each, every block rounded up to kRecordBlockBytes); the deque's
//   map (an array of pointers) and any other size go straight to operator
//   new and delete.
// - A block may be freed on another thread than the one that took it: it
//   joins the freeing thread's list, which only that thread touches.
// - A thread's list is given back to operator delete when the thread ends;
//   blocks freed after that (records destroyed late in the thread's or the
//   program's exit) go straight to operator delete.

#include <cstddef>
#include <new>
#include <type_traits>

namespace feedgate {

// The room of one deque element block: the standard library's deque keeps
// 512 bytes' worth of elements a block (one element when it is larger).
inline constexpr std::size_t kRecordBlockBytes = 512;
// Blocks a thread keeps at most (2 MiB): enough for several records of a
// few thousand bars in turn, while memory stays flat.
inline constexpr std::size_t kRecordBlocksKept = 4096;

namespace record_blocks_detail {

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

inline constinit thread_local ThreadList t_list{nullptr, 0, ListState::kUnused};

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
[[gnu::noinline]] inline void startKeeping() {
  static thread_local ThreadListRelease release;
  static_cast<void>(&release);
  t_list.state = ListState::kKeeping;
}

inline void* takeBlock() {
  ThreadList& list = t_list;
  if (FreeBlock* block = list.head) {
    list.head = block->next;
    --list.count;
    return block;
  }
  return ::operator new(kRecordBlockBytes);
}

inline void giveBlock(void* p) {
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

// Blocks the calling thread keeps for reuse now.
inline std::size_t keptRecordBlocks() { return record_blocks_detail::t_list.count; }

// Stateless: every instance frees what any other took, so moving and
// swapping records only exchange pointers. It has no construct(), so
// elements are built as with the standard allocator.
template <typename T>
class RecordBlockAllocator {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  // An element block of a deque of T. The map of a deque is allocated as
  // pointers, which never take a block, whatever their number.
  static constexpr bool isBlock(std::size_t n) {
    return !std::is_pointer_v<T> && sizeof(T) <= kRecordBlockBytes && n == kRecordBlockBytes / sizeof(T);
  }

  using value_type = T;
  using is_always_equal = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;

  RecordBlockAllocator() noexcept = default;
  template <typename U>
  RecordBlockAllocator(const RecordBlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (isBlock(n)) return static_cast<T*>(record_blocks_detail::takeBlock());
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }

  void deallocate(T* p, std::size_t n) noexcept {
    if (isBlock(n))
      record_blocks_detail::giveBlock(p);
    else
      ::operator delete(static_cast<void*>(p));
  }
};

template <typename T, typename U>
bool operator==(const RecordBlockAllocator<T>&, const RecordBlockAllocator<U>&) noexcept {
  return true;
}

}  // namespace feedgate
