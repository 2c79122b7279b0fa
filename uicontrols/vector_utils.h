#pragma once
// Small helpers over lists of pointers that the dialogs keep.

#include <algorithm>
#include <vector>

namespace ui {

// Removes every occurrence of the pointer.
template <class T>
void RemoveFromVector(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

template <class T>
bool VectorContains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace ui
