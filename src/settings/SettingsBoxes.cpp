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

std::wstring UnableToSave(DWORD error, const std::wstring& file) {
  return ErrorCode(error) + L", Unable to save settings to " + file + L".  ";
}

std::wstring FolderOf(const std::wstring& file) {
  const size_t slash = file.find_last_of(L'\\');
  return slash == std::wstring::npos ? file : file.substr(0, slash);
}

}  // namespace

void ShowNoAppDataError(DWORD error) {
  ShowSettingsError(ErrorCode(error) + L", Unable to get APPDATA path.  Settings cant be saved");
}

void ShowNoFolderError(DWORD error, const std::wstring& folder) {
  ShowSettingsError(ErrorCode(error) + L", Unable to get create settings directory " + folder +
                    L".  Settings cant be saved");
}

void ShowFileHeldError(DWORD error, const std::wstring& file) {
  ShowSettingsError(UnableToSave(error, file) +
                    L"Another program is holding the file: close it, and your changes are saved as soon as it is free.");
}

void ShowNoRoomError(DWORD error, const std::wstring& file) {
  ShowSettingsError(UnableToSave(error, file) +
                    L"There is no room on the disk: make some, and your changes are saved as soon as there is.");
}

void ShowWriteFailedError(DWORD error, const std::wstring& file) {
  ShowSettingsError(UnableToSave(error, file) +
                    L"The disk did not take the file: your changes are kept, and saved as soon as it does.");
}

void ShowReadOnlyFileError(DWORD error, const std::wstring& file) {
  ShowSettingsError(UnableToSave(error, file) +
                    L"The file is read-only: your changes are kept until the host closes, and saved at your next "
                    L"change once the file may be written.");
}

void ShowReadOnlyFolderError(DWORD error, const std::wstring& file) {
  ShowSettingsError(UnableToSave(error, file) + L"Its folder " + FolderOf(file) +
                    L" is read-only: your changes are kept until the host closes, and saved at your next change once "
                    L"the folder may be written.");
}

void ShowNotAFileError(DWORD error, const std::wstring& file) {
  ShowSettingsError(ErrorCode(error) + L", Unable to read or save settings at " + file +
                    L".  A folder has the file's name: put the file back, and your changes are saved at your next "
                    L"change.");
}
