// Decodes real code at every instruction boundary that the cross binutils'
// objdump found where it reads code, not data (InStep below tells them
// apart), and expects objdump's length, its kind of control flow, and
// its targets of relative branches and RIP-relative operands. The listing
// (objdump -d -z --insn-width=16 of one binary, made on the Linux side by a
// fixture before this test) is named on the command line.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Decoder.h"
#include "ObjdumpListing.h"

namespace {

std::string gListing;  // the listing's name, from the command line

#if defined(_WIN64)
constexpr detour::Arch kArch = detour::Arch::X64;
#else
constexpr detour::Arch kArch = detour::Arch::X86;
#endif

std::string ListingPath(const std::string& name) {
  char exe[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string dir(exe, n);
  dir.resize(dir.find_last_of("\\/") + 1);
  return dir + "objdump-listings\\" + name + ".lst";
}

std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
    s += b;
  }
  return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// objdump writes an address bare when a symbol names it ("25774b310 <f>"),
// and with 0x where it has none, as in the stripped plug-in DLL.
bool ParseHex(const std::string& s, size_t at, uint64_t& value) {
  if (s.compare(at, 2, "0x") == 0) at += 2;
  size_t end = at;
  value = 0;
  for (; end < s.size() && std::isxdigit(static_cast<unsigned char>(s[end])); ++end) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[end])));
    value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return end > at;
}

// What objdump's text says about an instruction's flow and targets.
struct Reading {
  detour::Flow flow = detour::Flow::Next;
  bool direct = false;  // a relative branch, to `target`
  uint64_t target = 0;
  bool rip = false;     // a RIP-relative operand, resolving to `ripTarget`
  uint64_t ripTarget = 0;
};

Reading Read(const std::string& text) {
  using detour::Flow;
  Reading r;
  std::istringstream words(text);
  std::string mnemonic, operand;
  static const std::set<std::string> kPrefixes = {
      "data16", "data32", "addr16", "addr32", "lock", "rep", "repz", "repnz", "repe", "repne",
      "bnd", "notrack", "cs", "ds", "es", "ss", "fs", "gs", "xacquire", "xrelease"};
  while (words >> mnemonic && (StartsWith(mnemonic, "rex") || kPrefixes.count(mnemonic))) {
  }
  words >> operand;
  mnemonic = mnemonic.substr(0, mnemonic.find(','));  // "loopne,pt": a branch hint
  const bool indirect = StartsWith(operand, "*");
  if (StartsWith(mnemonic, "ljmp")) r.flow = Flow::JumpIndirect;
  else if (StartsWith(mnemonic, "lcall")) r.flow = Flow::CallIndirect;
  else if (StartsWith(mnemonic, "jmp")) r.flow = indirect ? Flow::JumpIndirect : Flow::JumpRel;
  else if (StartsWith(mnemonic, "call")) r.flow = indirect ? Flow::CallIndirect : Flow::CallRel;
  else if (StartsWith(mnemonic, "loop") || mnemonic == "jcxz" || mnemonic == "jecxz" ||
           mnemonic == "jrcxz")
    r.flow = Flow::LoopRel;
  else if (StartsWith(mnemonic, "j")) r.flow = Flow::CondJumpRel;
  else if (StartsWith(mnemonic, "ret") || StartsWith(mnemonic, "lret") ||
           StartsWith(mnemonic, "iret") || StartsWith(mnemonic, "sysret") ||
           StartsWith(mnemonic, "sysexit") || mnemonic == "rsm")
    r.flow = Flow::Return;
  else if (StartsWith(mnemonic, "int") || StartsWith(mnemonic, "ud") || mnemonic == "hlt" ||
           mnemonic == "into")
    r.flow = Flow::Trap;
  bool relative = r.flow == Flow::JumpRel || r.flow == Flow::CallRel ||
                  r.flow == Flow::CondJumpRel || r.flow == Flow::LoopRel;
  if (relative) r.direct = ParseHex(operand, 0, r.target);
  if (text.find("(%rip)") != std::string::npos) {
    size_t hash = text.find("# ");
    r.rip = hash != std::string::npos && ParseHex(text, hash + 2, r.ripTarget);
  }
  return r;
}

int64_t SignedField(const uint8_t* p, size_t size) {
  uint64_t v = 0;
  for (size_t i = 0; i < size; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  const uint64_t sign = 1ull << (8 * size - 1);
  return static_cast<int64_t>((v ^ sign) - sign);
}

struct Tally {
  size_t compared = 0;
  size_t objdumpBad = 0;
  size_t objdumpData = 0;
  size_t outOfStep = 0;
  size_t waitSplit = 0;
  size_t lonePrefix = 0;
  size_t branches = 0;
  size_t ripRelative = 0;
  size_t mismatches = 0;
};

// The decoder's flow, branch field and RIP-relative field against objdump's
// reading of the same bytes. Empty when they agree.
std::string CompareMeaning(const objdump::Run& run, const objdump::Line& line,
                           const detour::Instruction& insn, Tally& tally) {
  const uint8_t* at = run.bytes.data() + line.offset;
  const uint64_t address = run.address + line.offset;
  const uint64_t next = address + insn.length;
  Reading r = Read(line.text);
  if (insn.flow != r.flow)
    return "flow " + std::to_string(int(insn.flow)) + ", objdump's " + std::to_string(int(r.flow));
  if (r.direct) {
    if (insn.relSize == 0) return "no relative field";
    uint64_t target = next + SignedField(at + insn.relOffset, insn.relSize);
    if (insn.relSize == 2) target &= 0xFFFF;  // rel16 truncates the instruction pointer
    if (kArch == detour::Arch::X86) target &= 0xFFFFFFFFu;
    if (target != r.target) return "branch target differs";
    ++tally.branches;
  } else if (insn.relSize != 0) {
    return "relative field objdump does not see";
  }
  if (r.rip != (insn.ripDispOffset != 0)) return "RIP-relative operand disagrees";
  if (r.rip) {
    if (next + SignedField(at + insn.ripDispOffset, 4) != r.ripTarget)
      return "RIP-relative target differs";
    ++tally.ripRelative;
  }
  return {};
}

bool LostStep(const objdump::Line& line) {
  return line.text.find("(bad)") != std::string::npos || StartsWith(line.text, ".byte");
}

// Which of objdump's lines are instructions, told from data in .text (clang
// puts a switch's jump table there, after the function's code). objdump reads
// each section from its start, and from every symbol, one instruction after
// another. Bytes it cannot decode ("(bad)", ".byte") show it is in data; it
// goes on a byte further, where no instruction need begin, so its next lines
// are guesses. They count as instructions again only from an address known
// to begin one: a symbol, or the target of a relative branch or call on a
// line that counts. Per run, per line: true where objdump is in step.
std::vector<std::vector<bool>> InStep(const std::vector<objdump::Run>& runs) {
  std::unordered_map<uint64_t, std::pair<size_t, size_t>> lineAt;
  std::vector<std::vector<bool>> inStep(runs.size());
  std::vector<std::pair<size_t, size_t>> starts;
  for (size_t r = 0; r < runs.size(); ++r) {
    inStep[r].assign(runs[r].lines.size(), false);
    for (size_t i = 0; i < runs[r].lines.size(); ++i) {
      lineAt.emplace(runs[r].address + runs[r].lines[i].offset, std::make_pair(r, i));
      if (i == 0 || runs[r].lines[i].atSymbol) starts.emplace_back(r, i);
    }
  }
  while (!starts.empty()) {
    auto [r, i] = starts.back();
    starts.pop_back();
    for (; i < runs[r].lines.size() && !inStep[r][i] && !LostStep(runs[r].lines[i]); ++i) {
      inStep[r][i] = true;
      const Reading reading = Read(runs[r].lines[i].text);
      if (!reading.direct) continue;
      // A target inside one of objdump's lines is no boundary it saw: nothing to compare there.
      const auto target = lineAt.find(reading.target);
      if (target != lineAt.end()) starts.push_back(target->second);
    }
  }
  return inStep;
}

// One objdump instruction against the decoder. Returns false on a mismatch.
bool Agrees(const objdump::Run& run, size_t index, bool inStep, Tally& tally, std::string& why) {
  const objdump::Line& line = run.lines[index];
  const uint8_t* at = run.bytes.data() + line.offset;
  const size_t left = run.bytes.size() - line.offset;
  // objdump found no instruction here: its length says nothing.
  if (line.text.find("(bad)") != std::string::npos) {
    ++tally.objdumpBad;
    return true;
  }
  // objdump will not decode across a symbol: the last bytes before one come
  // out as ".byte". mingw puts its constructor and destructor lists (data) in
  // .text, and their ends are such bytes.
  if (StartsWith(line.text, ".byte")) {
    ++tally.objdumpData;
    return true;
  }
  if (!inStep) {
    ++tally.outOfStep;
    return true;
  }
  ++tally.compared;
  detour::Instruction insn;
  bool ok = detour::Decode(at, left, kArch, insn);
  if (ok && insn.length == line.length) {
    why = CompareMeaning(run, line, insn, tally);
    if (!why.empty()) why = Hex(at, line.length) + "  (" + line.text + "): " + why;
    return why.empty();
  }

  // objdump shows fwait (9B) and the x87 instruction after it as one "fstcw"
  // and the like; the CPU runs two instructions, and so does the decoder.
  if (at[0] == 0x9B && line.length > 1 && ok && insn.length == 1) {
    detour::Instruction rest;
    if (detour::Decode(at + 1, left - 1, kArch, rest) && rest.length == line.length - 1) {
      ++tally.waitSplit;
      return true;
    }
  }
  // objdump shows a REX prefix that another prefix follows as an instruction
  // of its own; the CPU ignores that REX and takes it into the instruction.
  if (line.length == 1 && StartsWith(line.text, "rex") && line.text.find(' ') == std::string::npos &&
      ok && index + 1 < run.lines.size() && insn.length == 1 + run.lines[index + 1].length) {
    ++tally.lonePrefix;
    return true;
  }
  why = Hex(at, line.length) + "  (" + line.text + "): decoder " +
        (ok ? std::to_string(insn.length) + " bytes" : std::string("refused"));
  return false;
}

TEST(DecoderAgreesWithObjdump, AtEveryInstruction) {
  ASSERT_FALSE(gListing.empty()) << "usage: decoder_objdump_tests <listing name>";
  std::vector<objdump::Run> runs;
  std::string error;
  ASSERT_TRUE(objdump::ReadListing(ListingPath(gListing), runs, error)) << error;

  const std::vector<std::vector<bool>> inStep = InStep(runs);
  Tally tally;
  std::vector<std::string> shown;
  for (size_t r = 0; r < runs.size(); ++r) {
    const objdump::Run& run = runs[r];
    for (size_t i = 0; i < run.lines.size(); ++i) {
      std::string why;
      if (Agrees(run, i, inStep[r][i], tally, why)) continue;
      ++tally.mismatches;
      if (shown.size() < 40) {
        char address[32];
        std::snprintf(address, sizeof address, "%llx: ",
                      static_cast<unsigned long long>(run.address + run.lines[i].offset));
        shown.push_back(address + why);
      }
    }
  }
  for (const std::string& s : shown) std::printf("mismatch %s\n", s.c_str());
  std::printf("%s: %zu instructions compared (%zu relative branches and %zu RIP-relative "
              "operands checked against objdump's targets), %zu mismatches; not compared: "
              "%zu that objdump marks (bad), %zu it shows as .byte, %zu after those before "
              "a symbol or branch target (data); fwait split from the next instruction: %zu; "
              "REX shown alone: %zu\n",
              gListing.c_str(), tally.compared, tally.branches, tally.ripRelative,
              tally.mismatches, tally.objdumpBad, tally.objdumpData, tally.outOfStep,
              tally.waitSplit, tally.lonePrefix);
  EXPECT_GT(tally.compared, 0u);
  EXPECT_EQ(tally.mismatches, 0u);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) gListing = argv[1];
  return RUN_ALL_TESTS();
}
