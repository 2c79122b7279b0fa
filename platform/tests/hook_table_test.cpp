/*
 * Checks member tables in two ways: at compile time, whether a struct's forEachMember names each
 * member exactly once and under a name of its own, and at run time, which root slots are still
 * empty. Each table passes a visitor the name, the member pointer and a Filler. Sound tables stand
 * beside ones with a single fault each, which namesEveryMember must refuse. unsetHooks reads an
 * instance and returns dotted paths in table order.
 */
#include "system/hook_table.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using plat::hooks::Filler;

struct Inner {
    std::function<void()> open;
    std::function<int()> count;
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        visit("open", &Inner::open, Filler::root);
        visit("count", &Inner::count, Filler::inside);
    }
};

// Holds the same type twice under different fillers. The empty open in inner is reported, while
// the one in ownInner is not, because ownInner is marked inside.
struct Outer {
    std::function<void(int)> start;
    Inner inner;
    Inner ownInner;
    std::wstring host = L"http://example.invalid";
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        visit("start", &Outer::start, Filler::root);
        visit("inner", &Outer::inner, Filler::root);
        visit("ownInner", &Outer::ownInner, Filler::inside);
        visit("host", &Outer::host, Filler::setting);
    }
};

// A member added without its line in the table.
struct Forgotten {
    std::function<void()> listed;
    std::function<void()> added;
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        visit("listed", &Forgotten::listed, Filler::root);
    }
};

// One member named twice and another of the same size left out: the
// named bytes still fill the struct.
struct Twice {
    std::function<void()> first;
    std::function<void()> second;
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        visit("first", &Twice::first, Filler::root);
        // A check that only added up sizes would pass this: with members of 32 bytes, 32 + 32
        // equals the struct's 64.
        visit("second", &Twice::first, Filler::root);
    }
};

// Two members under one name.
struct SameName {
    std::function<void()> first;
    std::function<void()> second;
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        // Each member is visited once here, so only the repeated name gives the table away. Two
        // slots would otherwise share one path.
        visit("first", &SameName::first, Filler::root);
        visit("first", &SameName::second, Filler::root);
    }
};

TEST(HookTable, ATableMustNameEveryMember) {
    static_assert(plat::hooks::namesEveryMember<Inner>());
    static_assert(plat::hooks::namesEveryMember<Outer>());
    static_assert(!plat::hooks::namesEveryMember<Forgotten>());
    static_assert(!plat::hooks::namesEveryMember<Twice>());
    static_assert(!plat::hooks::namesEveryMember<SameName>());
}

TEST(HookTable, ListsTheEmptyRootHooksByTheirPath) {
    Outer hooks;
    // The prefix is used as given, and a nested name is joined with a dot: "o.", "inner" and
    // "open" make "o.inner.open".
    EXPECT_EQ(plat::hooks::unsetHooks(hooks, "o."), (std::vector<std::string>{"o.start", "o.inner.open"}));
    hooks.start = [](int) {};
    hooks.inner.open = [] {};
    // Both count slots and ownInner.open are still empty here, yet the list is empty, since only
    // root slots are reported.
    EXPECT_EQ(plat::hooks::unsetHooks(hooks, "o."), std::vector<std::string>{});
}

// Slots kept as plain pointers: a function and an interface.
struct Listener {
    virtual ~Listener() = default;
};
struct Pointers {
    void (*notify)(int) = nullptr;
    Listener* listener = nullptr;
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        visit("notify", &Pointers::notify, Filler::root);
        visit("listener", &Pointers::listener, Filler::root);
    }
};

TEST(HookTable, ANullPointerSlotIsListedAsEmpty) {
    static_assert(plat::hooks::namesEveryMember<Pointers>());
    Pointers slots;
    EXPECT_EQ(plat::hooks::unsetHooks(slots, "p."), (std::vector<std::string>{"p.notify", "p.listener"}));
    Listener listener;
    slots.notify = [](int) {};
    slots.listener = &listener;
    EXPECT_EQ(plat::hooks::unsetHooks(slots, "p."), std::vector<std::string>{});
}

}  // namespace
