#pragma once
// SpecificallyEdition: the editions the terminal is shipped in, read once
// from product.xml in the system data folder. Each edition names its
// product number, the main tab's script (tab), its logo and its page; the
// tray lists the titles in map order and makes one current by its menu
// command. Texts stay as the file has them (GBK).
//
// One table per process; UI thread only.

#include <map>
#include <string>

struct EditionSection {
    std::string title;
    std::string logo;
    std::string tab;
    std::string page;
    int productId = 0;
    int commandId = 0;
};

class SpecificallyEdition {
public:
    static SpecificallyEdition& GetInstance();

    // Reads `fileName` in the system data folder; the number of sections
    // afterwards, 0 when the file cannot be read.
    int Load(const std::string& fileName);
    // The product number of the edition titled `key`; 1 when the key or the
    // table is empty or no edition has that title.
    int GetProductId(const std::string& key) const;
    int GetCount() const { return static_cast<int>(sections_.size()); }
    // Title at an index in map order; empty out of range.
    std::string GetTitle(int index) const;
    const std::string& GetCurrent() const { return current_; }
    std::string GetLogo() const;
    std::string GetTab() const;
    void SetCommandId(int index, int commandId);
    // Makes the first edition carrying the command current; false when none.
    bool SelectByCommandId(int commandId);

    // Empties the table (tests and a second frame in one process).
    void Reset();

private:
    const EditionSection* Current() const;
    int LoadPath(const std::string& path);

    std::map<std::string, EditionSection> sections_;
    std::string current_;
};
