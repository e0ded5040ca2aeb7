/*
 * Keeps changes that could not reach the settings file in a small text file beside it, and reads
 * them back for a later step. KeepInSideFile merges new changes into those already there and
 * rewrites the file whole. HeldSideFile reads it and keeps the side lock until it is destroyed, so
 * that its caller can use the changes and call Remove before another instance adds more.
 * ParseSideText reads the format that SideText writes, so the two must change together.
 */
#include "settings/SettingsSideFile.h"

#include <windows.h>

#include <cstring>

#include "settings/DecimalText.h"
#include "settings/SettingsDisk.h"

namespace {

// Separate from the settings lock, so that changes can be kept even while another instance holds
// that one.
constexpr const wchar_t* kSideLockName = L"Local\\Harrowfen.Glintwork.settings.ini.waiting";
// Only writes of this small file hold it: a wait this long means the holder
// is stuck, and the change is let go rather than the host's exit held up.
constexpr DWORD kSideLockWaitMs = 250;
constexpr char kFirstLine[] = "; Changes to settings.ini that a host instance could not write before it ended.\r\n";

std::wstring SidePath(const wchar_t* settingsPath) { return std::wstring(settingsPath) + L".waiting"; }

HANDLE TakeSideLock() {
  const HANDLE lock = CreateMutexW(nullptr, FALSE, kSideLockName);
  if (lock == nullptr) return nullptr;
  const DWORD waited = WaitForSingleObject(lock, kSideLockWaitMs);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return lock;
  CloseHandle(lock);
  return nullptr;
}

void ReleaseSideLock(HANDLE lock) {
  // Only the thread that took a mutex can release it, so a HeldSideFile must be destroyed on the
  // thread that made it.
  ReleaseMutex(lock);
  CloseHandle(lock);
}

const char kHex[] = "0123456789abcdef";

// A stamp as its 16 hexadecimal digits.
void AppendStamp(std::string& text, ChangeStamp stamp) {
  // Highest digit first, zeros kept: stamp 0x1f becomes 000000000000001f, the fixed width that
  // ParseStamp insists on.
  for (int shift = 60; shift >= 0; shift -= 4) text += kHex[(stamp >> shift) & 0xF];
}

// One line a change: the key's place in the table, its stamp, and its value
// (a number in decimal, a face's bytes in hexadecimal).
std::string SideText(const SideChanges& changes) {
  std::string text = kFirstLine;
  for (size_t i = 0; i < kStoredKeys.size(); ++i) {
    if (!changes.keys[i]) continue;
    const StoredKey& key = kStoredKeys[i];
    // The table index identifies the key on disk, so reordering kStoredKeys would give waiting
    // lines to other keys. Key 2 with stamp 0x1f and number 400 becomes "2 000000000000001f 400".
    text += DecimalText<char>(static_cast<int32_t>(i)) + " ";
    AppendStamp(text, changes.stamps[i]);
    text += ' ';
    if (key.field == StoredField::Face) {
      text += 'x';
      // Unsigned, so that a byte of 0x80 or more still gives indexes 0 to 15. The face Ab becomes
      // x4162.
      for (const unsigned char c : std::string(StoredFace(changes.values, key).c_str())) {
        text += kHex[c >> 4];
        text += kHex[c & 0xF];
      }
    } else {
      text += DecimalText<char>(StoredNumber(changes.values, key));
    }
    text += "\r\n";
  }
  for (const SettingsEdit& edit : changes.edits) {
    text += "e ";
    AppendStamp(text, edit.stamp);
    text += " " + DecimalText<char>(static_cast<int32_t>(edit.kind)) + " " + DecimalText<char>(edit.preset) + "\r\n";
  }
  return text;
}

int HexDigit(char c) {
  const char* at = std::strchr(kHex, c);
  // strchr also finds the terminating zero, which would pass as digit 16 without the first test.
  return c != '\0' && at != nullptr ? static_cast<int>(at - kHex) : -1;
}

bool ParseNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) at = 1;
  if (at == text.size() || text.size() - at > 19) return false;
  value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    value = value * 10 + (text[at] - '0');
  }
  if (negative) value = -value;
  return value >= low && value <= high;
}

bool ParseStamp(const std::string& text, ChangeStamp& stamp) {
  stamp = 0;
  if (text.size() != 16) return false;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    stamp = stamp << 4 | static_cast<ChangeStamp>(digit);
  }
  return true;
}

// "e STAMP KIND PRESET": an action's edit.
bool ParseEdit(const std::string& line, SettingsEdit& edit) {
  const size_t first = line.find(' ');
  const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  const size_t third = second == std::string::npos ? second : line.find(' ', second + 1);
  int64_t kind = 0, preset = 0;
  // The check for a third space comes before the substr calls, which rely on all three positions.
  // Preset 0 passes because it is the default of an edit that needs none.
  if (line.compare(0, 2, "e ") != 0 || third == std::string::npos ||
      !ParseStamp(line.substr(first + 1, second - first - 1), edit.stamp) ||
      !ParseNumber(line.substr(second + 1, third - second - 1), 1, 2, kind) ||
      !ParseNumber(line.substr(third + 1), 0, kPresetCount, preset))
    return false;
  edit.kind = static_cast<SettingsEditKind>(kind);
  edit.preset = static_cast<int>(preset);
  return true;
}

// Takes every line it can read; a line cut or changed by hand is left out.
void ParseSideText(const std::string& text, SideChanges& changes) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SettingsEdit edit;
    if (ParseEdit(line, edit)) {
      changes.edits.push_back(edit);
      continue;
    }
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    // A stamp's 16 digits put the second space 17 places after the first. A damaged edit line is
    // dropped here or at the index, since e is no number.
    if (line.empty() || line[0] == ';' || second == std::string::npos || second - first != 17) continue;
    int64_t index = 0;
    if (!ParseNumber(line.substr(0, first), 0, kStoredKeyCount - 1, index)) continue;
    ChangeStamp stamp = 0;
    bool good = ParseStamp(line.substr(first + 1, second - first - 1), stamp);
    const StoredKey& key = kStoredKeys[static_cast<size_t>(index)];
    const std::string value = line.substr(second + 1);
    if (key.field == StoredField::Face) {
      std::string face;
      // The x and two digits a byte make an odd length, so value[i + 1] stays within the text; x
      // alone is an empty face.
      good = good && !value.empty() && value[0] == 'x' && value.size() % 2 == 1;
      for (size_t i = 1; good && i < value.size(); i += 2) {
        const int high = HexDigit(value[i]), low = HexDigit(value[i + 1]);
        good = high >= 0 && low >= 0;
        face += static_cast<char>(high << 4 | (low < 0 ? 0 : low));
      }
      if (good) StoredFace(changes.values, key) = face;
    } else {
      int64_t number = 0;
      good = good && ParseNumber(value, INT32_MIN, INT32_MAX, number);
      if (good) StoredNumber(changes.values, key) = static_cast<int32_t>(number);
    }
    // A key is marked only once its stamp and value were both read, so a bad line leaves an
    // earlier good one standing; of two good lines the later wins.
    if (!good) continue;
    changes.keys[static_cast<size_t>(index)] = true;
    changes.stamps[static_cast<size_t>(index)] = stamp;
  }
}

bool ReadSideFile(const std::wstring& path, SideChanges& changes) {
  const OpenSettingsFile file(path.c_str(), false);
  std::string text;
  if (!file.open() || !file.Read(text)) return false;
  ParseSideText(text, changes);
  return true;
}

}  // namespace

HeldSideFile::HeldSideFile(const wchar_t* settingsPath, bool look) : path_(SidePath(settingsPath)) {
  if (!look) return;
  if (GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // None: the ledger says so, under the side file's lock, so that one
    // written meanwhile is never taken for none.
    if (!SideFileNoted()) return;
    const HANDLE lock = TakeSideLock();
    if (lock == nullptr) return;
    // Looked at again under the lock: KeepInSideFile may have written one since the first look,
    // and clearing its note would hide those changes.
    if (GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) NoteSideFile(false);
    ReleaseSideLock(lock);
    return;
  }
  lock_ = TakeSideLock();
  if (lock_ == nullptr) return;
  found_ = ReadSideFile(path_, changes_);
  if (!found_) NoteSideFile(false);
}

HeldSideFile::~HeldSideFile() {
  if (lock_ != nullptr) ReleaseSideLock(static_cast<HANDLE>(lock_));
}

void HeldSideFile::Remove() {
  // Deletes only a file whose changes were read, under the lock held since then. If the deletion
  // fails, the note stays and a later step looks again.
  if (found_ && DeleteFileW(path_.c_str())) NoteSideFile(false);
  found_ = false;
}

bool KeepInSideFile(const wchar_t* settingsPath, const SideChanges& changes) {
  const HANDLE lock = TakeSideLock();
  if (lock == nullptr) return false;
  const std::wstring path = SidePath(settingsPath);
  SideChanges kept;
  ReadSideFile(path, kept);
  for (size_t i = 0; i < kStoredKeys.size(); ++i) {
    // The later stamp wins key by key, and a tie goes to the new change: a kept 30 stays against
    // 20 but is replaced by another 30.
    if (!changes.keys[i] || (kept.keys[i] && kept.stamps[i] > changes.stamps[i])) continue;
    kept.keys[i] = true;
    kept.stamps[i] = changes.stamps[i];
    CopyStoredValue(kept.values, changes.values, kStoredKeys[i]);
  }
  // Edits in the order they were made, whichever instance made them.
  for (const SettingsEdit& edit : changes.edits) {
    // Passing equal stamps puts a tie after the edits already there: 20 added to 10, 20, 30
    // becomes the third.
    auto at = kept.edits.begin();
    while (at != kept.edits.end() && at->stamp <= edit.stamp) ++at;
    kept.edits.insert(at, edit);
  }
  const bool written = ReplaceWhole(path, SideText(kept)).ok();
  // Noted before the lock is let go, so that no HeldSideFile can clear the note between the write
  // and this.
  if (written) NoteSideFile(true);
  ReleaseSideLock(lock);
  return written;
}
