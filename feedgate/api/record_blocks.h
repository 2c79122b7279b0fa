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
// - The list lives in this library alone, one per thread in the process,
//   whichever library builds or frees the record.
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

// The calling thread's list, kept once in the process by this library: every
// library that builds or frees records shares it, so one thread keeps at
// most kRecordBlocksKept blocks.
void* takeBlock();
void giveBlock(void* p) noexcept;

}  // namespace record_blocks_detail

// Blocks the calling thread keeps for reuse now.
std::size_t keptRecordBlocks();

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
