#include "SettingsTexts.h"

#include <windows.h>

namespace settingstest {

Settings BuiltIn() {
  return Settings{0,
                  {0, 0, 0, "MS Shell Dlg"},
                  {{{-8, 4, 0, "MS Shell Dlg"},
                    {-21, 11, 0, "MS Shell Dlg"},
                    {-27, 14, 0, "MS Shell Dlg"},
                    {-35, 17, 0, "MS Shell Dlg"}}}};
}

namespace {
void AddLine(std::string& text, const char* key, const std::string& value) {
  text += key;
  text += '=';
  text += value;
  text += "\r\n";
}
void AddSection(std::string& text, const std::string& name) {
  text += '[';
  text += name;
  text += "]\r\n";
}
void AddFont(std::string& text, const Font& f) {
  AddLine(text, "Height", std::to_string(f.height));
  AddLine(text, "Width", std::to_string(f.width));
  AddLine(text, "Weight", std::to_string(f.weight));
  AddLine(text, "Face", f.face);
}
}  // namespace

std::string FileText(const Settings& s) {
  std::string text;
  AddSection(text, "Default");
  AddLine(text, "Mode", std::to_string(s.mode));
  AddFont(text, s.active);
  for (int n = 1; n <= 4; ++n) {
    AddSection(text, std::to_string(n));
    AddFont(text, s.presets[n - 1]);
  }
  return text;
}

std::wstring NoFolderText(long error, const std::string& path) {
  return L"Error " + std::to_wstring(error) + L", Unable to get create settings directory " +
         std::wstring(path.begin(), path.end()) + L".  Settings cant be saved";
}

std::wstring NoAppDataText(long error) {
  return L"Error " + std::to_wstring(error) + L", Unable to get APPDATA path.  Settings cant be saved";
}

void ForgetCachedProfile(const std::string& path) {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}

void PutSettingsFile(const std::string& content) {
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  ForgetCachedProfile(testsupport::SettingsFile());
  testsupport::WriteFile(testsupport::SettingsFile(), content);
}

}  // namespace settingstest
