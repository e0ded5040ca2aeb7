/*
 * Translates the Win32 error codes listed below into the spelling of their macros, as string
 * literals that the caller must not free; a code outside the list gives "unknown error", not null.
 */
#include "detours.h"

const char* WINAPI DetourErrorName(LONG error) {
  switch (error) {
    case NO_ERROR: return "NO_ERROR";
    case ERROR_INVALID_OPERATION: return "ERROR_INVALID_OPERATION";
    case ERROR_INVALID_PARAMETER: return "ERROR_INVALID_PARAMETER";
    case ERROR_INVALID_BLOCK: return "ERROR_INVALID_BLOCK";
    case ERROR_NOT_ENOUGH_MEMORY: return "ERROR_NOT_ENOUGH_MEMORY";
    case ERROR_INVALID_HANDLE: return "ERROR_INVALID_HANDLE";
    case ERROR_NOT_FOUND: return "ERROR_NOT_FOUND";
    case ERROR_ACCESS_DENIED: return "ERROR_ACCESS_DENIED";
    case ERROR_INVALID_ADDRESS: return "ERROR_INVALID_ADDRESS";
    case ERROR_NOACCESS: return "ERROR_NOACCESS";
  }
  return "unknown error";
}
