#include "system/heap_warmer.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The [heap] mapping's range and its resident kilobytes.
struct HeapMapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    long residentKb = -1;
};

HeapMapping heapMapping() {
    HeapMapping heap;
    std::ifstream smaps("/proc/self/smaps");
    bool inHeap = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find("[heap]") != std::string::npos) {
            inHeap = true;
            heap.begin = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
            heap.end = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
        } else if (inHeap && line.rfind("Rss:", 0) == 0) {
            heap.residentKb = std::stol(line.substr(4));
            break;
        }
    }
    return heap;
}

// In a child process of its own: the warmer changes how this process's heap
// grows for good.
TEST(HeapWarmerDeathTest, TheHeapGrowsAheadTouchedAndScreenSizedBlocksComeFromIt) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr std::size_t kBytes = std::size_t{8} << 20;
            plat::sys::warmHeapAhead(kBytes);
            // Blocks filled and read back while the warmer's thread runs
            // over the same pages: reading them ahead changes nothing.
            std::vector<unsigned char*> blocks;
            for (int i = 0; i < 16; ++i) {
                auto* block = static_cast<unsigned char*>(std::malloc(256 * 1024));
                std::memset(block, i + 1, 256 * 1024);
                blocks.push_back(block);
            }
            for (int i = 0; i < 16; ++i)
                for (std::size_t at = 0; at < 256 * 1024; at += 4093)
                    if (blocks[static_cast<std::size_t>(i)][at] != i + 1) std::_Exit(1);
            // A picture of a screen's size is a heap block now.
            void* picture = std::malloc(1920 * 1080 * 4);
            const HeapMapping heap = heapMapping();
            const auto at = reinterpret_cast<std::uintptr_t>(picture);
            if (at < heap.begin || at >= heap.end) std::_Exit(2);
            // The reserve becomes resident without this thread touching it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (heapMapping().residentKb < static_cast<long>(kBytes / 1024)) {
                if (std::chrono::steady_clock::now() > deadline) std::_Exit(3);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
