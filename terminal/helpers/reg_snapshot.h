#pragma once
// Snapshots of a key tree of the settings store, and their comparison: the
// broker channel wizard snapshots the tree before and after a trading
// client's installer runs, and the added key and values tell where the client
// went.
//
// The settings store is an INI file whose sections are key paths joined with
// backslashes ("Software\Vendor\Client"); a section's entries are the key's
// values. A value reads as a 32-bit number (type 4) when written
// "dword:" and eight hexadecimal digits, as binary data (type 3) when written
// "hex:" and comma-separated hexadecimal bytes, and as a string (type 1, GBK
// bytes with their terminating zero) otherwise. Names are GBK texts.
//
// Threads: the caller's; snapshots are not shared.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// An open key of the settings store.
struct SettingsKey {
    std::filesystem::path store;
    std::string path;  // GBK, backslash-separated; "" is the top of the store
};

struct RegKeyNode;

struct RegValueNode {
    std::uint32_t type = 0;
    std::string name;
    std::vector<std::uint8_t> data;
    RegKeyNode* parent = nullptr;
    int mark = 0;  // 0 not matched, 1 unchanged, 4 changed
};

struct RegKeyNode {
    std::string name;
    std::vector<RegValueNode> values;
    std::vector<std::unique_ptr<RegKeyNode>> subKeys;
    RegKeyNode* parent = nullptr;
    bool matched = false;
};

struct RegResultEntry {
    std::string keyPath;
    std::string valueName;  // empty for key entries
    std::string valueText;  // empty for key entries
};

struct RegCompareResult {
    std::vector<RegResultEntry> keysAdded;
    std::vector<RegResultEntry> valuesAdded;
    std::vector<RegResultEntry> keysDeleted;
    std::vector<RegResultEntry> valuesDeleted;
    // Two entries per change, the old value and then the new one.
    std::vector<RegResultEntry> valuesChanged;
    int changedCount = 0;
};

namespace RegSnapshot {

// Fills `root` with the key's values and, recursively, its sub-keys.
void Take(const SettingsKey& key, RegKeyNode& root);
// Compares the sub-keys of two roots; values held by the roots themselves are
// not compared.
void Compare(RegKeyNode& oldRoot, RegKeyNode& newRoot, RegCompareResult& result);

// The names from the root down to the node, joined by backslashes.
std::string KeyPath(const RegKeyNode& node);
// A value's data as text, always starting with a colon.
std::string ValueText(std::uint32_t type, const std::vector<std::uint8_t>& data);

}  // namespace RegSnapshot
