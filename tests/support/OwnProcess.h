#pragma once
// A test whose subject lasts for the life of the process (a hook, once
// installed in a system DLL, stays; a DLL pinned at load keeps its detour;
// memory a library keeps for good) runs its case in a child process of its
// own, so that a test program run whole, in any order, still passes.
//
//   TEST_F(Fixture, Case) {
//     GLINTWORK_RUN_IN_OWN_PROCESS();
//     ...the case...
//   }
//
// The child is this program started again with only this test selected. In
// the process that started it the macro returns from the test body after the
// child's result has been reported as this test's: nothing on a pass, a skip
// as a skip, a failure with the child's exit code and output. Where the case
// is to run, the macro does nothing: in the child, and in a process that runs
// this one test alone (CTest starts one process per test), which needs no
// second process. A child that crashes fails the test at once with the
// exception's code (under Wine the test prefix has no crash debugger to hold it),
// and is named as the process that crashed. A child that Wine lost after it
// was created (ChildMark.h) is started again.
//
// A fixture whose SetUp does what the parent must not (loads the DLL, installs
// the hook) starts its SetUp with the macro too; the child is started once per
// test, whichever asks first.
#include <windows.h>

#include <string>

namespace testsupport {

// How long the child may take before it is ended and the test fails. Under
// the runner the child's bounds are the runner's, less a margin
// (GLINTWORK_OWN_PROCESS_BOUNDS), when they are shorter: the child is ended
// and reported here before the runner would end this whole program.
constexpr DWORD kOwnProcessTimeoutMs = 180 * 1000;

// When a child is started: unless this process runs the test alone (what
// every test wants), or always (the mechanism's own tests).
enum class OwnProcessWhen { UnlessAlone, Always };

// True in the process that started the child (the case ran there), false
// where the case is to run now.
bool RanInOwnProcess(OwnProcessWhen when = OwnProcessWhen::UnlessAlone, DWORD timeoutMs = kOwnProcessTimeoutMs);

// Whether this process is a child started by RanInOwnProcess.
bool IsOwnProcessChild();

// The --gtest_filter that selects the test of this full name ("Suite.Name")
// in the child. A filter has no escapes, so a character that the filter's
// syntax or the command line would take for its own is left to '?', any one
// character: a test whose name differs from another's only there cannot be
// run alone, and RanInOwnProcess fails it instead. The child checks that the
// test it runs is the one by its exact name, and a child that ran no test, or
// another, fails the test.
std::string OwnProcessFilter(const std::string& testName);

}  // namespace testsupport

#define GLINTWORK_RUN_IN_OWN_PROCESS()                 \
  do {                                                 \
    if (::testsupport::RanInOwnProcess()) return;      \
  } while (0)
