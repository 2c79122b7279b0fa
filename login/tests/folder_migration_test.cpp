// Moving an installation out of a folder with the former product name, and
// the shortcuts: replaced once, retargeted to the copy, or always written
// after an update into the new folder.
#include "folder_migration.h"

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// UTF-8 bytes of one Chinese character, then Zerl. The last escape ends at Z because Z is no hex
// digit.
const std::string kNewFolderName = "\xE6\x96\xB0Zerl";

class FolderMigrationTest : public login::test::TempFolderTest {
protected:
    // The base SetUp runs first because the places are built from dir_. Just the desktop folder is
    // made here; a test that gets shortcuts in the quick-launch or programs folder relies on the
    // code under test to create them.
    void SetUp() override {
        TempFolderTest::SetUp();
        places_.desktop = dir_ / "desktop";
        places_.quickLaunch = dir_ / "quick";
        places_.programs = dir_ / "applications";
        fs::create_directories(places_.desktop);
    }

    // Reads a shortcut back through the library's own reader and gives the program it starts. The
    // working folder is read too but not compared.
    fs::path target(const fs::path& shortcut) {
        fs::path program, working;
        EXPECT_TRUE(login::ReadShortcut(shortcut, program, working)) << shortcut;
        return program;
    }

    login::ShortcutPlaces places_;
};

// Follows one old installation through the move: four shortcuts start the old folder's programs,
// then the files, the registration and the shortcut targets are checked against the new folder.
TEST_F(FolderMigrationTest, AnOldNameInstallationIsCopiedAndItsShortcutsMoveOnce) {
    const fs::path old = dir_ / "D" / "QirvoOstrel";
    put("D/QirvoOstrel/TalvorLogin", "launcher");
    put("D/QirvoOstrel/Data/stk.db", "data");
    login::CreateShortcut(old, old / "TalvorLogin", places_.desktop, login::kFormerName);
    login::CreateShortcut(old, old / "TalvorLogin", places_.programs / login::kFormerName, login::kFormerName);
    login::CreateShortcut(old, old / "uninst", places_.programs / login::kFormerName,
                          login::kFormerUninstallName);
    // Its name is not the former product name, so it can be recognised only by what it starts. It
    // keeps its name and gets a new target.
    login::CreateShortcut(old, old / "TalvorLogin", places_.quickLaunch, "my own name");

    std::vector<fs::path> registered;
    // Stands in for the real registration and notes the folder it is given. The comparison with a
    // one-element list below also proves that the first run registers once.
    auto registrar = [&](const fs::path& folder, const std::string&) {
        registered.push_back(folder);
        return true;
    };
    const auto outcome = login::MigrateInstallation(old, places_, registrar);
    // The copy goes beside the old folder, not into it: D/QirvoOstrel leads to D/Qirvo and the new
    // folder name below it.
    const fs::path moved = dir_ / "D" / "Qirvo" / kNewFolderName;
    EXPECT_EQ(outcome.folder, moved);
    EXPECT_TRUE(outcome.copied);
    EXPECT_TRUE(outcome.shortcutReplaced);
    EXPECT_EQ(read(moved / "TalvorLogin"), "launcher");
    EXPECT_EQ(read(moved / "Data/stk.db"), "data");
    EXPECT_EQ(read(old / "TalvorLogin"), "launcher");  // the source stays
    EXPECT_EQ(registered, std::vector<fs::path>{moved});

    EXPECT_FALSE(fs::exists(places_.desktop / "QirvoOstrel.desktop"));
    EXPECT_EQ(target(places_.desktop / (std::string(login::kNewName) + ".desktop")), moved / "TalvorLogin");
    // A shortcut the user named himself now starts the copy too.
    EXPECT_EQ(target(places_.quickLaunch / "my own name.desktop"), moved / "TalvorLogin");
    const fs::path menu = places_.programs / login::kNewName;
    EXPECT_FALSE(fs::exists(places_.programs / login::kFormerName));
    EXPECT_EQ(target(menu / (std::string(login::kNewName) + ".desktop")), moved / "TalvorLogin");
    EXPECT_EQ(target(menu / (std::string(login::kNewUninstallName) + ".desktop")), moved / "uninst");

    // The next start finds no old shortcut and tells the user nothing.
    EXPECT_FALSE(login::MigrateInstallation(old, places_, registrar).shortcutReplaced);
}

// A folder without the former name is returned as it came: no copy, no registration and no
// shortcut on the desktop.
TEST_F(FolderMigrationTest, AnInstallationUnderTheNewNameIsLeftAlone) {
    const fs::path install = dir_ / "Talvor";
    put("Talvor/TalvorLogin", "launcher");
    int registrations = 0;
    const auto outcome = login::MigrateInstallation(install, places_, [&](const fs::path&, const std::string&) {
        ++registrations;
        return true;
    });
    EXPECT_EQ(outcome.folder, install);
    EXPECT_FALSE(outcome.copied);
    EXPECT_FALSE(outcome.shortcutReplaced);
    EXPECT_EQ(registrations, 0);
    EXPECT_TRUE(fs::is_empty(places_.desktop));
}

TEST_F(FolderMigrationTest, AlwaysCreateWritesTheNewShortcutsWithoutOldOnes) {
    const fs::path install = dir_ / "Qirvo" / kNewFolderName;
    // An empty menu folder with the former name holds no shortcut, so it does not count as a
    // replacement and the call returns false.
    fs::create_directories(places_.programs / login::kFormerName);
    // The last argument asks for shortcuts even where none was replaced. The install folder does
    // not exist on disk here, so a shortcut is written without its program being present.
    EXPECT_FALSE(login::MigrateShortcuts(places_, install, true));
    EXPECT_EQ(target(places_.desktop / (std::string(login::kNewName) + ".desktop")), install / "TalvorLogin");
    EXPECT_EQ(target(places_.quickLaunch / (std::string(login::kNewName) + ".desktop")), install / "TalvorLogin");
}

TEST_F(FolderMigrationTest, CopyTreeSkipsTheDestinationInsideTheSource) {
    put("src/a.txt", "a");
    put("src/sub/b.txt", "b");
    // The destination already lies inside the source with a file in it. A walk that entered it
    // would produce src/copy/copy/stale.txt, which the last check rules out.
    put("src/copy/stale.txt", "never copied into itself");
    ASSERT_TRUE(login::CopyTree(dir_ / "src", dir_ / "src/copy", dir_ / "src/copy"));
    EXPECT_EQ(read(dir_ / "src/copy/a.txt"), "a");
    EXPECT_EQ(read(dir_ / "src/copy/sub/b.txt"), "b");
    EXPECT_FALSE(fs::exists(dir_ / "src/copy/copy"));
}

TEST_F(FolderMigrationTest, QuotedTargetsSurviveTheDesktopEntry) {
    // Spaces, quotes and dollar signs have a special meaning in the command line of a desktop
    // entry. The writer must escape them and the reader must undo exactly that, or the path comes
    // back changed.
    const fs::path odd = dir_ / "with \"quote\" and $dollar" / "TalvorLogin";
    login::CreateShortcut(odd.parent_path(), odd, places_.desktop, "odd");
    EXPECT_EQ(target(places_.desktop / "odd.desktop"), odd);
}

}  // namespace
