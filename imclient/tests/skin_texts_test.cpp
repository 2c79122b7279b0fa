/*
 * Writes small XML files to a temporary folder, loads them into the one skin text table and looks
 * texts up by id. LoadSkinTexts returns 1 or 0, and GetSkinText gives an empty string for an id it
 * can't find, so a look-up alone can't tell a missing text from an empty one.
 */
#include "core/skin_texts.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

TEST(SkinTexts, FirstTextWinsAndIdsAreCaseSensitive) {
    imtest::TempFolder folder;
    folder.write("texts.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Texts>
  <Text id="TEXT_CHATROOM_MSGBOX_CAPTION" content="聊天室提示"/>
  <Text id="TEXT_CHATROOM_MSGBOX_CAPTION" content="later"/>
  <Text id="text_chatroom_msgbox_caption" content="lower"/>
  <Text id="NoContent"/>
  <Other id="Ignored" content="x"/>
</Texts>)");
    ASSERT_EQ(1, ui::LoadSkinTexts(L"texts.xml", folder.path()));
    EXPECT_EQ(L"聊天室提示", ui::GetSkinText(L"TEXT_CHATROOM_MSGBOX_CAPTION"));
    EXPECT_EQ(L"lower", ui::GetSkinText(L"text_chatroom_msgbox_caption"));
    EXPECT_EQ(L"", ui::GetSkinText(L"NoContent"));
    EXPECT_EQ(L"", ui::GetSkinText(L"Ignored"));
    EXPECT_EQ(L"", ui::GetSkinText(L"Missing"));
}

TEST(SkinTexts, EachLoadReplacesTheTableAndAFailedLoadEmptiesIt) {
    imtest::TempFolder folder;
    folder.write("a.xml", R"(<Texts><Text id="A" content="1"/><Text id="B" content="2"/></Texts>)");
    folder.write("b.xml", R"(<Texts><Text id="B" content="3"/></Texts>)");
    folder.write("empty.xml", R"(<Texts/>)");
    ASSERT_EQ(1, ui::LoadSkinTexts(L"a.xml", folder.path()));
    ASSERT_EQ(1, ui::LoadSkinTexts(L"b.xml", folder.path()));
    // Only a.xml had A, so an empty result shows that the second load replaced the table instead
    // of merging into it.
    EXPECT_EQ(L"", ui::GetSkinText(L"A"));
    EXPECT_EQ(L"3", ui::GetSkinText(L"B"));

    EXPECT_EQ(0, ui::LoadSkinTexts(L"missing.xml", folder.path()));
    EXPECT_EQ(L"", ui::GetSkinText(L"B"));

    // A well-formed file without any Text element still counts as a successful load, unlike a
    // missing file or an empty name.
    EXPECT_EQ(1, ui::LoadSkinTexts(L"empty.xml", folder.path()));
    folder.write("皮肤.xml", R"(<Texts><Text id="C" content="中"/></Texts>)");
    EXPECT_EQ(1, ui::LoadSkinTexts(L"皮肤.xml", folder.path()));
    EXPECT_EQ(L"中", ui::GetSkinText(L"C"));
    EXPECT_EQ(0, ui::LoadSkinTexts(L"", folder.path()));
}

}  // namespace
