// The host killed (a crash, Task Manager, power) at a random moment while the
// real DLL saves in a loop, or while start-up writes the file back: after
// every kill the file holds each of the user's values, those from before the
// save or after it, never a factory value, an empty or a cut-short file, and
// the next start reads them all. Each case is a few dozen kills of helper
// processes, and prints its figures.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "ChildStart.h"
#include "SettingsFiles.h"
#include "SharedFile.h"

using sharetest::Arch;

namespace {

enum class Moment { Saves, WriteBack };

struct KillCase {
  const char* name;
  Moment moment;
  unsigned seed;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

constexpr int kKillsPerCase = 40;

// The text with each face's value as change gives it.
template <typename Change>
std::string WithFaces(const std::string& text, Change change) {
  std::string changed;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    changed += line.rfind("Face=", 0) == 0 ? "Face=" + change(line.substr(5)) : line;
    if (end < text.size()) changed += "\r\n";
    start = end + 2;
  }
  return changed;
}

// The user's file, as start-up must write it back: the faces in quotes,
// which read as the same names.
std::string QuotedFaces(const std::string& text) {
  return WithFaces(text, [](const std::string& face) { return "\"" + face + "\""; });
}

std::string UnquotedFaces(const std::string& text) {
  return WithFaces(text, [](const std::string& face) {
    return face.size() >= 2 && face.front() == '"' && face.back() == '"' ? face.substr(1, face.size() - 2) : face;
  });
}

// A helper that this test kills: its output is dropped.
class KilledHelper {
 public:
  explicit KilledHelper(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    nowhere_ = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                           nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = nowhere_;
    startup.hStdError = nowhere_;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring command = L"\"" + sharetest::HelperPath(Arch::Own) + L"\" " + arguments;
    DWORD error = 0;
    started_ = testsupport::StartChild(command, nullptr, command.data(), true, 0, nullptr, startup, process_, error);
  }
  ~KilledHelper() {
    if (started_) {
      TerminateProcess(process_.hProcess, 99);
      WaitForSingleObject(process_.hProcess, 10000);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    CloseHandle(nowhere_);
  }
  KilledHelper(const KilledHelper&) = delete;
  KilledHelper& operator=(const KilledHelper&) = delete;

  bool started() const { return started_; }
  // Kills it; false when it had ended on its own already.
  bool Kill() {
    const bool running = WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 10000);
    return running;
  }

 private:
  HANDLE nowhere_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

class KillTest : public ::testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  void TearDown() override { testsupport::RemoveSettings(); }

  std::string Fixture() const {
    const std::string users = settingstest::FileText(sharetest::UsersSettings());
    return GetParam().moment == Moment::WriteBack ? QuotedFaces(users) : users;
  }
  // The arguments of a helper for this moment, its saves for this long; its
  // event is set just before the DLL's entry call.
  std::wstring Arguments(const sharetest::NamedEvent& loading, DWORD savesMs) const {
    return GetParam().moment == Moment::WriteBack
               ? L"start --loading " + loading.name()
               : L"actions " + std::to_wstring(savesMs) + L" 0 --loading " + loading.name();
  }
};

TEST_P(KillTest, EveryKillLeavesTheUsersValuesInTheFile) {
  const KillCase& c = GetParam();
  // A few starts unkilled: how long the entry call takes (the quickest, as a
  // first start in a prefix is slow), and that this moment writes the file.
  double entryMs = 1e9;
  for (int i = 0; i < (c.moment == Moment::WriteBack ? 3 : 1); ++i) {
    settingstest::PutSettingsFile(Fixture());
    DWORD code = 0;
    const std::string report = sharetest::RunHelper(Arch::Own, Arguments(sharetest::NamedEvent("calibrate"), 100), code);
    ASSERT_EQ(code, 0u) << report;
    if (c.moment == Moment::WriteBack) {
      ASSERT_GT(sharetest::ReportValue(report, "writes"), 0) << report;
    }
    entryMs = std::min(entryMs, sharetest::ReportValue(report, "entry_ms"));
  }
  // Saves: from the entry call into the loop; start-up: within the entry call.
  const DWORD window = DWORD(c.moment == Moment::Saves ? entryMs + 40 : entryMs + 1);

  std::mt19937 random(c.seed);
  std::uniform_int_distribution<DWORD> delay(0, window);
  int kills = 0, missed = 0, broken = 0;
  std::string firstBroken;
  const DWORD start = GetTickCount();
  for (int i = 0; i < kKillsPerCase; ++i) {
    settingstest::PutSettingsFile(Fixture());
    const sharetest::NamedEvent loading("loading");
    KilledHelper helper(Arguments(loading, 20000));
    ASSERT_TRUE(helper.started());
    ASSERT_TRUE(loading.WaitFor(30000));
    Sleep(delay(random));
    if (helper.Kill())
      ++kills;
    else
      ++missed;
    const std::string text = testsupport::ReadFile(testsupport::SettingsFileW());
    if (!sharetest::HoldsTheUsersValues(UnquotedFaces(text))) {
      ++broken;
      if (firstBroken.empty()) firstBroken = text.empty() ? "(empty)" : text;
    }
  }
  std::printf("%s: %d kills (%d after the helper had ended), %d broken files, kill window %lu ms, %.1f s\n", c.name,
              kills, missed, broken, static_cast<unsigned long>(window), (GetTickCount() - start) / 1000.0);
  EXPECT_EQ(broken, 0) << "the first broken file:\n" << firstBroken;
  EXPECT_GT(kills, kKillsPerCase / 2) << "most helpers ended before the kill: the case tests little";

  // The next start after the last kill reads every value and leaves no copy.
  DWORD code = 0;
  const std::string next = sharetest::RunHelper(Arch::Own, L"start", code);
  ASSERT_EQ(code, 0u) << next;
  EXPECT_EQ(sharetest::ReportValue(next, "fallbacks"), 0) << next;
  EXPECT_FALSE(testsupport::FileExists(testsupport::SettingsFile() + ".tmp"));
  EXPECT_TRUE(sharetest::HoldsTheUsersValues(UnquotedFaces(sharetest::SettingsFileText())));
}

INSTANTIATE_TEST_SUITE_P(Moments, KillTest,
                         ::testing::Values(KillCase{"DuringSaves1", Moment::Saves, 1},
                                           KillCase{"DuringSaves2", Moment::Saves, 2},
                                           KillCase{"DuringStartUpsWriteBack1", Moment::WriteBack, 3},
                                           KillCase{"DuringStartUpsWriteBack2", Moment::WriteBack, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
