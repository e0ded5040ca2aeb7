// The list of font names behind the face boxes, against the system's own
// enumeration of the same fonts.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "SystemFontNames.h"
#include "ui/FontFamilyList.h"

namespace {

// Unsigned bytes, a prefix before the longer name.
bool ByteLess(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? c < 0 : a.size() < b.size();
}

class FontFamilyListTest : public ::testing::Test {
 protected:
  void SetUp() override { FontFamilyList.clear(); }
};

TEST_F(FontFamilyListTest, HoldsEachFullNameOnceWithoutVerticalVariantsSortedBytewise) {
  const std::vector<std::string> reported = uitest::ReportedFullNames();
  ASSERT_FALSE(reported.empty()) << "no fonts to list";
  const std::vector<std::string> offered = uitest::OfferedFontNames();
  const std::set<std::string> expected(offered.begin(), offered.end());

  EnumerateFontFamilies();

  EXPECT_EQ(std::set<std::string>(FontFamilyList.begin(), FontFamilyList.end()), expected);
  EXPECT_EQ(FontFamilyList.size(), expected.size()) << "a name is listed twice";
  EXPECT_TRUE(std::is_sorted(FontFamilyList.begin(), FontFamilyList.end(), ByteLess));
  for (const std::string& name : FontFamilyList) EXPECT_NE(name.substr(0, 1), "@") << name;
  // The enumeration reports names more than once (one report per character
  // set); otherwise the duplicate check above proves nothing.
  EXPECT_GT(reported.size(), expected.size());
}

TEST_F(FontFamilyListTest, AnotherEnumerationAddsNothingTwiceAndRemovesNothing) {
  // Names that no font carries stand for fonts removed while the plug-in
  // runs; their bytes test the order: 0xE9 above every ASCII letter, a prefix
  // before its extension, capitals before small letters.
  FontFamilyList = {"\xE9t\xE9 Gone", "zz Gone", "Zz Gone", "Zz Gone Too"};
  EnumerateFontFamilies();
  const std::vector<std::string> once = FontFamilyList;
  EnumerateFontFamilies();
  EXPECT_EQ(FontFamilyList, once);

  auto at = [&](const std::string& name) {
    return std::find(FontFamilyList.begin(), FontFamilyList.end(), name) - FontFamilyList.begin();
  };
  ASSERT_LT(at("\xE9t\xE9 Gone"), static_cast<long>(FontFamilyList.size()));
  EXPECT_EQ(at("\xE9t\xE9 Gone"), static_cast<long>(FontFamilyList.size()) - 1);
  EXPECT_LT(at("Zz Gone"), at("Zz Gone Too"));
  EXPECT_LT(at("Zz Gone Too"), at("zz Gone"));
  EXPECT_TRUE(std::is_sorted(FontFamilyList.begin(), FontFamilyList.end(), ByteLess));
}

// The rule the list follows, written as plainly as it reads: for each report
// in order, skip "@" names and names already listed (same bytes), append the
// rest; then sort the whole list.
std::vector<std::string> ListedByScan(std::vector<std::string> list, const std::vector<std::string>& reported) {
  for (const std::string& name : reported) {
    if (!name.empty() && name[0] == '@') continue;
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  }
  std::sort(list.begin(), list.end(), ByteLess);
  return list;
}

std::string ChangeCase(std::string s, int (*to)(int)) {
  for (char& c : s) c = static_cast<char>(to(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(FontFamilyListTest, NamesAlreadyListedAreFoundByTheirExactBytesAsAScanWouldFindThem) {
  const std::vector<std::string> reported = uitest::ReportedFullNames();
  const std::vector<std::string> offered = uitest::OfferedFontNames();
  // A reported name with small letters, so that its capitals are another name.
  const auto withSmallLetters = std::find_if(offered.begin(), offered.end(), [](const std::string& name) {
    return name.size() >= 2 && std::any_of(name.begin(), name.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
  });
  ASSERT_NE(withSmallLetters, offered.end()) << "no font name with small letters";
  const std::string real = *withSmallLetters;

  struct Case {
    const char* what;
    std::vector<std::string> before;
  };
  const Case cases[] = {
      {"empty", {}},
      // Other case is another name: the reported spelling is still added.
      {"same name in capitals and in small letters", {ChangeCase(real, ::toupper), ChangeCase(real, ::tolower)}},
      // A listed name is not added again; a duplicate the list already holds stays.
      {"reported name already listed, twice", {real, "Gone Font", real}},
      // Not a reported name: one byte shorter, one byte longer.
      {"prefix and extension of a reported name", {real.substr(0, real.size() - 1), real + " "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FontFamilyList = c.before;
    EnumerateFontFamilies();
    EXPECT_EQ(FontFamilyList, ListedByScan(c.before, reported));
  }
}

}  // namespace
