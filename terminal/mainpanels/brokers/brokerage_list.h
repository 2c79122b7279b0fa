#pragma once
// The broker channels: the user's brokers' own trading programs, started
// from the trade button of the main category tab. CBrokerageList is the list
// of channels with its file brokerages.xml in the resource folder.
//
// Every user builds a fresh list, loads the file, reads or changes the list
// and, after a change, saves the whole list back; the file is the only state
// shared between users. Names, versions and program paths are narrow GBK
// text, as the file holds them; file paths are native (UTF-8) paths.
//
// Threads: UI thread only; no locking.

#include <map>
#include <string>

struct BrokerageItem {
    std::string name;     // display name, equal to its key; never empty
    std::string version;  // may be empty
    std::string exepath;  // full path of the trading program; never empty
};

class CBrokerageList {
public:
    // Adds the file's selected name and channels to the list (it is not
    // cleared first). False, changing nothing, when the file cannot be read
    // as XML.
    bool Load(const std::string& path);
    // Writes the whole list to a temporary file beside `path` and renames it
    // over the file. False when the document cannot be built or written; the
    // old file then stays as it was.
    bool Save(const std::string& path) const;

    // False when the name or the program path is empty; replaces an entry
    // of the same name.
    bool Add(const std::string& name, const std::string& version, const std::string& exepath);
    bool Remove(const std::string& name);

    int GetCount() const { return static_cast<int>(channels_.size()); }
    // The name at `index` in name order; empty outside 0 .. count - 1.
    std::string GetNameAt(int index) const;
    // The name when the list has it, else empty (a membership test).
    std::string GetName(const std::string& name) const;
    std::string GetVersion(const std::string& name) const;
    std::string GetExePath(const std::string& name) const;
    std::string GetSel() const { return selected_; }
    // No check against the entries.
    void SetSel(const std::string& name) { selected_ = name; }

private:
    // Ordered by plain byte comparison of the GBK name.
    std::map<std::string, BrokerageItem> channels_;
    std::string selected_;
};
