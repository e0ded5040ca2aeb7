#pragma once
// settings.ini's bytes as the Windows profile functions lay them out, so that
// a save can make the file's new bytes itself and write them in one checked
// write, where each profile write would open, parse and rewrite the file and
// report success even when the disk took only part of it.
//
// A line is what lies between two line breaks (CR, LF or CR LF); white space
// (tab, LF, VT, FF, CR, space and the DOS end-of-file mark 0x1A) around it
// does not count, and blank lines are nobody's. A line that starts with '['
// and has a ']' after it heads the section named between them (up to the last
// ']', white space around the name aside); any other line is a key: its name
// up to the first '=', its value after it. Names are compared as the profile
// functions compare them: ignoring case, and only up to a null character. A
// key belongs to the first section of its name, and its first line of its
// name there is the one that counts.
//
// The file keeps its encoding, told by its byte-order mark: UTF-8, UTF-16
// little- or big-endian, and otherwise the ANSI code page.
#include <string>

#include "settings/StoredSettings.h"

// The keys whose line holds exactly the text that a save writes for them from
// `values` (the name in any case, white space around it aside).
StoredKeySet KeysInSaveForm(const std::string& file, const StoredSettings& values);

// `file` with each key of `keys` set to its save text from `values`: its line
// rewritten as name=text (the file's spelling of the name kept), or, where
// the file lacks it, a new line after the last line of its section, or a new
// section at the end of the file, in the order of the key table. Every other
// byte stays as it was.
std::string WithKeysSet(const std::string& file, const StoredSettings& values, const StoredKeySet& keys);
