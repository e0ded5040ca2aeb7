#pragma once
// The error that action code raises to have a message shown to the user.
#include <string>

class RprLibException {
 public:
  explicit RprLibException(std::string text, bool showToUser = true)
      : showToUser(showToUser), text_(std::move(text)) {}
  virtual ~RprLibException() = default;

  // The error text, narrow and NUL-terminated.
  virtual const char* message() const { return text_.c_str(); }

  bool showToUser;

 private:
  std::string text_;
};
