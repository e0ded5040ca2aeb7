#include "settings/SettingsLedger.h"

#include <windows.h>

#include <atomic>

namespace {

// The layout both architectures and every instance of this version share:
// fixed-size fields only, each 64-bit one at a multiple of 8.
struct SharedLedger {
  uint32_t mark;
  uint32_t size;
  uint64_t writes;
  uint64_t digest;
  uint64_t newestStamp;
  uint64_t sideFile;  // not 0: a side file may be beside settings.ini
  uint64_t stamps[kStoredKeyCount];
};
static_assert(sizeof(SharedLedger) == 40 + 8 * kStoredKeyCount, "the same layout in both architectures");

constexpr uint32_t kLedgerMark = 0x314C5747;  // "GWL1"
constexpr const wchar_t* kLedgerName = L"Local\\Harrowfen.Glintwork.settings.ini.ledger";

SharedLedger* MapLedger() {
  const HANDLE mapping =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedLedger), kLedgerName);
  if (mapping == nullptr) return nullptr;
  const bool made = GetLastError() != ERROR_ALREADY_EXISTS;
  // Kept mapped for the life of the process: the handle stays open with it.
  auto* view = static_cast<SharedLedger*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedLedger)));
  if (view == nullptr) {
    CloseHandle(mapping);
    return nullptr;
  }
  // New memory is zeroed; the mark goes last, so that an instance that
  // opens it meanwhile sees no ledger rather than half of one.
  if (made) {
    view->size = sizeof(SharedLedger);
    // Instances that ended before may have left one: the first step looks.
    view->sideFile = 1;
    std::atomic_ref<uint32_t>(view->mark).store(kLedgerMark, std::memory_order_release);
  }
  return view;
}

std::atomic<bool> mapped{false};

// Opens the ledger at the first call.
SharedLedger* Ledger() {
  static SharedLedger* const ledger = MapLedger();
  mapped.store(true);
  if (ledger == nullptr) return nullptr;
  // A ledger of another layout (another version of the plug-in) is not ours.
  if (std::atomic_ref<uint32_t>(ledger->mark).load(std::memory_order_acquire) != kLedgerMark ||
      ledger->size != sizeof(SharedLedger))
    return nullptr;
  return ledger;
}

// The ledger if it was opened already.
SharedLedger* OpenedLedger() { return mapped.load() ? Ledger() : nullptr; }

uint64_t SystemTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// The newest stamp this process gave out, ledger or not.
alignas(8) uint64_t newestHere = 0;

// A stamp later than `newest`, and at least the system time and `atLeast`,
// made the newest.
uint64_t TakeLater(uint64_t& newest, uint64_t atLeast) {
  std::atomic_ref<uint64_t> shared(newest);
  uint64_t seen = shared.load();
  for (;;) {
    uint64_t next = SystemTime();
    if (next <= seen) next = seen + 1;
    if (next < atLeast) next = atLeast;
    if (shared.compare_exchange_weak(seen, next)) return next;
  }
}

}  // namespace

ChangeStamp NewChangeStamp() {
  SharedLedger* const ledger = Ledger();
  const uint64_t shared = ledger != nullptr ? TakeLater(ledger->newestStamp, 0) : 0;
  return TakeLater(newestHere, shared);
}

uint64_t TextDigest(const std::string& text) {
  // 64-bit FNV-1a: no table, and no two texts that a save makes differ in a
  // way that it folds together by design.
  uint64_t digest = 0xcbf29ce484222325ull;
  for (const char c : text) {
    digest ^= static_cast<unsigned char>(c);
    digest *= 0x100000001b3ull;
  }
  return digest ^ text.size();
}

bool SettingsLedgerOpen() { return Ledger() != nullptr; }

uint64_t SettingsLedgerWrites() {
  const SharedLedger* const ledger = Ledger();
  return ledger != nullptr ? ledger->writes : 0;
}

ChangeStamps SettingsLedgerStamps(uint64_t digest) {
  ChangeStamps stamps{};
  const SharedLedger* const ledger = Ledger();
  if (ledger == nullptr || ledger->writes == 0 || ledger->digest != digest) return stamps;
  for (size_t i = 0; i < stamps.size(); ++i) stamps[i] = ledger->stamps[i];
  return stamps;
}

uint64_t SettingsLedgerWrote(uint64_t digest, const ChangeStamps& stamps) {
  SharedLedger* const ledger = Ledger();
  if (ledger == nullptr) return 0;
  ledger->digest = digest;
  for (size_t i = 0; i < stamps.size(); ++i) ledger->stamps[i] = stamps[i];
  return ++ledger->writes;
}

bool SideFileMayBeThere() {
  SharedLedger* const ledger = Ledger();
  return ledger == nullptr || std::atomic_ref<uint64_t>(ledger->sideFile).load() != 0;
}

bool SideFileNoted() {
  SharedLedger* const ledger = OpenedLedger();
  return ledger != nullptr && std::atomic_ref<uint64_t>(ledger->sideFile).load() != 0;
}

void NoteSideFile(bool there) {
  SharedLedger* const ledger = there ? Ledger() : OpenedLedger();
  if (ledger != nullptr) std::atomic_ref<uint64_t>(ledger->sideFile).store(there ? 1 : 0);
}
