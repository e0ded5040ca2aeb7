#pragma once
// The real settings file of the prefix's user, for tests that load the DLL.
#include <string>

namespace testsupport {

// The local application-data folder, e.g. C:\users\<user>\AppData\Local.
std::string LocalAppData();
// <LocalAppData>\Harrowfen, <...>\Harrowfen\Glintwork and the settings file.
std::string HarrowfenFolder();
std::string GlintworkFolder();
std::string SettingsFile();
// The same by their UTF-16 path, which holds whatever the folder's name holds.
std::wstring LocalAppDataW();
std::wstring SettingsFileW();
// ANSI text (the process's code page) as UTF-16.
std::wstring WideText(const std::string& ansi);

// Removes the Harrowfen folder (or a plain file of that name) with all it holds.
void RemoveSettings();
bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// The same by UTF-16 paths.
std::string ReadFile(const std::wstring& path);
void WriteFile(const std::wstring& path, const std::string& content);
void RemoveTree(const std::wstring& path);

}  // namespace testsupport
