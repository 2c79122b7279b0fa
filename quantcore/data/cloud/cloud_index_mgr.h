#pragma once
// CloudIndexMgr: the cloud indicators the cloud indicator service publishes
// for every user. update() finds the batches newer than the last update
// date and queues their indicators; a download thread fetches each file,
// stores it enciphered in the save folder and records it in the catalogue
// (display name -> stored file). get_formula loads a catalogue entry into a
// private formula tree on first use; free_mem unloads formulas nobody uses.
// The catalogue survives restarts in "indexs.json", the date in
// "config.ini" (both in the save folder, written at un_unit).
//
// Threads: the exported members run on the caller's (user-interface)
// thread; the download thread only fetches, stores and inserts into the
// catalogue. One mutex guards the catalogue, another the download queue.
// The thread is stopped and joined when the object is destroyed.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CFormula;
class CFormulaTree;

struct st_cloud_index_info {
    std::string id;
    std::string name;  // GBK, ends in "(云)"
    std::string type;
    std::string url;
    std::string fileName;
    int64_t last_use_time = 0;
    int32_t ref_count = 0;
};

class CloudIndexMgr {
public:
    CloudIndexMgr();
    CloudIndexMgr(const CloudIndexMgr&) = delete;
    CloudIndexMgr& operator=(const CloudIndexMgr&) = delete;
    virtual ~CloudIndexMgr();
    static CloudIndexMgr& instance();

    void set_save_path(const std::string& folder);
    void init();
    void update();
    void un_unit();
    CFormula* get_formula(const std::string& name);
    void add_ref(const std::string& name);
    void release_ref(const std::string& name);
    void free_mem();

    // For the terminal's status and tests: a copy of the catalogue, the
    // number of queued downloads, and the last update date held.
    std::map<std::string, st_cloud_index_info> catalogue() const;
    size_t queued() const;
    std::string last_update_date() const;

    // Midnight (local) of a date text "y-m-d" (separators - / . , or blank;
    // the month a number or an English month name); false when it does not
    // parse.
    static bool parse_date(const std::string& text, int64_t& midnight);
    // The last component of a URL as a file name of the save folder; empty
    // when it is empty, hidden (".", ".." among them), names one of the
    // folder's own files ("config.ini", "indexs.json") or holds a control
    // character.
    static std::string file_name_of(const std::string& url);

private:
    void load_index_info();
    void save_index_info();
    void load(const std::string& path, const std::string& name, int index_class, int id);
    void do_download_task();
    void push(st_cloud_index_info info);

    std::unique_ptr<CFormulaTree> m_tree;
    mutable std::mutex m_catalogueLock;
    std::map<std::string, st_cloud_index_info> m_catalogue;

    mutable std::mutex m_queueLock;
    std::condition_variable m_queueWake;
    std::deque<st_cloud_index_info> m_queue;
    bool m_busy = false;  // an entry is being downloaded
    bool m_stop = false;
    std::thread m_thread;

    std::map<int64_t, std::string> m_updates;
    std::string m_lastDate;
    std::string m_savePath;
};
