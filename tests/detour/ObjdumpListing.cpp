/*
 * Turns objdump's text back into runs of consecutive code bytes, with the offset, length and text
 * of each instruction kept. ReadListing reads the file in blocks, gathers characters into a line
 * and passes each finished line to one lambda, which either notes a symbol line or has ParseLine
 * split an instruction line. What the last symbol line said carries over to the instructions after
 * it: it decides whether they are left out and whether the next one kept is marked atSymbol.
 */
#include "ObjdumpListing.h"

#include <cstdio>
#include <memory>

namespace objdump {
namespace {

// The -1 lets ParseLine use one call both as the test for a digit and for its value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "  2bb0a1000:\t48 83 ec 28   \tsub    $0x28,%rsp": address, bytes, text.
// Symbol lines, section headers and blank lines do not have that shape.
bool ParseLine(const std::string& s, uint64_t& address, std::vector<uint8_t>& bytes,
               std::string& text) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  address = 0;
  size_t digits = 0;
  for (; i < s.size() && HexDigit(s[i]) >= 0; ++i, ++digits) address = address * 16 + HexDigit(s[i]);
  if (digits == 0 || i + 1 >= s.size() || s[i] != ':' || s[i + 1] != '\t') return false;
  i += 2;
  bytes.clear();
  // One space at most is skipped after each byte, so the padding or the tab ends the loop before a
  // mnemonic such as "add", whose letters are hex digits too.
  while (i + 1 < s.size() && HexDigit(s[i]) >= 0 && HexDigit(s[i + 1]) >= 0) {
    bytes.push_back(static_cast<uint8_t>(HexDigit(s[i]) * 16 + HexDigit(s[i + 1])));
    i += 2;
    if (i < s.size() && s[i] == ' ') ++i;
  }
  if (bytes.empty()) return false;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  text.assign(s, i, std::string::npos);
  return true;
}

}  // namespace

bool ReadListing(const std::string& path, std::vector<Run>& runs, std::string& error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  runs.clear();
  std::string line;
  std::vector<uint8_t> bytes;
  std::string text;
  char buffer[1 << 16];
  // mingw keeps its constructor and destructor lists, pointers, in .text;
  // their bytes are no code, so the lines under those symbols are left out.
  bool inPointerList = false;
  bool symbolSeen = false;  // since the last instruction line
  auto consume = [&]() {
    const size_t open = line.find(" <");
    // An operand such as "<f+0x10>" does not end in ">:", so its line goes on to ParseLine. For
    // "10 <f>:" open is 2 and the size 7, which leaves 7 - 2 - 4 = 1 character, "f".
    if (open != std::string::npos && line.size() > open + 3 && line.compare(line.size() - 2, 2, ">:") == 0) {
      const std::string symbol = line.substr(open + 2, line.size() - open - 4);
      inPointerList = symbol == ".ctors" || symbol == ".dtors" || symbol == "__CTOR_LIST__" ||
                      symbol == "__DTOR_LIST__";
      symbolSeen = true;
      return;
    }
    uint64_t address = 0;
    if (!ParseLine(line, address, bytes, text)) return;
    if (inPointerList) return;
    // A run at 0x1000 holding 4 bytes goes on only at 0x1004. Left-out pointer lists make such a
    // gap too.
    if (runs.empty() || runs.back().address + runs.back().bytes.size() != address) {
      runs.emplace_back();
      runs.back().address = address;
    }
    Run& run = runs.back();
    // The offset is the run's size before this instruction's bytes go in, so the insert must come
    // after.
    run.lines.push_back(Line{static_cast<uint32_t>(run.bytes.size()),
                             static_cast<uint8_t>(bytes.size()), text, symbolSeen});
    symbolSeen = false;
    run.bytes.insert(run.bytes.end(), bytes.begin(), bytes.end());
  };
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    for (size_t i = 0; i < n; ++i) {
      char c = buffer[i];
      if (c == '\n') {
        consume();
        line.clear();
      } else if (c != '\r') {
        line += c;
      }
    }
  }
  // The last line may lack its newline.
  if (!line.empty()) consume();
  if (runs.empty()) {
    error = "no instructions in " + path;
    return false;
  }
  return true;
}

}  // namespace objdump
