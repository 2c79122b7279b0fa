#pragma once
// Tables of a library's hooks: a struct of `std::function` slots names
// each of its members once, next to its declaration, in a static
// `forEachMember(visit)` that calls `visit(name, &Struct::member, filler)`
// for every member, the plain settings among them too. The program's list
// of hooks left empty is derived from these tables, and
// `namesEveryMember<Struct>()` (checked by a static_assert after the
// struct) fails to compile when a member is added without its line, so no
// hook can be forgotten by the check.
//
//     struct Hooks {
//         std::function<void()> open;
//         std::wstring host = L"...";
//         template <class Visit> static constexpr void forEachMember(Visit&& visit) {
//             visit("open", &Hooks::open, plat::hooks::Filler::root);
//             visit("host", &Hooks::host, plat::hooks::Filler::setting);
//         }
//     };
//     static_assert(plat::hooks::namesEveryMember<Hooks>());
//
// Threads: any (the tables only read).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plat::hooks {

// Who fills a member. `root`: the program's composition root (or a library
// through the registration function the root calls when it loads it); an
// empty one is listed. `inside`: the object that holds the hooks fills it
// as it is made, from its other hooks or itself, or it has a default of
// its own; never listed. `setting`: a plain value with its default.
enum class Filler { root, inside, setting };

template <class T>
struct IsFunction : std::false_type {};
template <class R, class... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {};

template <class T>
concept Table = requires { T::forEachMember([](const char*, auto, Filler) {}); };

// The bytes of the members the table names. Every member of a hook struct
// is a whole number of words (functions, strings, nested tables), so the
// struct has no padding and a table naming each member once sums to its
// size exactly.
template <Table T>
constexpr std::size_t namedBytes() {
    std::size_t bytes = 0;
    T::forEachMember([&bytes]<class M>(const char*, M T::*, Filler) { bytes += sizeof(M); });
    return bytes;
}

// Whether no two lines of the table name the same member or give the same
// name.
template <Table T>
constexpr bool namesEachMemberOnce() {
    bool once = true;
    int outer = 0;
    T::forEachMember([&]<class A>(const char* nameA, A T::*a, Filler) {
        int inner = 0;
        T::forEachMember([&]<class B>(const char* nameB, B T::*b, Filler) {
            if (inner++ <= outer) return;
            if (std::string_view(nameA) == std::string_view(nameB)) once = false;
            if constexpr (std::is_same_v<A, B>) {
                if (a == b) once = false;
            }
        });
        ++outer;
    });
    return once;
}

// Every member named, each by one line of its own: no line repeats a
// member or a name, and the named members fill the struct (a member left
// out leaves bytes unnamed).
template <Table T>
constexpr bool namesEveryMember() {
    return namesEachMemberOnce<T>() && namedBytes<T>() == sizeof(T);
}

// Appends `prefix` + the name of every root-filled function of `hooks` that
// is empty (a `std::function`, or a plain pointer to a function or to an
// interface that is null), by the table; a root-filled nested table is
// walked with its name and a dot added to the prefix.
template <Table T>
void appendUnset(const T& hooks, const std::string& prefix, std::vector<std::string>& unset) {
    T::forEachMember([&]<class M>(const char* name, M T::*member, Filler filler) {
        if (filler != Filler::root) return;
        if constexpr (IsFunction<M>::value || std::is_pointer_v<M>) {
            if (!(hooks.*member)) unset.push_back(prefix + name);
        } else if constexpr (Table<M>) {
            appendUnset(hooks.*member, prefix + name + ".", unset);
        }
    });
}

template <Table T>
std::vector<std::string> unsetHooks(const T& hooks, const std::string& prefix) {
    std::vector<std::string> unset;
    appendUnset(hooks, prefix, unset);
    return unset;
}

}  // namespace plat::hooks
