"""The release archive as scripts/package.sh makes it: CPack over both build
trees gives one ZIP named after the version, holding both DLLs (each of its
own architecture, byte for byte as built, stripped, with no debug sections but
a link to its debug file, which stays in the build folder), INSTALL.txt and
LICENSE. CPack's install step builds nothing: package.sh builds the DLLs
alone, in parallel, beforehand."""
import binascii
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

SKIP = 77
MACHINE = {"reaper_Glintwork_x64.dll": 0x8664, "reaper_Glintwork_x32.dll": 0x014C}


def pe_machine(data):
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, offset + 4)[0]


def pe_sections(data):
    """The COFF header's symbol count, and (name, bytes) of every section, long
    names (a "/offset" into the string table after the symbols) resolved."""
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    count, symbols_at, symbol_count, optional_size = struct.unpack_from("<2xHxxxxIIH", data, offset + 4)
    strings_at = symbols_at + 18 * symbol_count
    table = offset + 24 + optional_size
    sections = []
    for i in range(count):
        raw_name, virtual_size, _, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        name = raw_name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and name[1:].isdigit() and symbols_at:
            start = strings_at + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode("ascii", "replace")
        sections.append((name, data[raw_at:raw_at + min(virtual_size or raw_size, raw_size)]))
    return symbol_count, sections


def lean_failures(name, data, bin_folder):
    """What keeps a DLL from being the lean release one: symbols, debug sections,
    or no link to a matching debug file beside the built DLL."""
    failures = []
    symbol_count, sections = pe_sections(data)
    if symbol_count:
        failures.append(f"{name} is not stripped: {symbol_count} symbols")
    debug = [n for n, _ in sections if n.startswith(".debug") or n.startswith(".zdebug")]
    if debug:
        failures.append(f"{name} carries debug sections {debug}")
    links = [content for n, content in sections if n == ".gnu_debuglink"]
    if len(links) != 1:
        failures.append(f"{name} has {len(links)} debug links, expected 1")
        return failures
    link = links[0]
    file_name = link[:link.index(b"\0")].decode()
    crc = struct.unpack_from("<I", link, (link.index(b"\0") + 4) & ~3)[0]
    debug_file = os.path.join(bin_folder, file_name)
    if file_name != name + ".debug":
        failures.append(f"{name} links to debug file {file_name!r}, expected {name}.debug")
    elif not os.path.exists(debug_file):
        failures.append(f"{name}'s debug file {debug_file} is missing")
    else:
        debug_data = open(debug_file, "rb").read()
        if binascii.crc32(debug_data) != crc:
            failures.append(f"{debug_file} does not match the checksum in {name}")
        if not any(n == ".debug_info" for n, _ in pe_sections(debug_data)[1]):
            failures.append(f"{debug_file} holds no .debug_info")
    return failures


def cache_value(tree, name):
    with open(os.path.join(tree, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return None


def targets_built_by_install(tree):
    """The targets that CPack's install step would build first, read from a dry
    run of the Makefile generator's "preinstall" target (which CPack runs), or
    None under another generator."""
    make = cache_value(tree, "CMAKE_MAKE_PROGRAM")
    if cache_value(tree, "CMAKE_GENERATOR") != "Unix Makefiles" or not make:
        return None
    run = subprocess.run([make, "-n", "-C", tree, "preinstall"], capture_output=True, text=True)
    return sorted(set(re.findall(r"CMakeFiles/([^/\s]+)\.dir/build\.make", run.stdout)))


def main():
    cpack, x64_tree, x86_tree, version = sys.argv[1:5]
    built = {"reaper_Glintwork_x64.dll": os.path.join(x64_tree, "bin", "reaper_Glintwork_x64.dll"),
             "reaper_Glintwork_x32.dll": os.path.join(x86_tree, "bin", "reaper_Glintwork_x32.dll")}
    for path in built.values():
        if not os.path.exists(path):
            print(f"SKIP: {path} is not built (the archive needs both build trees)")
            return SKIP

    failures = []
    for tree in (x64_tree, x86_tree):
        built_first = targets_built_by_install(tree)
        if built_first:
            failures.append(f"CPack's install step in {tree} builds the tree's targets first "
                            f"({', '.join(built_first[:5])}, ...) instead of installing the DLL as built")
    if failures:
        # Running CPack now would build the whole tree, one target at a time.
        for f in failures:
            print("FAIL:", f)
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        projects = f"{x64_tree};Glintwork;ALL;/;{x86_tree};Glintwork;ALL;/"
        run = subprocess.run([cpack, "--config", os.path.join(x64_tree, "CPackConfig.cmake"), "-B", tmp,
                              "-D", f"CPACK_INSTALL_CMAKE_PROJECTS={projects}"], capture_output=True, text=True)
        archive = os.path.join(tmp, f"Glintwork-{version}.zip")
        if run.returncode != 0 or not os.path.exists(archive):
            print(run.stdout, run.stderr)
            print(f"FAIL: no {os.path.basename(archive)}; made: {os.listdir(tmp)}")
            return 1
        top = f"Glintwork-{version}/"
        with zipfile.ZipFile(archive) as z:
            names = sorted(n for n in z.namelist() if not n.endswith("/"))
            expected = sorted(top + n for n in list(built) + ["INSTALL.txt", "LICENSE"])
            if names != expected:
                failures.append(f"archive holds {names}, expected {expected}")
            for name, path in built.items():
                if top + name not in z.namelist():
                    continue
                data = z.read(top + name)
                if data != open(path, "rb").read():
                    failures.append(f"{name} differs from the built {path}")
                if pe_machine(data) != MACHINE[name]:
                    failures.append(f"{name} is built for machine {pe_machine(data)!r}, expected {MACHINE[name]:#x}")
                failures += lean_failures(name, data, os.path.dirname(path))
            if top + "LICENSE" in z.namelist():
                licence = z.read(top + "LICENSE").decode()
                if "MIT License" not in licence or "Copyright (c) 2026 Harrowfen" not in licence:
                    failures.append("LICENSE is not the MIT licence of Harrowfen")
            if top + "INSTALL.txt" in z.namelist():
                notes = z.read(top + "INSTALL.txt").decode()
                for must in ["UserPlugins", *built, version]:
                    if must not in notes:
                        failures.append(f"INSTALL.txt does not mention {must}")
                if "## " in notes:
                    failures.append("INSTALL.txt holds more than the README's install section")

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
