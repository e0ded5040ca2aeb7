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
// second process.
//
// A fixture whose SetUp does what the parent must not (loads the DLL, installs
// the hook) starts its SetUp with the macro too; the child is started once per
// test, whichever asks first.
#include <windows.h>

namespace testsupport {

// How long the child may take before it is ended and the test fails.
constexpr DWORD kOwnProcessTimeoutMs = 180 * 1000;

// When a child is started: unless this process runs the test alone (what
// every test wants), or always (the mechanism's own tests).
enum class OwnProcessWhen { UnlessAlone, Always };

// True in the process that started the child (the case ran there), false
// where the case is to run now.
bool RanInOwnProcess(OwnProcessWhen when = OwnProcessWhen::UnlessAlone, DWORD timeoutMs = kOwnProcessTimeoutMs);

// Whether this process is a child started by RanInOwnProcess.
bool IsOwnProcessChild();

}  // namespace testsupport

#define GLINTWORK_RUN_IN_OWN_PROCESS()                 \
  do {                                                 \
    if (::testsupport::RanInOwnProcess()) return;      \
  } while (0)
