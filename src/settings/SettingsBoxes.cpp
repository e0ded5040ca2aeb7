#include "settings/SettingsBoxes.h"

#include <cstring>

#include "host/HostApi.h"
#include "settings/DecimalText.h"

namespace {

constexpr size_t kBoxTextUnits = 512;

void ShowSettingsError(const std::wstring& text) {
  wchar_t buffer[kBoxTextUnits];
  const size_t units = text.size() < kBoxTextUnits ? text.size() : kBoxTextUnits - 1;
  std::memcpy(buffer, text.data(), units * sizeof(wchar_t));
  buffer[units] = L'\0';
  MessageBoxW(HostApi.mainWindow, buffer, nullptr, MB_ICONERROR | MB_TOPMOST);
}

std::wstring ErrorCode(DWORD error) { return L"Error " + DecimalText<wchar_t>(static_cast<int32_t>(error)); }

}  // namespace

void ShowNoAppDataError(DWORD error) {
  ShowSettingsError(ErrorCode(error) + L", Unable to get APPDATA path.  Settings cant be saved");
}

void ShowNoFolderError(DWORD error, const std::wstring& folder) {
  ShowSettingsError(ErrorCode(error) + L", Unable to get create settings directory " + folder +
                    L".  Settings cant be saved");
}

void ShowFileHeldError(DWORD error, const std::wstring& file) {
  ShowSettingsError(ErrorCode(error) + L", Unable to save settings to " + file +
                    L".  Another program is holding the file: close it, and your changes are saved as soon as it is "
                    L"free.");
}
