#pragma once
// The 21 settings that settings.ini holds, as one value: what a step on the
// file reads, merges and writes. lastPreset is not among them.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "settings/FontSettings.h"

struct StoredSettings {
  int32_t mode = Normal;
  FontSpec activeFont;
  std::array<FontSpec, kPresetCount> presets;

  bool operator==(const StoredSettings&) const = default;
};

// The file's keys in the order a complete save writes them: "Default" with
// Mode, Height, Width, Weight, Face, then sections "1" to "4" with Height,
// Width, Weight, Face each.
constexpr int kStoredKeyCount = 21;
using StoredKeySet = std::bitset<kStoredKeyCount>;

enum class StoredField { Mode, Height, Width, Weight, Face };

struct StoredKey {
  const wchar_t* section = nullptr;
  const wchar_t* name = nullptr;
  int preset = 0;  // 0 for the active font (and the mode), 1 to 4 for a preset
  StoredField field = StoredField::Mode;
};
extern const std::array<StoredKey, kStoredKeyCount> kStoredKeys;
// "Mode" comes first.
constexpr size_t kModeKey = 0;

// The field that a key holds: a number for every key but a face.
int32_t& StoredNumber(StoredSettings& settings, const StoredKey& key);
int32_t StoredNumber(const StoredSettings& settings, const StoredKey& key);
std::string& StoredFace(StoredSettings& settings, const StoredKey& key);
const std::string& StoredFace(const StoredSettings& settings, const StoredKey& key);

// Whether a save would write the same text for the key from both: a face
// counts up to its first null.
bool SameStoredValue(const StoredSettings& a, const StoredSettings& b, const StoredKey& key);
void CopyStoredValue(StoredSettings& to, const StoredSettings& from, const StoredKey& key);

// The values at library load: what memory holds before it met the file, and
// what the profile functions give for the keys a file lacks.
StoredSettings LibraryLoadSettings();

// FontSettings, less lastPreset, and back; the way back publishes the active
// font when it changed.
StoredSettings SettingsInMemory();
void PutSettingsInMemory(const StoredSettings& settings);
