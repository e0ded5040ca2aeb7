#pragma once
// The process-wide settings state: mode, active font, last applied preset and
// the four presets. Every subsystem reads and writes the fields directly.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

struct FontSpec {
  int32_t height = 0;  // as lfHeight
  int32_t width = 0;   // as lfWidth
  int32_t weight = 0;  // as lfWeight
  std::string face;    // narrow, ANSI code page

  bool operator==(const FontSpec&) const = default;
};

enum OverrideMode : int32_t {
  Normal = 0,
  Allowlist = 1,
  Blocklist = 2,
};

constexpr int kPresetCount = 4;

// Factory values; preset n (1 to 4) is FactoryPresets[n - 1].
struct FactoryPreset {
  int32_t height;
  int32_t width;
  int32_t weight;
  const char* face;

  FontSpec ToSpec() const { return FontSpec{height, width, weight, face}; }
};
extern const std::array<FactoryPreset, kPresetCount> FactoryPresets;

inline constexpr const char* kStandardDialogFace = "MS Shell Dlg";

struct FontSettingsState {
  // Any value may come from the file and is kept; FontHook reads it on any
  // thread, so it is atomic (a plain load on x86, never torn).
  std::atomic<int32_t> mode{Normal};
  // Written on the user-interface thread only. Every writer calls
  // PublishActiveFont() afterwards so that FontHook sees the change.
  FontSpec activeFont{0, 0, 0, kStandardDialogFace};
  int32_t lastPreset = 0;
  // Preset n (1 to 4) is presets[n - 1].
  std::array<FontSpec, kPresetCount> presets;

  FontSettingsState();
};

extern FontSettingsState FontSettings;
