// Registering records with the host and finding them by command id.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BoundHost.h"
#include "FailingHeap.h"
#include "host/CommandRegistry.h"

namespace {

// Reads the ids straight from the table's memory, in stored order, so a test sees sorting and
// duplicates that FindRecord would hide. The table's size is in bytes, hence the division; an
// empty table gives no rounds and its data pointer is not read.
std::vector<int32_t> TableIds() {
  std::vector<int32_t> ids;
  const auto* entries = static_cast<const IdEntry*>(byId.data);
  for (int i = 0; i < byId.size / static_cast<int>(sizeof(IdEntry)); ++i) ids.push_back(entries[i].id);
  return ids;
}

// An identifier of its own for each number.
std::string Name(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "A%d", n);
  return text;
}

// The list does not exist until something is registered, so a null pointer counts as no records.
size_t RecordCount() { return records == nullptr ? 0 : records->size(); }

class RegistryTest : public ::testing::Test {
 protected:
  // Registers a new action under an id that the host hands out next.
  CommandRecord* Register(const char* identifier, int hostId, int* result = nullptr) {
    // The host gives this id to an identifier it has not seen; one it knows keeps the id it had.
    host.nextCommandId = hostId;
    auto* command = new RprCommand();
    const int r = RegisterAction("Harrowfen's Glintwork: test", identifier, command);
    if (result != nullptr) *result = r;
    // The new record is the last of the list even when registration was refused, so refused
    // records can be examined too. The pointer stays good as more records are added.
    return &records->back();
  }

  BoundHost host;
};

TEST_F(RegistryTest, RegisterActionAsksForAnIdThenRegistersTheAccelerator) {
  // Named arrays give the two strings fixed addresses, so the checks below can compare pointers
  // and not just text.
  static const char kDescription[] = "Harrowfen's Glintwork: Set Font to #2";
  static const char kIdentifier[] = "HFGW_2";
  RprCommand command;
  const int id = RegisterAction(kDescription, kIdentifier, &command);
  EXPECT_EQ(id, testhost::StandInHost::kFirstCommandId);

  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].key, "command_id");
  EXPECT_EQ(host.calls[0].payload, static_cast<const void*>(kIdentifier));
  EXPECT_EQ(host.calls[1].key, "gaccel");

  const CommandRecord& record = records->back();
  // The host is given the address of the record itself. Its accelerator and description must
  // therefore stay first in the layout, and the record must not move afterwards.
  EXPECT_EQ(host.calls[1].payload, static_cast<const void*>(&record));
  // What the host reads at the fixed offsets.
  const auto* bytes = static_cast<const unsigned char*>(host.calls[1].payload);
  // Copied out byte by byte, so the test relies on the offsets and not on the record's own type.
  ACCEL accel;
  std::memcpy(&accel, bytes, sizeof accel);
  EXPECT_EQ(accel.fVirt, 0);
  EXPECT_EQ(accel.key, 0);
  EXPECT_EQ(accel.cmd, id);
  const char* description = nullptr;
  std::memcpy(&description, bytes + 8, sizeof description);
  EXPECT_EQ(description, kDescription);  // the given string, not the action's copy

  EXPECT_EQ(record.identifier, kIdentifier);
  EXPECT_EQ(record.runFunction, &RunRecord);
  EXPECT_EQ(record.command, &command);
  EXPECT_EQ(record.toggleStateFunction, nullptr);
  EXPECT_EQ(record.section, 0);
  EXPECT_EQ(record.customActionFunction, nullptr);
  EXPECT_FALSE(record.toggled);

  EXPECT_EQ(command.description, kDescription);
  // Equal text at another address: the action holds its own copy, while the record points at the
  // string it was given.
  EXPECT_NE(command.description.c_str(), kDescription);
  EXPECT_EQ(command.undoFlags, -1);
  EXPECT_EQ(FindRecord(id), &record);
  // With one action registered, both ends of the known range are its id.
  EXPECT_EQ(minId, id);
  EXPECT_EQ(maxId, id);
}

TEST_F(RegistryTest, TableStaysSortedWhateverOrderIdsComeIn) {
  // The order makes the table insert at its start (100), between entries (300, then 200) and at
  // its end (600).
  CommandRecord* r500 = Register("A", 500);
  CommandRecord* r100 = Register("B", 100);
  CommandRecord* r300 = Register("C", 300);
  CommandRecord* r200 = Register("D", 200);
  CommandRecord* r600 = Register("E", 600);
  EXPECT_EQ(TableIds(), (std::vector<int32_t>{100, 200, 300, 500, 600}));
  EXPECT_EQ(FindRecord(100), r100);
  EXPECT_EQ(FindRecord(200), r200);
  EXPECT_EQ(FindRecord(300), r300);
  EXPECT_EQ(FindRecord(500), r500);
  EXPECT_EQ(FindRecord(600), r600);
  EXPECT_EQ(minId, 100);
  // 99 and 601 lie just outside the range; the others lie inside it, where the search has to
  // notice that the id is absent.
  EXPECT_EQ(maxId, 600);
  // Inside the range but never registered, and just outside it.
  for (int32_t id : {99, 101, 250, 400, 599, 601}) EXPECT_EQ(FindRecord(id), nullptr) << id;
}

TEST_F(RegistryTest, ManyRecordsKeepTheirAddressesAsTheTableGrows) {
  std::vector<int> ids(3000);
  // Ids from 1000 to 9997 in steps of three, so no two are the same.
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(1000 + 3 * i);
  // A fixed seed gives the same insertion order on each run, so a failure can be repeated.
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  std::vector<std::string> names;
  // Room for all names up front: the records keep pointers into these strings, and a growing
  // vector would move short ones to new addresses.
  names.reserve(ids.size());
  std::vector<CommandRecord*> made;
  for (int id : ids) {
    names.push_back(Name(id));
    made.push_back(Register(names.back().c_str(), id));
  }
  // The table's first block is 4000 bytes, so a larger figure proves that it has grown.
  EXPECT_GT(byId.allocated, 4000);
  std::vector<int32_t> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(TableIds(), sorted);
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(FindRecord(ids[i]), made[i]) << ids[i];
}

TEST_F(RegistryTest, SecondRecordForAnIdReplacesTheFirstInTheTable) {
  // The host gives the same identifier the same id.
  CommandRecord* first = Register("HFGW_X", 700);
  // 900 is on offer, but the host knows the identifier and answers 700 again.
  CommandRecord* second = Register("HFGW_X", 900);
  EXPECT_EQ(first->accel.cmd, 700);
  EXPECT_EQ(second->accel.cmd, 700);
  EXPECT_EQ(TableIds(), (std::vector<int32_t>{700}));
  EXPECT_EQ(FindRecord(700), second);
  // The first record stays in the list; it is only the table's entry for 700 that now leads to the
  // second.
  EXPECT_EQ(RecordCount(), 2u);
}

TEST_F(RegistryTest, IdAbove65535IsKeptWhole) {
  int result = 0;
  CommandRecord* record = Register("HFGW_BIG", 70000, &result);
  // 70000 & 0xFFFF is 4464. The result and cmd carry this cut value, while the table and the range
  // keep 70000, so looking up 4464 finds nothing.
  EXPECT_EQ(result, 70000 & 0xFFFF);
  EXPECT_EQ(record->accel.cmd, 70000 & 0xFFFF);
  EXPECT_EQ(TableIds(), (std::vector<int32_t>{70000}));
  EXPECT_EQ(FindRecord(70000), record);
  EXPECT_EQ(FindRecord(70000 & 0xFFFF), nullptr);
  EXPECT_EQ(maxId, 70000);
}

TEST_F(RegistryTest, FindRecordBeforeAnyRegistrationFindsNothing) {
  // Includes both ends of the int32_t range, which must not slip through the range check while
  // nothing is registered.
  for (int32_t id : {0, 1, -1, 40001, 65535, INT_MAX, INT_MIN}) EXPECT_EQ(FindRecord(id), nullptr) << id;
  // Looking up an id must not create the list.
  EXPECT_EQ(records, nullptr);
}

TEST_F(RegistryTest, RefusedIdLeavesTheRecordOutOfTheTable) {
  Register("HFGW_OK", 500);
  host.refusedKeys.insert("command_id");
  // Starts at -1 so that the 0 expected below must have come from the call.
  int result = -1;
  CommandRecord* refused = Register("HFGW_NO", 800, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(refused->accel.cmd, 0);
  EXPECT_EQ(host.Registrations("gaccel").size(), 1u);  // only the first action's
  EXPECT_EQ(TableIds(), (std::vector<int32_t>{500}));
  EXPECT_EQ(minId, 500);
  EXPECT_EQ(maxId, 500);
  // The refused record is still listed; it is the table that leaves it out.
  EXPECT_EQ(RecordCount(), 2u);
}

TEST_F(RegistryTest, RefusedAcceleratorLeavesCmdZeroAndTheRangeAsItWas) {
  Register("HFGW_OK", 500);
  // Here the host grants the id and turns down the second step, so a registration that entered the
  // table or widened the range too early would show.
  host.refusedKeys.insert("gaccel");
  int result = -1;
  CommandRecord* refused = Register("HFGW_NO", 800, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(refused->accel.cmd, 0);
  EXPECT_EQ(host.CommandIdOf("HFGW_NO"), 800);  // the host did hand out an id
  EXPECT_EQ(TableIds(), (std::vector<int32_t>{500}));
  EXPECT_EQ(minId, 500);
  EXPECT_EQ(maxId, 500);
  EXPECT_EQ(FindRecord(800), nullptr);
}

TEST_F(RegistryTest, TableThatCannotGrowRefusesTheRegistrationUntouched) {
  // Fill the first allocation of the table exactly.
  const int perBlock = 4000 / static_cast<int>(sizeof(IdEntry));
  std::vector<std::string> names;
  // One more than the loop needs, so that the name added near the end does not move the strings
  // the records point to.
  names.reserve(perBlock + 1);
  for (int i = 0; i < perBlock; ++i) {
    names.push_back(Name(i));
    // Steps of two leave the odd ids free, and 2001 falls between the first two entries.
    Register(names.back().c_str(), 2000 + 2 * i);
  }
  // Still the first block, so the next entry needs a larger one.
  ASSERT_EQ(byId.allocated, 4000);
  const std::vector<int32_t> before = TableIds();
  const int32_t minBefore = minId, maxBefore = maxId;

  int result = -1;
  CommandRecord* record;
  {
    // Allocation fails until the end of this block. The checks stand outside it, where they may
    // allocate as usual.
    FailingHeap heap;
    // Belongs in the middle of the table, so a careless insertion would move entries.
    record = Register("HFGW_LATE", 2001, &result);
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(record->accel.cmd, 0);
  EXPECT_EQ(TableIds(), before);
  EXPECT_EQ(minId, minBefore);
  EXPECT_EQ(maxId, maxBefore);
  EXPECT_EQ(FindRecord(2001), nullptr);
  // The first record made has id 2000, and its entry must still lead to it.
  EXPECT_EQ(FindRecord(2000), &*records->begin());

  // Once the heap gives again, the next registration goes in.
  names.push_back("HFGW_AFTER");
  int after = 0;
  // 1999 lies below all other ids, so success shows in the lower end of the range too.
  Register(names.back().c_str(), 1999, &after);
  EXPECT_EQ(after, 1999);
  EXPECT_EQ(minId, 1999);
}

// What is left out of an otherwise complete record; each case sets one flag, so a refusal has one
// cause.
struct IncompleteRecord {
  const char* name;
  bool nullIdentifier;
  bool nullDescription;
  bool noFunctions;
};

void PrintTo(const IncompleteRecord& c, std::ostream* os) { *os << c.name; }

class IncompleteRecordTest : public ::testing::TestWithParam<IncompleteRecord> {
 protected:
  BoundHost host;
};

// Its address serves as a run function that is not null; it does nothing if called.
void AnyToggleRun(CommandRecord*) {}

TEST_P(IncompleteRecordTest, IsRefusedWithoutAskingTheHost) {
  const IncompleteRecord& c = GetParam();
  // Zeroes the remaining fields, so the section is 0 and no other function is set.
  CommandRecord record{};
  record.identifier = c.nullIdentifier ? nullptr : "HFGW_INCOMPLETE";
  record.description = c.nullDescription ? nullptr : "incomplete";
  record.runFunction = c.noFunctions ? nullptr : &AnyToggleRun;
  EXPECT_EQ(RegisterRecord(&record), 0);
  // The refusal has to come before the first request, or the host would hold an id for a record
  // that cannot be used.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(byId.size, 0);
}

INSTANTIATE_TEST_SUITE_P(Records, IncompleteRecordTest,
                         ::testing::Values(IncompleteRecord{"NullIdentifier", true, false, false},
                                           IncompleteRecord{"NullDescription", false, true, false},
                                           IncompleteRecord{"NoFunctions", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, NullRecordIsRefused) {
  EXPECT_EQ(RegisterRecord(nullptr), 0);
  EXPECT_TRUE(host.calls.empty());
}

// Stands for a custom action by its address; the value is not looked at.
int g_customActionMarker = 0;

TEST_F(RegistryTest, CustomActionGoesThroughItsOwnKey) {
  CommandRecord record{};
  record.identifier = "HFGW_CUSTOM";
  record.description = "custom";
  // A section other than 0 leads to the "custom_action" key, as long as a custom action function
  // is given.
  record.section = 32060;
  record.runFunction = &AnyToggleRun;  // ignored outside section 0
  record.customActionFunction = &g_customActionMarker;
  host.nextCommandId = 1234;
  EXPECT_EQ(RegisterRecord(&record), 1234);
  // One call does the whole registration: no separate id request and no accelerator.
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].key, "custom_action");
  // The host gets the plug-in's shared customActionInfo, not the record. The fields are checked
  // below in the list the host made from it.
  EXPECT_EQ(host.calls[0].payload, static_cast<const void*>(&customActionInfo));
  ASSERT_EQ(host.customActions.size(), 1u);
  EXPECT_EQ(host.customActions[0].section, 32060);
  EXPECT_EQ(host.customActions[0].identifier, record.identifier);
  EXPECT_EQ(host.customActions[0].description, record.description);
  EXPECT_EQ(host.customActions[0].reserved, nullptr);
  // The id from the host's answer is stored in the record and entered in the table, as for an
  // ordinary action.
  EXPECT_EQ(record.accel.cmd, 1234);
  EXPECT_EQ(FindRecord(1234), &record);
}

TEST_F(RegistryTest, OtherSectionWithoutCustomActionIsNotRegistered) {
  CommandRecord record{};
  record.identifier = "HFGW_ELSEWHERE";
  record.description = "elsewhere";
  // Section 100 has no custom action function here, and a run function counts in section 0 alone,
  // so there is nothing to register.
  record.section = 100;
  record.runFunction = &AnyToggleRun;
  EXPECT_EQ(RegisterRecord(&record), 0);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(byId.size, 0);
}

}  // namespace
