"""The release archive as scripts/package.sh makes it: CPack over both build
trees gives one ZIP named after the version, holding both DLLs (each of its
own architecture, byte for byte as built), INSTALL.txt and LICENSE."""
import os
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


def main():
    cpack, x64_tree, x86_tree, version = sys.argv[1:5]
    built = {"reaper_Glintwork_x64.dll": os.path.join(x64_tree, "bin", "reaper_Glintwork_x64.dll"),
             "reaper_Glintwork_x32.dll": os.path.join(x86_tree, "bin", "reaper_Glintwork_x32.dll")}
    for path in built.values():
        if not os.path.exists(path):
            print(f"SKIP: {path} is not built (the archive needs both build trees)")
            return SKIP

    failures = []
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
