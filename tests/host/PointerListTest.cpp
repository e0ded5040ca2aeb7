// The guard list under the dispatch handlers.
#include <gtest/gtest.h>

#include <vector>

#include "host/PointerList.h"

namespace {

// Copies the entries out in index order, so one comparison of vectors checks count and order
// together.
std::vector<void*> Entries(const PointerList& list) {
  std::vector<void*> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list.at(i));
  return out;
}

class PointerListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries are the addresses of the four ints, so items[n] starts out at index n.
    for (int& i : items) list.add(&i);
  }
  int items[4] = {};
  PointerList list;
};

TEST_F(PointerListTest, FindGivesTheFirstEqualEntry) {
  // A second &items[1] lands at index 4, yet find has to answer 1.
  list.add(&items[1]);
  EXPECT_EQ(list.find(&items[0]), 0);
  EXPECT_EQ(list.find(&items[1]), 1);
  EXPECT_EQ(list.find(&items[3]), 3);
  int other = 0;
  EXPECT_EQ(list.find(&other), -1);
}

TEST_F(PointerListTest, NullIsNeverFound) {
  list.add(nullptr);
  // The null is stored and counted, 4 + 1 = 5, so the -1 that follows does not come from add
  // dropping it.
  EXPECT_EQ(list.count(), 5);
  EXPECT_EQ(list.find(nullptr), -1);
}

TEST_F(PointerListTest, RemoveKeepsTheOrderOfTheRest) {
  list.remove(1);
  EXPECT_EQ(Entries(list), (std::vector<void*>{&items[0], &items[2], &items[3]}));
  // items[3] has moved down from index 3 to 2 by now, so this takes out the last entry.
  list.remove(2);
  EXPECT_EQ(Entries(list), (std::vector<void*>{&items[0], &items[2]}));
  list.remove(0);
  EXPECT_EQ(Entries(list), (std::vector<void*>{&items[2]}));
}

TEST_F(PointerListTest, RemoveOutsideTheListChangesNothing) {
  const std::vector<void*> before = Entries(list);
  // Four entries fill indexes 0 to 3, which makes 4 the first one past the end.
  for (int index : {-1, 4, 5, 1000}) {
    list.remove(index);
    EXPECT_EQ(Entries(list), before) << index;
  }
  PointerList empty;
  empty.remove(0);
  empty.remove(-1);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.storage().data, nullptr);
}

TEST(PointerListStorageTest, StorageIsNeverGivenBack) {
  std::vector<int> items(20000);
  PointerList list;
  for (int& i : items) list.add(&i);
  const int32_t allocated = list.storage().allocated;
  void* const data = list.storage().data;
  while (list.count() > 0) list.remove(list.count() - 1);
  EXPECT_EQ(list.storage().allocated, allocated);
  EXPECT_EQ(list.storage().data, data);
}

}  // namespace
