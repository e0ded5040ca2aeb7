// What the dispatch handlers cost for ids that are not the plug-in's and for
// its own, and how often the guard list's storage is reallocated as it grows.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "BenchClock.h"
#include "StandInHost.h"
#include "host/CommandRegistry.h"
#include "host/Dispatch.h"
#include "host/HostApi.h"
#include "host/PointerList.h"

namespace {

using bench::Seconds;
const auto Print = bench::PrintFigure;

volatile int sink = 0;
// Keeps a result alive so that the compiler cannot drop the call.
void Keep(int value) { sink = sink + value; }

template <typename F>
double NanosecondsPerCall(int calls, F&& call) {
  const double start = Seconds();
  for (int i = 0; i < calls; ++i) call(i);
  return (Seconds() - start) * 1e9 / calls;
}

}  // namespace

int main() {
  testhost::StandInHost host;
  host.FillRecord();
  BindHostFunctions(host.record().lookupFunction);

  // Six actions, as the plug-in registers, at the host's usual ids.
  static const char* const kIdentifiers[] = {"B_GUI", "B_1", "B_2", "B_3", "B_4", "B_RESET"};
  for (const char* identifier : kIdentifiers) RegisterAction("bench", identifier, new RprCommand());
  const int first = minId;
  const int calls = 2000000;

  Print("FindRecord, id below the range", NanosecondsPerCall(calls, [](int i) { Keep(FindRecord(1000 + (i & 7)) != nullptr); }), "ns/call");
  Print("FindRecord, id inside the range", NanosecondsPerCall(calls, [&](int i) { Keep(FindRecord(first + (i % 6)) != nullptr); }), "ns/call");
  Print("OnHookCommand, id not ours", NanosecondsPerCall(calls, [](int i) { Keep(OnHookCommand(1000 + (i & 7), 0)); }), "ns/call");
  Print("OnToggleAction, one of our ids", NanosecondsPerCall(calls, [&](int i) { Keep(OnToggleAction(first + (i % 6))); }), "ns/call");

  // 600 records: the table outgrows its first allocation several times.
  std::vector<std::string> names;
  names.reserve(600);
  for (int i = 0; i < 600; ++i) {
    names.push_back("B_MANY_" + std::to_string(i));
    RegisterAction("bench", names.back().c_str(), new RprCommand());
  }
  Print("FindRecord, 606 records", NanosecondsPerCall(calls, [&](int i) { Keep(FindRecord(first + (i % 606)) != nullptr); }), "ns/call");

  // Reallocations of a pointer list appended to one at a time.
  PointerList list;
  int reallocations = 0;
  int32_t allocated = 0;
  const double start = Seconds();
  for (int i = 0; i < 1000000; ++i) {
    list.add(&names);
    if (list.storage().allocated != allocated) {
      allocated = list.storage().allocated;
      ++reallocations;
    }
  }
  Print("PointerList add x1000000", (Seconds() - start) * 1e3, "ms");
  Print("PointerList add x1000000, allocations", reallocations, "count");
  Print("PointerList add x1000000, final allocation", list.storage().allocated / 1024.0, "KiB");
  return sink == -1;
}
