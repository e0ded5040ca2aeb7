// The public operations: one transaction at a time, owned by the thread that
// opened it, applied all at once by the commit or not at all.
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CodeMemory.h"
#include "Hook.h"
#include "HookTable.h"
#include "NearMemory.h"
#include "TargetResolver.h"
#include "Threads.h"
#include "Trampoline.h"
#include "detours.h"

namespace detour {
namespace {

struct Operation {
  bool attach = false;
  PVOID* pointer = nullptr;
  Hook* hook = nullptr;  // attach: built for this transaction; detach: a committed one
  DWORD previousProtection = 0;
};

struct Transaction {
  LONG error = NO_ERROR;
  std::vector<Operation> operations;
  EnlistedThreads threads;
};

// The id of the thread whose transaction is open; 0 when none is.
std::atomic<DWORD> g_owner{0};

Transaction& Current() {
  static Transaction transaction;
  return transaction;
}

bool CallerOwnsTransaction() { return g_owner.load() == GetCurrentThreadId(); }

// The first failure sticks; every later call of the transaction reports it.
LONG Fail(LONG error) {
  Transaction& t = Current();
  if (t.error == NO_ERROR) t.error = error;
  return t.error;
}

// Ends the transaction without applying it.
void Discard() {
  Transaction& t = Current();
  for (Operation& op : t.operations) {
    if (!op.attach) continue;
    FreeSlot(op.hook->slot);
    delete op.hook;
  }
  t.operations.clear();
  t.threads.Clear();
  t.error = NO_ERROR;
  g_owner.store(0);
}

bool OverlapsPending(const uint8_t* start, size_t size) {
  for (const Operation& op : Current().operations)
    if (op.attach && CodeOverlaps(*op.hook, start, size)) return true;
  return false;
}

void WriteRelay(uint8_t* at, const void* detour) {
  // jmp [rip+0] with the detour's address right behind it.
  const uint8_t jump[6] = {0xFF, 0x25, 0, 0, 0, 0};
  std::memcpy(at, jump, sizeof jump);
  const uint64_t address = reinterpret_cast<uintptr_t>(detour);
  std::memcpy(at + sizeof jump, &address, sizeof address);
}

// Everything an attach needs, prepared before the commit holds any thread.
LONG PrepareAttach(PVOID* pointer, PVOID detour) {
  Transaction& t = Current();
  t.operations.reserve(t.operations.size() + 1);
  uint8_t* target = nullptr;
  LONG error = ResolveTarget(static_cast<uint8_t*>(*pointer), kNativeArch, target);
  if (error != NO_ERROR) return error;

  TrampolinePlan plan;
  error = PlanTrampoline(target, kNativeArch, plan);
  if (error != NO_ERROR) return error;
  const size_t span = plan.movedLength > kPatchSize ? plan.movedLength : kPatchSize;
  if (hook_table::Overlaps(target, span) || OverlapsPending(target, span)) return ERROR_INVALID_BLOCK;

  auto hook = std::make_unique<Hook>();
  hook->target = target;
  hook->detour = detour;
  hook->originalPointer = *pointer;
  hook->movedLength = plan.movedLength;
  const uintptr_t patchEnd = reinterpret_cast<uintptr_t>(target) + kPatchSize;
  hook->hasRelay = !InRel32Reach(patchEnd, reinterpret_cast<uintptr_t>(detour));
  if (hook->hasRelay) RequireReach(plan, reinterpret_cast<uintptr_t>(target));

  hook->slot = AllocateSlot(plan.lowest, plan.highest, reinterpret_cast<uintptr_t>(target));
  if (hook->slot == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  uint8_t image[kSlotSize];
  std::memset(image, 0xCC, sizeof image);
  EmitTrampoline(plan, hook->slot, image, *hook);
  if (hook->hasRelay) WriteRelay(image + kRelayOffset, detour);
  if (!WriteSlot(hook->slot, image, sizeof image)) {
    FreeSlot(hook->slot);
    return ERROR_NOT_ENOUGH_MEMORY;
  }

  std::memcpy(hook->originalBytes, target, kPatchSize);
  const uintptr_t jumpTo = hook->hasRelay ? reinterpret_cast<uintptr_t>(hook->slot + kRelayOffset)
                                          : reinterpret_cast<uintptr_t>(detour);
  EncodeJump32(reinterpret_cast<uintptr_t>(target), jumpTo, hook->patchBytes);
  t.operations.push_back(Operation{true, pointer, hook.release(), 0});
  return NO_ERROR;
}

// Where a thread stopped at ip must go on for the transaction's code changes
// to keep its meaning; ip itself when nowhere else. Runs while threads are held.
uintptr_t MovedInstructionPointer(uintptr_t ip) {
  for (const Operation& op : Current().operations) {
    const Hook& hook = *op.hook;
    const uintptr_t slot = reinterpret_cast<uintptr_t>(hook.slot);
    if (op.attach) {
      const uintptr_t target = reinterpret_cast<uintptr_t>(hook.target);
      if (ip < target || ip >= target + kPatchSize) continue;
      for (size_t i = 0; i < hook.pointCount; ++i)
        if (hook.points[i].copyStart && hook.points[i].original == ip) return slot + hook.points[i].offset;
    } else {
      if (hook.hasRelay && ip == slot + kRelayOffset) return reinterpret_cast<uintptr_t>(hook.detour);
      if (ip < slot || ip >= slot + hook.trampolineSize) continue;
      for (size_t i = 0; i < hook.pointCount; ++i)
        if (slot + hook.points[i].offset == ip) return hook.points[i].original;
    }
  }
  return ip;
}

LONG Commit() {
  Transaction& t = Current();
  size_t attaches = 0;
  for (const Operation& op : t.operations) attaches += op.attach ? 1 : 0;
  hook_table::Reserve(attaches);

  for (size_t i = 0; i < t.operations.size(); ++i) {
    Operation& op = t.operations[i];
    const LONG error = MakeWritable(op.hook->target, kPatchSize, op.previousProtection);
    if (error == NO_ERROR) continue;
    while (i-- > 0)
      RestoreProtection(t.operations[i].hook->target, kPatchSize, t.operations[i].previousProtection);
    return error;
  }

  // Nothing below allocates, takes a lock or fails until the threads resume.
  t.threads.SuspendAll();
  for (const Operation& op : t.operations) {
    Hook& hook = *op.hook;
    if (op.attach) {
      // The pointer first: a caller of the trampoline meets untouched code.
      *op.pointer = hook.slot;
      std::memcpy(hook.target, hook.patchBytes, kPatchSize);
    } else {
      // The code first: the detour, still running, keeps a road to the target.
      std::memcpy(hook.target, hook.originalBytes, kPatchSize);
      *op.pointer = hook.originalPointer;
    }
    FlushCode(hook.target, kPatchSize);
  }
  t.threads.MoveInstructionPointers(MovedInstructionPointer);
  t.threads.ResumeAll();

  // Backwards: of two targets on one page, the first saw the page's own protection.
  for (size_t i = t.operations.size(); i-- > 0;)
    RestoreProtection(t.operations[i].hook->target, kPatchSize, t.operations[i].previousProtection);
  for (const Operation& op : t.operations) {
    if (op.attach) {
      hook_table::Add(op.hook);
    } else {
      hook_table::Remove(op.hook);
      FreeSlot(op.hook->slot);
      delete op.hook;
    }
  }
  t.operations.clear();
  Discard();
  return NO_ERROR;
}

}  // namespace
}  // namespace detour

using namespace detour;

LONG WINAPI DetourTransactionBegin(void) {
  DWORD expected = 0;
  if (g_owner.compare_exchange_strong(expected, GetCurrentThreadId())) {
    Current().error = NO_ERROR;
    return NO_ERROR;
  }
  // A second begin by the owner spoils its transaction; another thread's
  // begin has no transaction to spoil.
  if (expected == GetCurrentThreadId()) return Fail(ERROR_INVALID_OPERATION);
  return ERROR_INVALID_OPERATION;
}

LONG WINAPI DetourUpdateThread(HANDLE thread) {
  if (!CallerOwnsTransaction()) return ERROR_INVALID_OPERATION;
  if (Current().error != NO_ERROR) return Current().error;
  try {
    const LONG error = Current().threads.Add(thread);
    return error == NO_ERROR ? NO_ERROR : Fail(error);
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

LONG WINAPI DetourAttach(PVOID* pointer, PVOID detour) {
  if (!CallerOwnsTransaction()) return ERROR_INVALID_OPERATION;
  if (Current().error != NO_ERROR) return Current().error;
  if (pointer == nullptr || detour == nullptr || !IsWritablePointer(pointer) || *pointer == nullptr)
    return Fail(ERROR_INVALID_PARAMETER);
  try {
    const LONG error = PrepareAttach(pointer, detour);
    return error == NO_ERROR ? NO_ERROR : Fail(error);
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

LONG WINAPI DetourDetach(PVOID* pointer, PVOID detour) {
  if (!CallerOwnsTransaction()) return ERROR_INVALID_OPERATION;
  Transaction& t = Current();
  if (t.error != NO_ERROR) return t.error;
  if (pointer == nullptr || detour == nullptr || !IsWritablePointer(pointer))
    return Fail(ERROR_INVALID_PARAMETER);
  Hook* hook = hook_table::Find(*pointer, detour);
  for (const Operation& op : t.operations)
    if (op.hook == hook) hook = nullptr;  // already on its way out
  if (hook == nullptr) return Fail(ERROR_NOT_FOUND);
  // Someone else has rewritten our jump since: putting the old bytes back
  // would break their code.
  if (std::memcmp(hook->target, hook->patchBytes, kPatchSize) != 0) return Fail(ERROR_INVALID_BLOCK);
  try {
    t.operations.reserve(t.operations.size() + 1);
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  t.operations.push_back(Operation{false, pointer, hook, 0});
  return NO_ERROR;
}

LONG WINAPI DetourTransactionCommit(void) {
  if (!CallerOwnsTransaction()) return ERROR_INVALID_OPERATION;
  LONG error = Current().error;
  if (error == NO_ERROR) {
    try {
      error = Commit();
    } catch (const std::bad_alloc&) {
      error = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (error == NO_ERROR) return NO_ERROR;
  }
  Discard();
  return error;
}

LONG WINAPI DetourTransactionAbort(void) {
  if (!CallerOwnsTransaction()) return ERROR_INVALID_OPERATION;
  Discard();
  return NO_ERROR;
}
