#include "PluginState.h"

#include <new>

#include "host/CommandRegistry.h"
#include "host/HostApi.h"
#include "settings/ActiveFontCell.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"
#include "ui/FontFamilyList.h"

namespace testsupport {

void ResetPluginState() {
  HostApi = HostApiState{};

  // No host holds the records of an earlier test: its stand-in host is gone.
  delete records;
  records = nullptr;
  const int32_t granularity = byId.granularity;
  byId.~GrowBuffer();
  new (&byId) GrowBuffer(granularity);
  minId = 0;
  maxId = 0;
  customActionInfo = {};

  const FontSettingsState atLoad;
  FontSettings.mode = atLoad.mode.load();
  FontSettings.activeFont = atLoad.activeFont;
  FontSettings.lastPreset = atLoad.lastPreset;
  FontSettings.presets = atLoad.presets;
  PublishActiveFont();
  SettingsPath[0] = L'\0';
  DropSettingsWork();

  FontFamilyList.clear();
  FontFamilyList.shrink_to_fit();
}

}  // namespace testsupport
