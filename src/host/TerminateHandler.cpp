// std::terminate for the GNU C++ runtime linked into the DLL: end the process
// at once. Its default handler would write the uncaught exception's type to
// stderr, which a host's plug-in does not have, and needs the runtime's whole
// symbol demangler to do it. Linked into the DLL alone, never into tests.
#include <cstdlib>
#include <exception>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
#endif
