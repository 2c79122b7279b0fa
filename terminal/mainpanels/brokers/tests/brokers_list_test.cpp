// The broker channel list and its file, and the start of a channel's
// trading program.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/mainpanels/brokers/broker_channels.h"
#include "terminal/mainpanels/brokers/brokerage_list.h"
#include "terminal/mainpanels/maintab/main_tab_services.h"
#include "testkit/support/file_size_limit.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/dialogs.h"

namespace {

namespace fs = std::filesystem;

// Names go into the list and its file as GBK bytes, so wide literals pass through here before they
// are added, searched for or compared.
std::string brokersGbk(const wchar_t* text) { return plat::text::toGbk(text); }

// Binary mode keeps each byte, which the exact comparisons of whole files rely on. A file that
// cannot be opened gives an empty string, not an error.
std::string brokersReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test an empty folder and the path of a list file in it. The file itself does not
// exist until a test calls write or saves a list there.
class BrokersListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder;
        // clearing it first drops what an earlier run with the same id may have left.
        folder_ = testkit::testFolders().temp / ("brokers-list-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        file_ = (folder_ / "brokerages.xml").string();
    }
    void TearDown() override { fs::remove_all(folder_); }
    // The stream is a temporary, so it is closed at the end of the statement and the text is on
    // file before a Load follows. Earlier content is replaced.
    void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }

    fs::path folder_;
    std::string file_;
};

TEST_F(BrokersListTest, SavedFileReadsBackEqualInNameOrder) {
    CBrokerageList list;
    // Added out of order; GBK byte order puts the Latin name first.
    ASSERT_TRUE(list.Add(brokersGbk(L"长河证券"), "7.1", "/opt/changhe/trade"));
    ASSERT_TRUE(list.Add(brokersGbk(L"安泽证券"), "", "/opt/anze/trade"));
    ASSERT_TRUE(list.Add("Alpha", "1", "/opt/alpha/trade"));
    list.SetSel(brokersGbk(L"长河证券"));
    ASSERT_TRUE(list.Save(file_));

    const std::string text = brokersReadAll(file_);
    // rfind with position 0 can match only at the start, so this is a "starts with" check.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"gb2312\" ?>", 0), 0u) << text;
    EXPECT_NE(text.find("<version></version>"), std::string::npos) << "an empty version keeps its element";
    // The selected name also stands in the sel element, so its entry is searched with the name tag
    // in front. Order follows the first GBK byte: 0x41 for Alpha, 0xB0 for the second name, 0xB3
    // for the third.
    const auto alpha = text.find("Alpha"), anze = text.find(brokersGbk(L"安泽证券")),
               changhe = text.find("<name>" + brokersGbk(L"长河证券"));
    // Checking this one is enough: npos is the largest value, so if either of the other names were
    // absent, one of the two comparisons below would fail.
    ASSERT_NE(changhe, std::string::npos);
    EXPECT_LT(alpha, anze);
    EXPECT_LT(anze, changhe);
    // Looks for leftovers whose names begin with a dot and the list file's name, here
    // ".brokerages.xml".
    for (const auto& entry : fs::directory_iterator(fs::path(file_).parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind("." + fs::path(file_).filename().string(), 0), 0u) << "a temporary file was left";

    CBrokerageList back;
    ASSERT_TRUE(back.Load(file_));
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetSel(), list.GetSel());
    for (int i = 0; i < 3; ++i) {
        const std::string name = list.GetNameAt(i);
        EXPECT_EQ(back.GetNameAt(i), name);
        EXPECT_EQ(back.GetVersion(name), list.GetVersion(name));
        EXPECT_EQ(back.GetExePath(name), list.GetExePath(name));
    }
    EXPECT_EQ(back.GetVersion(brokersGbk(L"安泽证券")), "");
}

TEST_F(BrokersListTest, LoadTakesWhatTheFileHolds) {
    // One file content and what Load must make of it; sel and names are checked for the failing
    // row too, where the list must stay empty.
    struct Row {
        const char* what;
        std::string xml;
        bool loads;
        std::string sel;
        std::vector<std::string> names;  // in list order
    };
    const std::vector<Row> rows = {
        {"same name twice: the second holds",
         "<brokerage><sel>A</sel><item><name>A</name><version>1</version><exepath>/a1</exepath></item>"
         "<item><name>A</name><version>2</version><exepath>/a2</exepath></item></brokerage>",
         true, "A", {"A"}},
        {"entries without name or program are skipped",
         "<brokerage><item><name>A</name></item><item><exepath>/b</exepath></item>"
         "<item><name>C</name><exepath>/c</exepath></item></brokerage>",
         true, "", {"C"}},
        {"every element after the first item counts",
         "<brokerage><sel></sel><other><name>X</name><exepath>/x</exepath></other>"
         "<item><name>B</name><exepath>/b</exepath></item><entry><name>A</name><exepath>/a</exepath></entry>"
         "</brokerage>",
         true, "", {"A", "B"}},
        {"a root without entries", "<brokerage/>", true, "", {}},
        {"not XML", "<brokerage><item>", false, "", {}},
    };
    // Each row overwrites the same file but loads into a fresh list, so no entry carries over from
    // the row before.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write(r.xml);
        CBrokerageList list;
        EXPECT_EQ(list.Load(file_), r.loads);
        EXPECT_EQ(list.GetSel(), r.sel);
        // Stops the test on a wrong count, so the loop below never compares names at positions the
        // list does not have.
        ASSERT_EQ(list.GetCount(), static_cast<int>(r.names.size()));
        for (std::size_t i = 0; i < r.names.size(); ++i) EXPECT_EQ(list.GetNameAt(static_cast<int>(i)), r.names[i]);
    }
    // The table compares names only; this shows that the second entry's version and program
    // replace the first's.
    CBrokerageList twice;
    write("<brokerage><item><name>A</name><version>1</version><exepath>/a1</exepath></item>"
          "<item><name>A</name><version>2</version><exepath>/a2</exepath></item></brokerage>");
    ASSERT_TRUE(twice.Load(file_));
    EXPECT_EQ(twice.GetVersion("A"), "2");
    EXPECT_EQ(twice.GetExePath("A"), "/a2");

    CBrokerageList missing;
    EXPECT_FALSE(missing.Load((folder_ / "none.xml").string()));
    EXPECT_EQ(missing.GetCount(), 0);
}

TEST_F(BrokersListTest, EditingKeepsOneEntryPerName) {
    CBrokerageList list;
    // A name and a program are both required, while an empty version is accepted.
    EXPECT_FALSE(list.Add("", "1", "/a"));
    EXPECT_FALSE(list.Add("A", "1", ""));
    ASSERT_TRUE(list.Add("B", "1", "/b"));
    ASSERT_TRUE(list.Add("A", "1", "/a"));
    // Adding a held name again succeeds and replaces its version and program, so the count stays
    // at 2.
    ASSERT_TRUE(list.Add("A", "2", "/a2"));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetVersion("A"), "2");
    EXPECT_EQ(list.GetExePath("A"), "/a2");
    // B was added first, yet A is at index 0: positions follow name order, not the order of
    // adding.
    EXPECT_EQ(list.GetNameAt(0), "A");
    EXPECT_EQ(list.GetNameAt(2), "") << "the count as index";
    EXPECT_EQ(list.GetNameAt(-1), "");
    EXPECT_EQ(list.GetName("B"), "B");
    EXPECT_EQ(list.GetName("C"), "");
    EXPECT_EQ(list.GetExePath("C"), "");
    // Removing a name that is not in the list also answers true, so the result does not tell
    // whether an entry was there.
    EXPECT_TRUE(list.Remove("C"));
    EXPECT_TRUE(list.Remove("B"));
    EXPECT_EQ(list.GetCount(), 1);
    // The selection is kept as given and is not checked against the entries.
    list.SetSel("nobody");
    EXPECT_EQ(list.GetSel(), "nobody");
}

TEST_F(BrokersListTest, AFileThatCannotBeWrittenAnswersFalseAndStaysAsItWas) {
    write("<brokerage><sel>old</sel></brokerage>");
    CBrokerageList list;
    ASSERT_TRUE(list.Add("A", "", "/a"));
    // The disk is full: the new content cannot be written whole.
    {
        // The limit of 8 bytes is far below what a list needs. It holds for this block only, since
        // the saves further down must succeed.
        testkit::FileSizeLimit full(8);
        EXPECT_FALSE(list.Save(file_));
    }
    EXPECT_EQ(brokersReadAll(file_), "<brokerage><sel>old</sel></brokerage>");

    // Save does not create a missing parent folder; it answers false.
    EXPECT_FALSE(list.Save((folder_ / "missing" / "brokerages.xml").string()));

    // An empty list writes the root with an empty selected name.
    CBrokerageList empty;
    ASSERT_TRUE(empty.Save(file_));
    CBrokerageList back;
    ASSERT_TRUE(back.Load(file_));
    EXPECT_EQ(back.GetCount(), 0);
    EXPECT_NE(brokersReadAll(file_).find("<sel></sel>"), std::string::npos);
}

// Every start stores the selection the trade menu shows: a file that holds
// it already stays the same file (a save renames a new one over it, and
// flushes it to disk, on the way to the first board); another selection,
// or no file yet, is written.
TEST_F(BrokersListTest, TheStoredSelectionIsWrittenOnlyWhenItChanged) {
    const auto save = maintab::defaultMainTabServices().saveSelectedChannel;
    ASSERT_TRUE(save);
    // A new file renamed over the old one has another inode, so an equal number shows that no
    // replacement took place. A missing file gives 0.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(file_.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    // The items have no version element, which Save would write even when empty, so a rewrite in
    // place would show in the bytes although the inode stayed the same.
    const std::string kept = "<brokerage>\n<sel>B</sel>\n<item><name>A</name><exepath>/a</exepath></item>\n"
                             "<item><name>B</name><exepath>/b</exepath></item>\n</brokerage>";
    write(kept);
    const auto before = inode();
    save(file_, "B");
    EXPECT_EQ(brokersReadAll(file_), kept);
    EXPECT_EQ(inode(), before) << "the file was written again with the selection it held";

    // Changing the selection must carry the existing entries over, hence the count of 2 after
    // reading back.
    save(file_, "A");
    CBrokerageList back;
    ASSERT_TRUE(back.Load(file_));
    EXPECT_EQ(back.GetSel(), "A");
    EXPECT_EQ(back.GetCount(), 2);

    fs::remove(file_);
    // With no file there, even an empty selection has to be written; it must not pass for
    // unchanged.
    save(file_, "");
    EXPECT_TRUE(fs::exists(file_)) << "a missing file is made, as before";
}

// Adds to the list fixture an answerer that takes message boxes in place of a user, recording each
// one and replying OK, so tests can check what was shown.
class BrokersLaunchTest : public BrokersListTest {
protected:
    void SetUp() override {
        BrokersListTest::SetUp();
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info);
            return plat::IDOK;
        });
    }
    void TearDown() override {
        // The answerer holds a pointer to this fixture, so it is taken out before the fixture goes
        // away.
        plat::setMessageBoxAnswerer(nullptr);
        BrokersListTest::TearDown();
    }
    // A trading program that writes its working folder beside itself.
    fs::path makeProgram(const std::string& name, bool executable) {
        // Each program gets a folder of its own, such as trade-dir/trade, so the working folder it
        // reports can be told from the test's folder.
        const fs::path dir = folder_ / (name + "-dir");
        fs::create_directories(dir);
        const fs::path program = dir / name;
        // The script writes to started.tmp and then renames it, so whoever waits for "started"
        // never reads it half written. The stream closes with the statement, before the program
        // can be run.
        std::ofstream(program) << "#!/bin/sh\npwd > \"" << (dir / "started").string() << ".tmp\"\nmv \""
                               << (dir / "started").string() << ".tmp\" \"" << (dir / "started").string()
                               << "\"\n";
        fs::permissions(program, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        return program;
    }
    std::vector<plat::MessageBoxInfo> boxes_;
};

TEST_F(BrokersLaunchTest, TheSelectedChannelsProgramStartsInItsOwnFolder) {
    const fs::path program = makeProgram("trade", true);
    CBrokerageList list;
    // The list holds program paths in GBK as well, so the file system's path is converted first.
    ASSERT_TRUE(list.Add(brokersGbk(L"安泽证券"), "", plat::text::utf8ToGbk(program.string())));
    list.SetSel(brokersGbk(L"安泽证券"));
    ASSERT_TRUE(list.Save(file_));

    EXPECT_EQ(brokers::LaunchTradeClient(file_), 0);
    const fs::path started = program.parent_path() / "started";
    // The launch returns without waiting for the program, so its result has to be waited for, up
    // to 30 seconds.
    ASSERT_TRUE(testkit::waitFor([&] { return fs::exists(started); }, std::chrono::seconds(30)));
    std::string folder = brokersReadAll(started);
    while (!folder.empty() && folder.back() == '\n') folder.pop_back();
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link, and pwd may print either form.
    EXPECT_EQ(fs::canonical(folder), fs::canonical(program.parent_path()));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(BrokersLaunchTest, AProgramThatCannotRunShowsTheMessageAndStartsNothing) {
    const fs::path plain = makeProgram("plain", false);
    const fs::path folderOnly = folder_ / "folder-only";
    fs::create_directories(folderOnly);
    struct Row {
        const char* what;
        std::string exepath;
    };
    // Each row fails for a different reason but must end in the same message. "sh" would be found
    // through the search path, so its failure shows that the path is used as given.
    const Row rows[] = {
        {"missing", (folder_ / "gone" / "trade").string()},
        {"not executable", plain.string()},
        {"a folder", folderOnly.string()},
        {"a bare name, never looked up in the search path", "sh"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Cleared per row so that the size check below counts this row's boxes alone.
        boxes_.clear();
        EXPECT_EQ(brokers::LaunchBrokerChannel(brokersGbk(L"北辰证券"), plat::text::utf8ToGbk(r.exepath)), -1);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, L"北辰证券客户端软件打开失败！\r\n文件名/路径名错误。");
        EXPECT_EQ(boxes_[0].caption, L"失败");
        EXPECT_EQ(boxes_[0].type, plat::MB_ICONERROR);
    }
    EXPECT_FALSE(fs::exists(plain.parent_path() / "started"));

    // No selected channel, or one without a program: nothing, silently.
    boxes_.clear();
    // The list has an entry but no selection: the only channel is not taken by default, and the
    // launch answers -1 without a box.
    CBrokerageList list;
    ASSERT_TRUE(list.Add("A", "", "/a"));
    ASSERT_TRUE(list.Save(file_));
    EXPECT_EQ(brokers::LaunchTradeClient(file_), -1);
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
