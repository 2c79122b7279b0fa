// The user's cloud formulas follow the data service's four lists.
#include "quantcore/data/cloud/index_cloud_data_mgr.h"

#include <gtest/gtest.h>

#include "cloud_fixture.h"
#include "formula_archive.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula_tree.h"

namespace cloud_test {
namespace {

// Replaces the data API's list call with one that answers from lists_. A test edits lists_ by
// kind, runs update_cloud_formula() and looks at the process-wide formula tree.
class UserCloudFormulas : public LocalService {
protected:
    void SetUp() override {
        LocalService::SetUp();
        api_ = quantcore::data::offlineDataApi();
        // The lambda reads lists_ when it is called, so a test changes the service's answer just
        // by editing the map. A kind with no entry gives an empty list, not a null pointer.
        api_.getUserIndexFile = [this](int kind) {
            auto out = std::make_shared<stUserIndexFile>();
            auto it = lists_.find(kind);
            if (it != lists_.end()) out->items = it->second;
            return out;
        };
        quantcore::data::setDataApi(api_);
        one_ = (folder_ / "one.fal").wstring();
        two_ = (folder_ / "two.fal").wstring();
        // The records inside the archives are called X, P and Q, names that no list item uses. A
        // formula found under an item's name therefore got it from the list and not from its file.
        std::filesystem::copy_file(write({L"X"}), one_);
        std::filesystem::copy_file(write({L"P", L"Q"}), two_);
        mgr_.register_cloud_index_callBack([this] { ++signals_; });
    }
    void TearDown() override {
        // The order matters: with empty lists, the update must still run against the stub to drop
        // this test's formulas. Only then is the offline API put back, because the stub holds this
        // fixture's address.
        lists_.clear();
        mgr_.update_cloud_formula();  // takes its formulas out of the process-wide tree
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        LocalService::TearDown();
    }
    std::filesystem::path write(const std::vector<std::wstring>& names) {
        // The running number gives each archive its own file, so a second write does not replace
        // the first.
        const auto p = folder_ / ("f" + std::to_string(serial++) + ".fal");
        std::ofstream(p, std::ios::binary) << formulaArchive(folder_, names);
        return p;
    }
    static stUserIndexFileItem item(int id, const std::wstring& name, int cls, const std::wstring& path) {
        stUserIndexFileItem i;
        i.indexid = id;
        i.indexname = name;
        i.indexclass = cls;
        i.filepath = path;
        return i;
    }
    CFormula* find(const std::wstring& name) { return CFormulaTree::instance()->GetFoumulaByName(name); }

    int serial = 0;
    quantcore::data::DataApi api_;
    std::map<int, std::vector<stUserIndexFileItem>> lists_;
    std::wstring one_, two_;
    CIndexCloudDataMgr mgr_;
    int signals_ = 0;
};

TEST_F(UserCloudFormulas, AddedReplacedRemoved) {
    lists_[1] = {item(7, L"我的指标", 10, one_)};
    // Id 7 stands in lists 1 and 3 under one name, so it must end up as a single record, of type
    // 3.
    lists_[3] = {item(7, L"我的指标", 10, one_), item(8, L"Pair", 0, two_)};
    mgr_.update_cloud_formula();
    EXPECT_EQ(signals_, 1);
    CFormula* mine = find(L"我的指标(云)");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->cloud_index_type(), 3);  // the later list wins
    EXPECT_EQ(mine->m_nID, 7);
    EXPECT_EQ(mine->m_nIndexClass, 10);
    EXPECT_TRUE(mine->is_cloud());
    EXPECT_EQ(mine->m_bSystem, 1);
    EXPECT_EQ(mine->description(), L"");
    ASSERT_NE(find(L"Pair(云)"), nullptr);  // two formulas in one file: one record
    EXPECT_EQ(mgr_.names().size(), 2u);
    std::vector<CFormula*> three;
    mgr_.get_cloud_index(static_cast<enum_cloud_index_type>(3), three);
    // The second call shows that get_cloud_index appends: list 3 has two records, so two calls
    // leave 2 + 2 = 4 entries.
    mgr_.get_cloud_index(static_cast<enum_cloud_index_type>(3), three);
    EXPECT_EQ(three.size(), 4u);

    // Unchanged lists: new records of the same names.
    CFavoriteFormulaMgr::instance().favorite(L"Pair(云)");
    // The callback fires for this pass too, though no list changed. The formula is looked up again
    // by name, since mine pointed to the record of the earlier pass.
    mgr_.update_cloud_formula();
    EXPECT_EQ(signals_, 2);
    ASSERT_NE(find(L"我的指标(云)"), nullptr);

    // Pair leaves every list: gone from the tree, the favourites and the map.
    lists_[3] = {item(7, L"我的指标", 10, one_)};
    mgr_.update_cloud_formula();
    EXPECT_EQ(find(L"Pair(云)"), nullptr);
    EXPECT_FALSE(CFavoriteFormulaMgr::instance().is_favorite(L"Pair(云)"));
    // List 1 still holds item 7 as well, yet the name appears once.
    EXPECT_EQ(mgr_.names(), std::vector<std::wstring>{L"我的指标(云)"});
}

TEST_F(UserCloudFormulas, RecordDeletedElsewhereIsLeftAlone) {
    lists_[2] = {item(9, L"Gone", 0, one_)};
    mgr_.update_cloud_formula();
    ASSERT_NE(find(L"Gone(云)"), nullptr);
    // The manager made this record but does not do the removal, so it may still know the name. The
    // next update must not delete the user's formula just because the names match.
    CFormulaTree::instance()->remove_formula(L"Gone(云)");  // the formula dialogs delete it
    CFormula* own = new_formula_of_kind(0);
    own->set_name(L"Gone(云)");  // and the user makes one of that name
    CFormulaTree::instance()->AddFormula(own);
    lists_.clear();
    mgr_.update_cloud_formula();
    EXPECT_EQ(find(L"Gone(云)"), own);
    EXPECT_TRUE(mgr_.names().empty());
    // The user's formula is not the manager's, so the update in TearDown would leave it in the
    // shared tree; the test removes it itself.
    CFormulaTree::instance()->remove_formula(L"Gone(云)");
}

TEST_F(UserCloudFormulas, NoticeOnAnotherThreadRunsOnOwner) {
    std::vector<std::function<void()>> handed;
    // The dispatcher only stores the work, so the test plays the owner thread and decides when it
    // runs.
    CFormulaTree::instance()->set_owner_dispatcher([&](std::function<void()> fn) { handed.push_back(fn); });
    lists_[1] = {item(1, L"Late", 0, one_)};
    // Joining first means the notice has finished and handed can be read without a race.
    std::thread([&] { mgr_.UpdateUserIndexNotice(0, 0); }).join();
    EXPECT_EQ(find(L"Late(云)"), nullptr);  // not rebuilt on the callback thread
    ASSERT_EQ(handed.size(), 1u);
    handed[0]();
    EXPECT_NE(find(L"Late(云)"), nullptr);
    // The dispatcher refers to the local vector handed, so it is taken off the shared tree before
    // that vector goes away.
    CFormulaTree::instance()->set_owner_dispatcher(nullptr);
}

}  // namespace
}  // namespace cloud_test
