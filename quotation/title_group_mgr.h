#pragma once
// Column sets: numbered groups of columns read from TitleDef.xml (symbolic
// column names to title ids) and TitleGrp.xml (the groups, each an ordered
// list of columns, optionally based on another group and restyling a
// column's name, display length and colours) in the system data folder.
// The column records come from the data API (FetchTitle); a group holds the
// data API's own record or a private copy that the group file changed.
//
// Threads: UI thread only; the manager is made on first use without a lock.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/title_records.h"

class CTitleGroup {
public:
    explicit CTitleGroup(int id = -1) : m_nID(id) {}
    virtual ~CTitleGroup() = default;

    int GetID() const { return m_nID; }
    const std::vector<std::shared_ptr<stTitle>>& GetTitles() const { return m_vecTitles; }
    std::vector<std::shared_ptr<stTitle>>& GetTitles() { return m_vecTitles; }
    std::size_t GetCount() const { return m_vecTitles.size(); }
    // Replaces the record of the same column id in place, else appends.
    void AddTitle(const std::shared_ptr<stTitle>& title);

private:
    int m_nID;
    std::vector<std::shared_ptr<stTitle>> m_vecTitles;
};

class CTitleGroupMgr {
public:
    using TitleFetcher = std::function<std::shared_ptr<stTitle>(int id)>;

    // Loads both files of `folder` now, asking `fetch` for each column's
    // record. A missing or malformed file is logged and gives no groups.
    CTitleGroupMgr(const std::string& folder, TitleFetcher fetch);
    virtual ~CTitleGroupMgr() = default;

    // The one manager of the process, made and loaded on first use from the
    // system data folder and the data API.
    static CTitleGroupMgr* Instance();
    // Drops the manager (the library's unload); the next Instance loads again.
    static void ReleaseInstance();

    // The group of that id; an empty group is inserted when there is none.
    CTitleGroup* GetGroup(int id);
    // Position of the first record with that column id in the list; -1.
    static int FindTitleIndex(int titleId, const std::vector<std::shared_ptr<stTitle>>& titles);

    const std::map<int, std::string>& NamesById() const { return m_mapNames; }
    const std::map<std::string, int>& IdsByName() const { return m_mapIds; }
    const std::string& GroupFilePath() const { return m_strGrpPath; }
    const std::string& DefFilePath() const { return m_strDefPath; }

private:
    void LoadDefinitions();
    void LoadGroups();

    std::string m_strGrpPath;
    std::string m_strDefPath;
    TitleFetcher m_fetch;
    std::map<int, CTitleGroup> m_mapGroups;
    std::map<int, std::string> m_mapNames;
    std::map<std::string, int> m_mapIds;
};
