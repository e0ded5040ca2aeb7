#include "ui/NumberField.h"

#include <cstddef>
#include <limits>
#include <regex>
#include <vector>

namespace {

// The longest text that can hold an in-range value once its leading zeros are
// gone: a sign and ten digits.
constexpr size_t kLongestInRangeText = 11;

const std::regex& WholeNumberPattern() {
  // Compiled at the first read and kept: the live preview reads up to three
  // fields per keystroke.
  static const std::regex pattern("^[+-]?\\d+$", std::regex::ECMAScript);
  return pattern;
}

// The text with the zeros after its sign dropped, keeping one digit when all
// of them were zeros. It matches the pattern exactly when the text does, and
// no in-range value needs more than kLongestInRangeText characters of it.
std::string WithoutLeadingZeros(const std::string& text) {
  const size_t signLength = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  size_t firstKept = signLength;
  while (firstKept < text.size() && text[firstKept] == '0') ++firstKept;
  if (firstKept > signLength && firstKept == text.size()) --firstKept;  // "000" stays "0"
  return text.substr(0, signLength) + text.substr(firstKept);
}

}  // namespace

std::string ReadControlText(HWND window, int controlId) {
  HWND control = GetDlgItem(window, controlId);
  if (control == nullptr) return std::string();
  const int length = GetWindowTextLengthA(control);
  std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetWindowTextA(control, buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data());
}

bool ReadWholeNumber(HWND window, int controlId, int32_t& value) {
  const std::string text = WithoutLeadingZeros(ReadControlText(window, controlId));
  // A longer text is out of range if it is a number at all, and the regex
  // engine matches recursively: a pasted page of digits would overflow the
  // stack of the host's user-interface thread.
  if (text.size() > kLongestInRangeText) return false;
  try {
    if (!std::regex_match(text, WholeNumberPattern())) return false;
  } catch (const std::exception&) {
    return false;  // the engine gave up (resources); treat as not a number
  }

  const bool negative = text[0] == '-';
  int64_t magnitude = 0;
  for (char c : text) {
    if (c == '+' || c == '-') continue;
    magnitude = magnitude * 10 + (c - '0');
  }
  const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min()) : std::numeric_limits<int32_t>::max();
  if (magnitude > limit) return false;
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}
