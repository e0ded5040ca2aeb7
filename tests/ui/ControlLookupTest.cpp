// How often the real plug-in looks its settings window's controls up by id.
// Under Wine every such lookup is a call to the Wine server; the window takes
// each control's handle once, when it is created, and never again: not per
// font name while the face boxes fill, not per keystroke, not per command.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ImportPatch.h"
#include "OwnProcess.h"
#include "SettingsWindowDriver.h"

using namespace uitest;

namespace {

// Calls of the lookup-by-id functions that the plug-in itself made.
int lookups = 0;

HWND WINAPI CountedGetDlgItem(HWND window, int id);
LRESULT WINAPI CountedSendDlgItemMessageA(HWND window, int id, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CountedSendDlgItemMessageW(HWND window, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI CountedSetDlgItemTextA(HWND window, int id, LPCSTR text);
UINT WINAPI CountedGetDlgItemTextA(HWND window, int id, LPSTR text, int size);

void* originalGetDlgItem = nullptr;
void* originalSendDlgItemMessageA = nullptr;
void* originalSendDlgItemMessageW = nullptr;
void* originalSetDlgItemTextA = nullptr;
void* originalGetDlgItemTextA = nullptr;

HWND WINAPI CountedGetDlgItem(HWND window, int id) {
  ++lookups;
  return reinterpret_cast<decltype(&GetDlgItem)>(originalGetDlgItem)(window, id);
}
LRESULT WINAPI CountedSendDlgItemMessageA(HWND window, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  ++lookups;
  return reinterpret_cast<decltype(&SendDlgItemMessageA)>(originalSendDlgItemMessageA)(window, id, message, wParam,
                                                                                        lParam);
}
LRESULT WINAPI CountedSendDlgItemMessageW(HWND window, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  ++lookups;
  return reinterpret_cast<decltype(&SendDlgItemMessageW)>(originalSendDlgItemMessageW)(window, id, message, wParam,
                                                                                        lParam);
}
BOOL WINAPI CountedSetDlgItemTextA(HWND window, int id, LPCSTR text) {
  ++lookups;
  return reinterpret_cast<decltype(&SetDlgItemTextA)>(originalSetDlgItemTextA)(window, id, text);
}
UINT WINAPI CountedGetDlgItemTextA(HWND window, int id, LPSTR text, int size) {
  ++lookups;
  return reinterpret_cast<decltype(&GetDlgItemTextA)>(originalGetDlgItemTextA)(window, id, text, size);
}

// The controls that the window reads or writes: four panels of three number
// fields, a face box and a preview label, and three mode buttons.
constexpr int kTouchedControls = 4 * 5 + 3;

class ControlLookupTest : public SettingsCommandsTest {
 protected:
  // Loads the plug-in, then counts its lookups from here on. A function the
  // plug-in does not import it cannot call.
  void LoadCounting() {
    WriteSettings(SettingsWith(kTahomaPresets));
    Load();
    struct Counted {
      const char* name;
      void* replacement;
      void** original;
    };
    const Counted counted[] = {
        {"GetDlgItem", reinterpret_cast<void*>(&CountedGetDlgItem), &originalGetDlgItem},
        {"SendDlgItemMessageA", reinterpret_cast<void*>(&CountedSendDlgItemMessageA), &originalSendDlgItemMessageA},
        {"SendDlgItemMessageW", reinterpret_cast<void*>(&CountedSendDlgItemMessageW), &originalSendDlgItemMessageW},
        {"SetDlgItemTextA", reinterpret_cast<void*>(&CountedSetDlgItemTextA), &originalSetDlgItemTextA},
        {"GetDlgItemTextA", reinterpret_cast<void*>(&CountedGetDlgItemTextA), &originalGetDlgItemTextA},
    };
    for (const Counted& c : counted) {
      patches_.push_back(std::make_unique<ImportPatch>(host.module(), "user32.dll", c.name, c.replacement));
      *c.original = patches_.back()->original();
    }
    lookups = 0;
  }

  void TearDown() override {
    SettingsCommandsTest::TearDown();
    patches_.clear();
  }

 private:
  std::vector<std::unique_ptr<ImportPatch>> patches_;
};

TEST_F(ControlLookupTest, CreationLooksEachControlUpAtMostOnce) {
  // The DLL stays loaded, and its lookups patched, for the rest of the process.
  GLINTWORK_RUN_IN_OWN_PROCESS();
  LoadCounting();
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  const int names = ItemCount(kPanels[0].faceBox);
  ASSERT_GT(names, 0) << "the test prefix lists no font";
  // A lookup per name added, per field set or per preview would pass this
  // bound even with a handful of fonts: 4 boxes x names, 12 fields, 16 previews.
  EXPECT_LE(lookups, kTouchedControls) << "for " << names << " names in each face box";
}

// What a user does in the open window, none of which may look a control up.
struct Action {
  const char* name;
  enum { Type, Choose, Click } kind;
  int control;
  const char* text;
};

void PrintTo(const Action& action, std::ostream* os) { *os << action.name; }

class ControlLookupActionTest : public ControlLookupTest, public ::testing::WithParamInterface<Action> {};

TEST_P(ControlLookupActionTest, LooksNoControlUp) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  LoadCounting();
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  lookups = 0;
  const Action& action = GetParam();
  switch (action.kind) {
    case Action::Type: Type(action.control, action.text); break;
    case Action::Choose: Choose(action.control, 0); break;
    case Action::Click: Click(action.control); break;
  }
  EXPECT_EQ(lookups, 0);
}

INSTANTIATE_TEST_SUITE_P(Actions, ControlLookupActionTest,
                         ::testing::Values(Action{"TypeWeight", Action::Type, kPanels[1].weight, "700"},
                                           Action{"TypeInvalidHeight", Action::Type, kPanels[2].height, "x"},
                                           Action{"ChooseFace", Action::Choose, kPanels[3].faceBox, nullptr},
                                           Action{"Reset", Action::Click, kPanels[0].reset, nullptr},
                                           Action{"Mode", Action::Click, kBlocklistButton, nullptr},
                                           Action{"Apply", Action::Click, kApply, nullptr},
                                           Action{"Cancel", Action::Click, kCancel, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
