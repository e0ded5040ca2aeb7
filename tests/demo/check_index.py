"""The package-index entry, read with a real XML parser: the one built with
the project (its version and configured download base) and the entries that
cmake/PackageIndex.cmake writes for a table of download bases."""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

FILES = {"win64": "reaper_Glintwork_x64.dll", "win32": "reaper_Glintwork_x32.dll"}


def check(path, version, base):
    """Returns a list of faults of the index at path."""
    faults = []
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        return [f"not well-formed XML: {e}"]
    if root.tag != "index":
        return [f"root element is <{root.tag}>, not <index>"]
    packages = [(c, p) for c in root.findall("category") for p in c.findall("reapack")]
    if len(packages) != 1:
        return [f"{len(packages)} <reapack> entries in categories, expected 1"]
    category, package = packages[0]
    if not category.get("name"):
        faults.append("the category has no name")
    if package.get("type") != "extension":
        faults.append(f"package type is {package.get('type')!r}, not 'extension'")
    if not package.get("name"):
        faults.append("the package has no name")
    versions = package.findall("version")
    if [v.get("name") for v in versions] != [version]:
        return faults + [f"versions {[v.get('name') for v in versions]}, expected [{version!r}]"]
    sources = versions[0].findall("source")
    platforms = sorted(s.get("platform") for s in sources)
    if platforms != sorted(FILES):
        faults.append(f"source platforms {platforms}, expected {sorted(FILES)}")
    for s in sources:
        name = FILES.get(s.get("platform"))
        if s.get("file") != name:
            faults.append(f"{s.get('platform')}: file {s.get('file')!r}, expected {name!r}")
        if (s.text or "") != f"{base}/{name}":
            faults.append(f"{s.get('platform')}: address {s.text!r}, expected {base + '/' + str(name)!r}")
    return faults


# (download base as configured, the base that the addresses must start with)
CASES = [
    ("https://example.org/glintwork/{version}", "https://example.org/glintwork/1.2.3"),
    ("https://example.org/files/", "https://example.org/files"),
    ("https://example.org/a&b/v{version}", "https://example.org/a&b/v1.2.3"),
    ("http://example.org/<odd>\"quoted'", "http://example.org/<odd>\"quoted'"),
]
REFUSED = ["", "example.org/files", "ftp://example.org/files", "https:///nohost"]


def write(cmake, script, version, base, out):
    return subprocess.run([cmake, f"-DVERSION={version}", f"-DBASE={base}", f"-DOUT={out}", "-P", script],
                          capture_output=True, text=True)


def main():
    cmake, script, built, version, configured = sys.argv[1:6]
    failures = []
    resolved = configured.replace("{version}", version).rstrip("/")
    failures += [f"built index: {f}" for f in check(built, version, resolved)]

    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "index.xml")
        for base, expected in CASES:
            run = write(cmake, script, "1.2.3", base, out)
            if run.returncode != 0:
                failures.append(f"base {base!r}: the script failed: {run.stderr.strip()}")
                continue
            failures += [f"base {base!r}: {f}" for f in check(out, "1.2.3", expected)]
        for base in REFUSED:
            if os.path.exists(out):
                os.remove(out)
            run = write(cmake, script, "1.2.3", base, out)
            if run.returncode == 0 or os.path.exists(out):
                failures.append(f"base {base!r} was accepted")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(CASES) + len(REFUSED) + 1} index entries checked, {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
