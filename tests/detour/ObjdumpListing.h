#pragma once
// Reads objdump's disassembly (-d -z --insn-width=16) back into the code
// bytes it covered and the instruction boundaries it chose.
#include <cstdint>
#include <string>
#include <vector>

namespace objdump {

struct Line {
  uint32_t offset = 0;  // into the run's bytes
  uint8_t length = 0;
  std::string text;     // objdump's mnemonic and operands
  bool atSymbol = false;  // a symbol names this address: objdump starts afresh here
};

// Instructions at consecutive addresses; a gap (another section) starts a new run.
struct Run {
  uint64_t address = 0;
  std::vector<uint8_t> bytes;
  std::vector<Line> lines;
};

// False when the file cannot be read; error says why.
bool ReadListing(const std::string& path, std::vector<Run>& runs, std::string& error);

}  // namespace objdump
