#include "settings/StoredSettings.h"

#include <cstring>

#include "settings/ActiveFontCell.h"

namespace {

constexpr const wchar_t* FieldName(StoredField field) {
  switch (field) {
    case StoredField::Mode: return L"Mode";
    case StoredField::Height: return L"Height";
    case StoredField::Width: return L"Width";
    case StoredField::Weight: return L"Weight";
    case StoredField::Face: break;
  }
  return L"Face";
}

constexpr std::array<StoredKey, kStoredKeyCount> MakeStoredKeys() {
  constexpr const wchar_t* kSections[kPresetCount + 1] = {L"Default", L"1", L"2", L"3", L"4"};
  constexpr StoredField kFontFields[] = {StoredField::Height, StoredField::Width, StoredField::Weight,
                                         StoredField::Face};
  std::array<StoredKey, kStoredKeyCount> keys{};
  keys[kModeKey] = StoredKey{kSections[0], FieldName(StoredField::Mode), 0, StoredField::Mode};
  size_t at = kModeKey + 1;
  for (int preset = 0; preset <= kPresetCount; ++preset)
    for (const StoredField field : kFontFields) keys[at++] = StoredKey{kSections[preset], FieldName(field), preset, field};
  return keys;
}

template <typename Settings>
auto& FontOf(Settings& settings, const StoredKey& key) {
  return key.preset == 0 ? settings.activeFont : settings.presets[key.preset - 1];
}

template <typename Settings>
auto& NumberOf(Settings& settings, const StoredKey& key) {
  auto& font = FontOf(settings, key);
  return key.field == StoredField::Mode     ? settings.mode
         : key.field == StoredField::Height ? font.height
         : key.field == StoredField::Width  ? font.width
                                            : font.weight;
}

// The face as a save writes it: up to its first null.
size_t FaceLength(const std::string& face) { return std::strlen(face.c_str()); }

}  // namespace

const std::array<StoredKey, kStoredKeyCount> kStoredKeys = MakeStoredKeys();

int32_t& StoredNumber(StoredSettings& settings, const StoredKey& key) { return NumberOf(settings, key); }
int32_t StoredNumber(const StoredSettings& settings, const StoredKey& key) { return NumberOf(settings, key); }
std::string& StoredFace(StoredSettings& settings, const StoredKey& key) { return FontOf(settings, key).face; }
const std::string& StoredFace(const StoredSettings& settings, const StoredKey& key) { return FontOf(settings, key).face; }

bool SameStoredValue(const StoredSettings& a, const StoredSettings& b, const StoredKey& key) {
  if (key.field != StoredField::Face) return StoredNumber(a, key) == StoredNumber(b, key);
  const std::string& faceA = StoredFace(a, key);
  const std::string& faceB = StoredFace(b, key);
  const size_t length = FaceLength(faceA);
  return length == FaceLength(faceB) && std::memcmp(faceA.data(), faceB.data(), length) == 0;
}

void CopyStoredValue(StoredSettings& to, const StoredSettings& from, const StoredKey& key) {
  if (key.field == StoredField::Face)
    StoredFace(to, key) = StoredFace(from, key);
  else
    StoredNumber(to, key) = StoredNumber(from, key);
}

StoredSettings LibraryLoadSettings() {
  const FontSettingsState atLoad;
  return StoredSettings{atLoad.mode.load(), atLoad.activeFont, atLoad.presets};
}

StoredSettings SettingsInMemory() {
  return StoredSettings{FontSettings.mode.load(), FontSettings.activeFont, FontSettings.presets};
}

void PutSettingsInMemory(const StoredSettings& settings) {
  FontSettings.mode.store(settings.mode);
  FontSettings.presets = settings.presets;
  if (FontSettings.activeFont == settings.activeFont) return;
  FontSettings.activeFont = settings.activeFont;
  PublishActiveFont();
}
