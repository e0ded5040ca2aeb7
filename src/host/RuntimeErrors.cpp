// The GNU C++ runtime's helpers that raise the standard library's errors
// (a string grown past its limit, a vector index out of range), for the DLL
// alone. The runtime's own versions build std::length_error and its kin,
// whose what() strings are reference-counted strings: that brings a second
// complete string implementation and the random-device code it shares an
// object with (about 80 KiB of the x86 DLL, 53 KiB of the x64 one) for errors
// that are defects and that the action code only shows by their text. These
// raise an error that carries the same text. Never linked into tests, which
// use the runtime's own.
#include <exception>
#include <new>

#if defined(__GLIBCXX__)
namespace {

class LibraryError : public std::exception {
 public:
  explicit LibraryError(const char* what) : what_(what != nullptr ? what : "std::exception") {}
  const char* what() const noexcept override { return what_; }

 private:
  const char* what_;  // the runtime passes string literals
};

}  // namespace

namespace std {
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_length_error(const char* what) { throw LibraryError(what); }
void __throw_logic_error(const char* what) { throw LibraryError(what); }
// The format's numbers are left unfilled: formatting them would bring the
// C library's printing back.
void __throw_out_of_range_fmt(const char* format, ...) { throw LibraryError(format); }
}  // namespace std
#endif
