#include "settings/FontSettings.h"

const std::array<FactoryPreset, kPresetCount> FactoryPresets = {{
    {-8, 4, 0, kStandardDialogFace},
    {-21, 11, 0, kStandardDialogFace},
    {-27, 14, 0, kStandardDialogFace},
    {-35, 17, 0, kStandardDialogFace},
}};

FontSettingsState::FontSettingsState() {
  for (int i = 0; i < kPresetCount; ++i) presets[i] = FactoryPresets[i].ToSpec();
}

// Constructed during static initialisation, before the host calls the entry.
FontSettingsState FontSettings;
