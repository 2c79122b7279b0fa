// The store's deferred loading: a reader that comes before the program runs
// the load itself finds what the load fills; the load runs once, whoever
// asks first, and a reader on another thread waits for it.

#include "quantcore/store/store_loading.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"

namespace {

class StoreLoading : public ::testing::Test {
protected:
    void TearDown() override {
        quantcore::setStoreLoader(nullptr);
        CFormulaTree::instance()->clear();
    }
};

// A loader as a program's: it reaches the tree through its accessor, which
// asks for the load again on the same thread.
void loadOneFormula(std::atomic<int>& runs) {
    ++runs;
    CFormula* f = new_formula_of_kind(0);
    f->m_strName = L"延迟均线";
    CFormulaTree::instance()->AddFormula(f);
}

TEST_F(StoreLoading, AFormulaLookedUpBeforeTheDeferredLoadFindsIt) {
    std::atomic<int> runs = 0;
    quantcore::setStoreLoader([&] { loadOneFormula(runs); });
    EXPECT_FALSE(quantcore::storeLoaded());
    EXPECT_EQ(runs, 0) << "setting the loader loads nothing";

    EXPECT_NE(CFormulaTree::instance()->GetFoumulaByName(L"延迟均线"), nullptr);
    EXPECT_TRUE(quantcore::storeLoaded());
    // The program's own turn to load comes later: nothing runs again.
    quantcore::ensureStoreLoaded();
    EXPECT_NE(CFormulaTree::instance()->GetFoumulaByName(L"延迟均线"), nullptr);
    EXPECT_EQ(runs, 1);
}

TEST_F(StoreLoading, WithoutALoaderTheStoreCountsAsLoaded) {
    EXPECT_TRUE(quantcore::storeLoaded());
    bool ran = false;
    quantcore::afterStoreLoaded([&] { ran = true; });
    EXPECT_TRUE(ran) << "a slot runs at once when there is nothing to wait for";
    EXPECT_EQ(CFormulaTree::instance()->GetFoumulaByName(L"延迟均线"), nullptr);
}

TEST_F(StoreLoading, ASlotWaitingForTheLoadRunsRightAfterIt) {
    std::atomic<int> runs = 0;
    quantcore::setStoreLoader([&] { loadOneFormula(runs); });
    bool found = false;
    quantcore::afterStoreLoaded([&] { found = CFormulaTree::instance()->GetFoumulaByName(L"延迟均线") != nullptr; });
    EXPECT_FALSE(found);
    quantcore::ensureStoreLoaded();
    EXPECT_TRUE(found);
}

TEST_F(StoreLoading, AReaderOnAnotherThreadWaitsUntilTheLoadHasReturned) {
    std::atomic<bool> readerAsking = false;
    std::atomic<bool> loaderReturned = false;
    std::atomic<int> runs = 0;
    quantcore::setStoreLoader([&] {
        ++runs;
        // Hold the load until the reader has come, so that it meets a load
        // under way.
        while (!readerAsking) std::this_thread::yield();
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        CFormula* f = new_formula_of_kind(0);
        f->m_strName = L"延迟均线";
        CFormulaTree::instance()->AddFormula(f);
        loaderReturned = true;
    });
    std::thread loader([] { quantcore::ensureStoreLoaded(); });
    // The reader starts once the loader is running, so it never runs it.
    while (!quantcore::storeLoaded() && runs == 0) std::this_thread::yield();
    bool foundByReader = false;
    bool loaderHadReturned = false;
    std::thread reader([&] {
        readerAsking = true;
        CFormulaTree* tree = CFormulaTree::instance();
        loaderHadReturned = loaderReturned;
        foundByReader = tree->GetFoumulaByName(L"延迟均线") != nullptr;
    });
    reader.join();
    loader.join();
    EXPECT_TRUE(loaderHadReturned);
    EXPECT_TRUE(foundByReader);
    EXPECT_EQ(runs, 1);
}

TEST_F(StoreLoading, ALoaderThatThrowsIsNotRunAgain) {
    int runs = 0;
    quantcore::setStoreLoader([&] {
        ++runs;
        throw std::runtime_error("formula file unreadable");
    });
    EXPECT_THROW(quantcore::ensureStoreLoaded(), std::runtime_error);
    EXPECT_TRUE(quantcore::storeLoaded()) << "readers do not wait for a load that ended";
    EXPECT_NO_THROW(quantcore::ensureStoreLoaded());
    EXPECT_EQ(runs, 1);
}

}  // namespace
