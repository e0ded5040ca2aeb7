"""The release: the package-index entry, read with a real XML parser (the one
built with the project, and the entries that cmake/PackageIndex.cmake writes
for tables of download bases, project pages and changelogs), and the release
workflow, read with a real YAML parser (its jobs, its triggers, that every
command it runs is one that the README documents, that each job on a tag
first checks the tag with scripts/check-tag.sh, which compares it literally,
and that the release job, run in a stand-in for the repository with a
stand-in for the gh command, makes a whole release and can be run again after
a failure part way)."""
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

FILES = {"win64": "reaper_Glintwork_x64.dll", "win32": "reaper_Glintwork_x32.dll"}
SETTINGS_PATH = r"%LOCALAPPDATA%\Harrowfen\Glintwork\settings.ini"
# What a user looks for in the description before installing.
ABOUT_MENTIONS = ["MS Shell Dlg", "Set Font to #1", "#4", "Reset Font Size", "Show Font Settings GUI",
                  "Normal", "Allowlist", "Blocklist", "F12", "Ctrl", SETTINGS_PATH]


def changelog_section(text, version):
    """The section of a changelog headed '## <version>' or '## [<version>]'
    (and an optional date), read independently of the CMake code: (text, date)."""
    lines = text.replace("\r\n", "\n").split("\n")
    heading = re.compile(r"## (?:%s|\[%s\])(?:[ \t](.*))?$" % (re.escape(version), re.escape(version)))
    for i, line in enumerate(lines):
        m = heading.match(line)
        if m:
            body = []
            for rest in lines[i + 1:]:
                if rest.startswith("## "):
                    break
                body.append(rest)
            date = re.search(r"(\d{4}-\d{2}-\d{2})\s*$", m.group(1) or "")
            return "\n".join(body).strip(), date.group(1) if date else None
    return None, None


def rtf_text(rtf):
    """The plain text of a simple RTF document, or None if it is not one: a
    backslash or brace that the writer forgot to escape shows up here."""
    if not rtf.startswith("{\\rtf1"):
        return None
    out, depth, skip_depth, i = [], 0, None, 0
    while i < len(rtf):
        c = rtf[i]
        if c == "\\":
            nxt = rtf[i + 1:i + 2]
            if nxt in ("\\", "{", "}"):
                if skip_depth is None:
                    out.append(nxt)
                i += 2
                continue
            m = re.match(r"\\([a-z]+)(-?\d+)? ?", rtf[i:])
            if not m:
                return None
            if m.group(1) == "par" and skip_depth is None:
                out.append("\n")
            if m.group(1) == "fonttbl":
                skip_depth = depth
            i += m.end()
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if skip_depth is not None and depth < skip_depth:
                skip_depth = None
            if depth < 0:
                return None
        elif c != "\n" and skip_depth is None:
            out.append(c)
        i += 1
    return "".join(out) if depth == 0 else None


def check(path, version, base, project_url, changelog, date):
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

    about = package.findtext("metadata/description")
    text = rtf_text(about or "")
    if text is None:
        faults.append(f"the description is not a well-formed RTF document: {about!r}")
    else:
        faults += [f"the description does not mention {m!r}" for m in ABOUT_MENTIONS if m not in text]
    links = [(l.get("rel"), l.text) for l in package.findall("metadata/link")]
    if links != [("website", project_url)]:
        faults.append(f"links {links}, expected the project page {project_url!r}")

    versions = package.findall("version")
    if [v.get("name") for v in versions] != [version]:
        return faults + [f"versions {[v.get('name') for v in versions]}, expected [{version!r}]"]
    v = versions[0]
    if v.findtext("changelog") != changelog:
        faults.append(f"changelog {v.findtext('changelog')!r}, expected {changelog!r}")
    expected_time = f"{date}T00:00:00Z" if date else None
    if v.get("time") != expected_time:
        faults.append(f"time {v.get('time')!r}, expected {expected_time!r}")
    sources = v.findall("source")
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
BASES = [
    ("https://example.org/glintwork/{version}", "https://example.org/glintwork/1.2.3"),
    ("https://example.org/files/", "https://example.org/files"),
    ("https://example.org/a&b/v{version}", "https://example.org/a&b/v1.2.3"),
    ("http://example.org/<odd>\"quoted'", "http://example.org/<odd>\"quoted'"),
]
PAGES = ["https://example.org/glintwork", "https://example.org/p?a=1&b=<2>"]
REFUSED_ADDRESSES = ["", "example.org/files", "ftp://example.org/files", "https:///nohost"]

# Changelogs for version 1.2.3: (name, text, expected section, expected date).
CHANGELOGS = [
    ("dated, between two others", "# Changelog\n\n## 1.2.4 - 2027-02-01\n\n- later\n\n"
     "## 1.2.3 - 2027-01-15\n\n- first line\n- second; with a semicolon\n\n## 1.2.2\n\n- earlier\n",
     "- first line\n- second; with a semicolon", "2027-01-15"),
    ("bracketed, undated, last", "## [1.2.3]\nOnly change.\n", "Only change.", None),
    ("CRLF line ends", "## 1.2.3 - 2027-01-15\r\n\r\n- one\r\n- two\r\n", "- one\n- two", "2027-01-15"),
    ("markup that XML and CDATA must carry", "## 1.2.3\n\nFixed `a < b && c > d` and \"]]>\" in <text>.\n",
     "Fixed `a < b && c > d` and \"]]>\" in <text>.", None),
    ("a longer version is another section", "## 1.2.30\n\nnot this\n\n## 1.2.3\n\nthis\n", "this", None),
    ("a subheading stays in the section", "## 1.2.3\n\n### Fixed\n\n- a\n\n## 1.2.2\n\n- b\n",
     "### Fixed\n\n- a", None),
]
# Not release versions (a version is also a pattern for its heading).
REFUSED_VERSIONS = ["", "1.x", "1.2.3-rc1", "1.2.3 - 2027-01-15", "1.2.[0-9]"]
REFUSED_CHANGELOGS = [
    ("no section for the version", "## 1.2.4\n\n- other\n"),
    ("a version that only starts the same", "## 1.2.3.1\n\n- other\n"),
    ("an empty section", "## 1.2.3\n\n## 1.2.2\n\n- other\n"),
]


def write(cmake, script, version, base, page, changelog, out):
    return subprocess.run([cmake, f"-DVERSION={version}", f"-DBASE={base}", f"-DPROJECT_URL={page}",
                           f"-DCHANGELOG={changelog}", f"-DOUT={out}", "-P", script],
                          capture_output=True, text=True)


def check_index_script(cmake, script, failures):
    """Entries written by the script for the tables above; returns how many."""
    checked = 0
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "index.xml")
        changelog = os.path.join(tmp, "CHANGELOG.md")

        def put_changelog(text):
            with open(changelog, "w", newline="") as f:
                f.write(text)

        def refused(what, base, page):
            if os.path.exists(out):
                os.remove(out)
            run = write(cmake, script, "1.2.3", base, page, changelog, out)
            if run.returncode == 0 or os.path.exists(out):
                failures.append(f"{what} was accepted")

        put_changelog(CHANGELOGS[0][1])
        for base, expected in BASES:
            for page in PAGES:
                checked += 1
                run = write(cmake, script, "1.2.3", base, page, changelog, out)
                if run.returncode != 0:
                    failures.append(f"base {base!r}, page {page!r}: the script failed: {run.stderr.strip()}")
                    continue
                failures += [f"base {base!r}, page {page!r}: {f}"
                             for f in check(out, "1.2.3", expected, page, CHANGELOGS[0][2], CHANGELOGS[0][3])]
        for address in REFUSED_ADDRESSES:
            checked += 2
            refused(f"download base {address!r}", address, PAGES[0])
            refused(f"project page {address!r}", BASES[0][0], address)

        for name, text, section, date in CHANGELOGS:
            checked += 1
            put_changelog(text)
            if changelog_section(text, "1.2.3") != (section, date):
                failures.append(f"changelog {name!r}: the table and the test's own reading disagree")
            run = write(cmake, script, "1.2.3", BASES[0][0], PAGES[0], changelog, out)
            if run.returncode != 0:
                failures.append(f"changelog {name!r}: the script failed: {run.stderr.strip()}")
                continue
            failures += [f"changelog {name!r}: {f}"
                         for f in check(out, "1.2.3", BASES[0][1], PAGES[0], section, date)]
            # The release's notes are the same section.
            notes = os.path.join(tmp, "notes.md")
            run = subprocess.run([cmake, "-DVERSION=1.2.3", f"-DCHANGELOG={changelog}", f"-DNOTES={notes}",
                                  "-P", script], capture_output=True, text=True)
            if run.returncode != 0 or not os.path.exists(notes):
                failures.append(f"changelog {name!r}: no release notes: {run.stderr.strip()}")
            else:
                with open(notes, newline="") as f:
                    if f.read() != section + "\n":
                        failures.append(f"changelog {name!r}: the release notes are not its section")
                os.remove(notes)
        for name, text in REFUSED_CHANGELOGS:
            checked += 1
            put_changelog(text)
            refused(f"changelog {name!r}", BASES[0][0], PAGES[0])
        put_changelog(CHANGELOGS[0][1])
        for version in REFUSED_VERSIONS:
            checked += 1
            if os.path.exists(out):
                os.remove(out)
            run = write(cmake, script, version, BASES[0][0], PAGES[0], changelog, out)
            if run.returncode == 0 or os.path.exists(out):
                failures.append(f"version {version!r} was accepted")
        checked += 1
        os.remove(changelog)
        refused("a missing changelog", BASES[0][0], PAGES[0])
    return checked


# ---- the release workflow -------------------------------------------------

def readme_commands(readme):
    """Each command line of the README's code blocks as a pattern: a
    <placeholder> stands for one word, a trailing '# comment' is dropped."""
    patterns, in_block = [], False
    for line in readme.split("\n"):
        if line.startswith("```"):
            in_block = not in_block
            continue
        line = re.sub(r"\s+#.*$", "", line).strip()
        if in_block and line:
            parts = re.split(r"(<[^<>\s]+>)", line)
            body = "".join(r"\S+" if p.startswith("<") and p.endswith(">") else re.escape(p) for p in parts)
            patterns.append((line, re.compile(body + "$")))
    return patterns


def run_lines(script):
    """The command lines of a step's script, continuation lines joined."""
    lines, pending = [], ""
    for raw in script.split("\n"):
        line = raw.strip()
        if line.endswith("\\"):
            pending += line[:-1].strip() + " "
            continue
        line = (pending + line).strip()
        pending = ""
        if line and not line.startswith("#"):
            lines.append(line)
    return lines


def check_workflow(path, readme_path, presets_path, version):
    """Returns (faults, number of commands checked)."""
    try:
        import yaml
    except ImportError:
        return ["PyYAML is missing (scripts/install-deps.sh installs python3-yaml)"], 0
    try:
        with open(path) as f:
            wf = yaml.safe_load(f)
    except (OSError, yaml.YAMLError) as e:
        return [f"{path} does not parse: {e}"], 0
    with open(readme_path) as f:
        patterns = readme_commands(f.read())
    with open(presets_path) as f:
        presets = json.load(f)
    preset_names = {kind: {p["name"] for p in presets.get(kind, [])}
                    for kind in ("configurePresets", "buildPresets", "testPresets")}

    faults = []
    if not isinstance(wf, dict) or not isinstance(wf.get("jobs"), dict):
        return ["the workflow has no jobs"], 0
    # YAML 1.1 reads the key "on" as true.
    triggers = wf.get("on", wf.get(True))
    if not isinstance(triggers, dict):
        return ["the workflow has no triggers"], 0
    tags = (triggers.get("push") or {}).get("tags") or []
    if not any(re.fullmatch(t.replace(".", r"\.").replace("*", ".*"), f"v{version}") for t in tags):
        faults.append(f"no push trigger for the version tag v{version} (tags: {tags})")
    if "pull_request" not in triggers:
        faults.append("no pull_request trigger")

    runners = {name: str(job.get("runs-on", "")) for name, job in wf["jobs"].items()}
    for want in ("windows", "ubuntu"):
        if not any(r.startswith(want) for r in runners.values()):
            faults.append(f"no job runs on a {want} runner: {runners}")

    commands = 0
    seen = set()
    for name, job in wf["jobs"].items():
        for i, step in enumerate(job.get("steps") or []):
            if "run" not in step:
                continue
            for line in run_lines(str(step["run"])):
                commands += 1
                seen.add((name, line))
                if "${{" in line:
                    faults.append(f"{name}, step {i + 1}: '{line}' puts an expression into the command; "
                                  "give it through env instead")
                elif not any(p.match(line) for _, p in patterns):
                    faults.append(f"{name}, step {i + 1}: '{line}' is not a command that the README documents")
                for kind, flag in (("configurePresets", r"cmake --preset (\S+)"),
                                   ("buildPresets", r"cmake --build --preset (\S+)"),
                                   ("testPresets", r"ctest --preset (\S+)")):
                    for preset in re.findall(flag, line):
                        if preset not in preset_names[kind]:
                            faults.append(f"{name}: '{line}' names {preset}, which is not in {kind}")

    # What each side must run: the whole suite of both architectures, and the
    # release on a tag.
    def job_on(prefix):
        return next((n for n, r in runners.items() if r.startswith(prefix)), None)

    windows, linux = job_on("windows"), job_on("ubuntu")
    required = {windows: ["cmake --preset msvc-x64 && cmake --build --preset msvc-x64",
                          "cmake --preset msvc-x86 && cmake --build --preset msvc-x86",
                          "ctest --preset msvc-x64", "ctest --preset msvc-x86"],
                linux: ["scripts/test.sh"]}
    for job, lines in required.items():
        if job is None:
            continue
        faults += [f"{job} does not run '{l}'" for l in lines if (job, l) not in seen]
    for job in (windows, linux):
        if job is None:
            continue
        steps = wf["jobs"][job].get("steps") or []
        if not any("package" in str(s.get("run", "")) and "refs/tags/" in str(s.get("if", "")) for s in steps):
            faults.append(f"{job} makes no release archive on a version tag")

    faults += check_tag_steps(wf)

    # The MSVC configure must not lean on the Linux side of the tree.
    for p in presets.get("configurePresets", []):
        if not p["name"].startswith("msvc"):
            continue
        text = json.dumps(p)
        for linux_only in ("toolchainFile", "/usr/", "wine", "mingw"):
            if linux_only in text:
                faults.append(f"preset {p['name']} mentions {linux_only!r}")
        if str(p.get("cacheVariables", {}).get("BUILD_TESTING", "ON")).upper() == "OFF":
            faults.append(f"preset {p['name']} builds no tests")
    return faults, commands


# ---- the release tag ----------------------------------------------------

TAG_CHECK = 'scripts/check-tag.sh "$GITHUB_REF_NAME"'


def check_tag_steps(wf):
    """On a tag, each job's first command is the tag check, with nothing but
    the checkout before it, so that a wrong tag stops the job before a build."""
    faults = []
    for name, job in wf["jobs"].items():
        steps = job.get("steps") or []
        first = next((i for i, st in enumerate(steps) if "run" in st), None)
        if first is None or run_lines(str(steps[first]["run"])) != [TAG_CHECK]:
            faults.append(f"{name}: the first command is not '{TAG_CHECK}'")
            continue
        before = [st.get("uses", "") for st in steps[:first]]
        if any(not u.startswith("actions/checkout@") for u in before):
            faults.append(f"{name}: the tag is checked only after {before}")
        conditions = [str(c) for c in (job.get("if"), steps[first].get("if")) if c is not None]
        if not any("refs/tags/" in c for c in conditions):
            faults.append(f"{name}: the tag check does not run on tags only ({conditions})")
        if any("refs/tags/" not in c for c in conditions):
            faults.append(f"{name}: the tag check runs under another condition too ({conditions})")
    return faults


# How a project() call may be written; {v} is the version, {nl} a line end.
LAYOUTS = {
    "one line": 'project(Glintwork VERSION {v} DESCRIPTION "Readable (really) dialogs" LANGUAGES C CXX)',
    "over lines": "project(Glintwork{nl}        VERSION {v}{nl}        LANGUAGES C CXX RC)",
    "upper case": "PROJECT (Glintwork VERSION {v})",
    "a version in the description": 'project(Glintwork VERSION {v} DESCRIPTION "Needs REAPER VERSION 7 or later")',
    "a ')' before VERSION": 'project(Glintwork DESCRIPTION "Dialogs (readable)" VERSION {v} LANGUAGES C)',
    "quoted": 'project(Glintwork VERSION "{v}")',
    "comments": "project(Glintwork # VERSION 7{nl}        #[[ VERSION 8 ]] VERSION {v})",
    "no version": "project(Glintwork LANGUAGES C)",
}


def project_lists(version, newline="\n", layout="one line"):
    """A top-level CMakeLists.txt whose project() carries the version, after
    a comment and a string that name another."""
    call = LAYOUTS[layout].format(v=version, nl=newline)
    return newline.join(["cmake_minimum_required(VERSION 3.21)", "", "# The project(VERSION 9.9.9) line.",
                         'set(NOTE "project(Other VERSION 9.9.9)")', call, "add_subdirectory(src)", ""])


# (version in project(), layout, line ends, tag, passes)
TAGS = [
    ("1.2.3", "one line", "\n", "v1.2.3", True),
    ("1.2.3", "over lines", "\n", "v1.2.3", True),
    ("1.2.3", "over lines", "\r\n", "v1.2.3", True),
    ("1.2.3", "upper case", "\n", "v1.2.3", True),
    ("1.0.0", "a version in the description", "\n", "v1.0.0", True),
    ("1.0.0", "a version in the description", "\n", "v7", False),
    ("1.2.3", "a ')' before VERSION", "\r\n", "v1.2.3", True),
    ("1.2.3", "quoted", "\n", "v1.2.3", True),
    ("1.2.3", "quoted", "\n", 'v"1.2.3"', False),
    ("1.2.3", "comments", "\r\n", "v1.2.3", True),
    ("1.2.3", "comments", "\n", "v7", False),
    ("1.2.3", "comments", "\n", "v8", False),
    ("1.2.3", "one line", "\n", "v9.9.9", False),
    ("1.2.3", "no version", "\n", "v", False),
    ("1.2.3", "no version", "\n", "v9.9.9", False),
    # What a pattern in which "." is any character would let through.
    ("1.2.3", "one line", "\n", "v1x2x3", False),
    ("1.2.3", "over lines", "\r\n", "v1-2-3", False),
    ("1.2.3", "one line", "\n", "v1.2.3.4", False),
    ("1.2.3", "one line", "\n", "v1.2.30", False),
    ("1.2.30", "one line", "\n", "v1.2.3", False),
    ("1.2.3", "one line", "\n", "1.2.3", False),
    ("1.2.3", "one line", "\n", "xv1.2.3", False),
    ("1.2.3", "one line", "\n", "v1.2.3 ", False),
    ("1.2.3", "one line", "\n", "V1.2.3", False),
    ("1.2.3", "one line", "\n", "", False),
]


def check_tag_script(check_tag, version, failures):
    """scripts/check-tag.sh against the table, and against this tree's own
    CMakeLists.txt; returns how many cases."""
    with tempfile.TemporaryDirectory() as tmp:
        lists = os.path.join(tmp, "CMakeLists.txt")
        for project_version, layout, newline, tag, passes in TAGS:
            with open(lists, "w", newline="") as f:
                f.write(project_lists(project_version, newline, layout))
            run = subprocess.run(["bash", check_tag, tag, lists], capture_output=True, text=True)
            if (run.returncode == 0) != passes:
                failures.append(f"check-tag.sh: tag {tag!r} with project(VERSION {project_version}) "
                                f"({layout}, {newline!r}) {'failed' if passes else 'passed'}: {run.stderr.strip()}")
    for tag, passes in ((f"v{version}", True), (f"v{version}.0", False)):
        run = subprocess.run(["bash", check_tag, tag], capture_output=True, text=True)
        if (run.returncode == 0) != passes:
            failures.append(f"check-tag.sh: tag {tag!r} against this tree {'failed' if passes else 'passed'}")
    return len(TAGS) + 2


# ---- the release job, run again -------------------------------------------

# A stand-in for the gh command: the repository's releases in a JSON file.
# GH_FAIL_AT_UPLOAD=n makes the n-th file upload of the whole run fail, as a
# network failure would; every use it does not know is refused. Like gh for
# a user who may push, "view" finds a draft too. Each time the state changes,
# what the public can see (the releases that are not drafts, and their files)
# is noted in "public".
FAKE_GH = r"""
import json, os, sys
state_file = os.environ["FAKE_GH_STATE"]
state = json.load(open(state_file)) if os.path.exists(state_file) else {"releases": {}, "uploads": 0, "public": []}
def save():
    for tag, release in state["releases"].items():
        if not release["draft"]:
            state["public"].append([tag, sorted(release["assets"])])
    json.dump(state, open(state_file, "w"))
def fail(message, code=1):
    save()
    sys.stderr.write("gh: " + message + "\n")
    sys.exit(code)
args = sys.argv[1:]
if len(args) < 2 or args[0] != "release":
    fail("not understood: %r" % args, 2)
verb, tag, rest = args[1], args[2] if len(args) > 2 else None, args[3:]
releases = state["releases"]
options, files, i = {}, [], 0
while i < len(rest):
    a = rest[i]
    if a in ("--title", "--notes-file"):
        options[a] = rest[i + 1]
        i += 2
    elif a in ("--verify-tag", "--clobber", "--draft"):
        options[a] = True
        i += 1
    elif a in ("--draft=true", "--draft=false"):
        options["--draft"] = a == "--draft=true"
        i += 1
    elif a.startswith("-"):
        fail("option not understood: " + a, 2)
    else:
        files.append(a)
        i += 1
def upload(release, clobber):
    for path in files:
        name = os.path.basename(path)
        if name in release["assets"] and not clobber:
            fail("asset under the same name already exists: " + name)
        state["uploads"] += 1
        if state["uploads"] == int(os.environ.get("GH_FAIL_AT_UPLOAD", "0")):
            fail("upload of %s failed: connection reset" % name)
        release["assets"][name] = open(path, "rb").read().hex()
        save()
def describe(release):
    if "--title" in options:
        release["title"] = options["--title"]
    if "--notes-file" in options:
        release["notes"] = open(options["--notes-file"]).read()
    if "--draft" in options:
        release["draft"] = options["--draft"]
if verb == "view" and not rest:
    if tag not in releases:
        fail("release not found")
    print(tag, releases[tag]["title"])
elif verb == "create":
    if tag in releases:
        fail("a release with the same tag name already exists: " + tag)
    if not options.get("--verify-tag"):
        fail("create without --verify-tag would make the tag", 2)
    releases[tag] = {"title": tag, "notes": "", "assets": {}, "draft": False}
    describe(releases[tag])
    save()
    upload(releases[tag], False)
elif verb == "edit" and not files:
    if tag not in releases:
        fail("release not found")
    describe(releases[tag])
elif verb == "upload":
    if tag not in releases:
        fail("release not found")
    upload(releases[tag], bool(options.get("--clobber")))
else:
    fail("not understood: %r" % args, 2)
save()
"""

RELEASE_VERSION = "1.2.3"


def release_tree(root, script, check_tag):
    """What the release job's steps find after the checkout and the artifact
    downloads, for version 1.2.3; returns the files that the release must hold."""
    v = RELEASE_VERSION
    os.makedirs(os.path.join(root, "cmake"))
    os.makedirs(os.path.join(root, "scripts"))
    shutil.copy(script, os.path.join(root, "cmake", "PackageIndex.cmake"))
    shutil.copy(check_tag, os.path.join(root, "scripts", "check-tag.sh"))
    os.chmod(os.path.join(root, "scripts", "check-tag.sh"), 0o755)
    with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
        f.write(project_lists(v))
    with open(os.path.join(root, "CHANGELOG.md"), "w") as f:
        f.write(f"# Changelog\n\n## {v} - 2027-01-15\n\n- the notes of {v}\n\n## 1.2.2\n\n- older\n")
    index = f'<index><reapack><version name="{v}"/></reapack></index>\n'
    expected = {}
    for folder, archive, dlls in (("package", f"Glintwork-{v}.zip", True),
                                  ("package-msvc", f"Glintwork-{v}-msvc.zip", False)):
        out = os.path.join(root, "build", folder)
        os.makedirs(out)
        with open(os.path.join(out, "index.xml"), "w") as f:
            f.write(index)
        with zipfile.ZipFile(os.path.join(out, archive), "w") as z:
            for name in ("reaper_Glintwork_x64.dll", "reaper_Glintwork_x32.dll", "INSTALL.txt", "LICENSE"):
                z.writestr(f"Glintwork-{v}/{name}", f"{folder} {name}")
                if dlls and name.endswith(".dll"):
                    expected[name] = f"{folder} {name}".encode()
        expected[archive] = open(os.path.join(out, archive), "rb").read()
        if dlls:
            expected["index.xml"] = index.encode()
    return expected


def run_release_job(wf, root, env):
    """The release job's run steps in order, each as a bash script with -e, as
    the runner runs them; returns (the step that failed or None, its stderr)."""
    job = wf["jobs"].get("release") or {}
    for i, step in enumerate(job.get("steps") or []):
        if "run" not in step:
            continue
        run = subprocess.run(["bash", "-e", "-c", str(step["run"])], cwd=root, env=env,
                             capture_output=True, text=True)
        if run.returncode != 0:
            return step.get("name", f"step {i + 1}"), run.stderr.strip()
    return None, ""


def check_release_reruns(wf, cmake, script, check_tag):
    """The release job from scratch, after a failure part way, and again once
    complete: each run that is not cut short ends with the whole release.
    Returns (faults, runs)."""
    v = RELEASE_VERSION
    faults, runs = [], 0
    # (what the case is, [(tag, upload to fail at or 0, must succeed)])
    cases = [
        ("a first run", [(f"v{v}", 0, True)]),
        ("a run again after the second upload failed", [(f"v{v}", 2, False), (f"v{v}", 0, True)]),
        ("a run again after the release was made, before any upload", [(f"v{v}", 1, False), (f"v{v}", 0, True)]),
        ("a run again after a whole release", [(f"v{v}", 0, True), (f"v{v}", 0, True)]),
        ("a tag that is not the version", [(f"v{v}.1", 0, False)]),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        bin_dir = os.path.join(tmp, "bin")
        os.makedirs(bin_dir)
        gh = os.path.join(bin_dir, "gh")
        with open(gh, "w") as f:
            f.write(f"#!{sys.executable}\n{FAKE_GH}")
        os.chmod(gh, os.stat(gh).st_mode | stat.S_IEXEC)
        for case, attempts in cases:
            root = os.path.join(tmp, "repo")
            shutil.rmtree(root, ignore_errors=True)
            expected = release_tree(root, script, check_tag)
            state_file = os.path.join(tmp, "releases.json")
            if os.path.exists(state_file):
                os.remove(state_file)
            for tag, fail_at, must_succeed in attempts:
                runs += 1
                env = dict(os.environ, PATH=os.pathsep.join([bin_dir, os.path.dirname(cmake), os.environ["PATH"]]),
                           FAKE_GH_STATE=state_file, GITHUB_REF_NAME=tag, GH_FAIL_AT_UPLOAD=str(fail_at))
                failed, stderr = run_release_job(wf, root, env)
                if must_succeed and failed:
                    faults.append(f"{case}: the release job failed at '{failed}': {stderr}")
                elif not must_succeed and not failed:
                    faults.append(f"{case}: the release job succeeded with tag {tag!r}, upload {fail_at} failing")
            state = json.load(open(state_file)) if os.path.exists(state_file) else {"releases": {}}
            if not attempts[-1][2]:
                if state["releases"]:
                    faults.append(f"{case}: a release was made: {sorted(state['releases'])}")
                continue
            for tag, names in state["public"]:
                if names != sorted(expected):
                    faults.append(f"{case}: {tag} was public with {names}, not every file")
                    break
            release = state["releases"].get(f"v{v}")
            if release is None:
                faults.append(f"{case}: no release v{v}")
                continue
            if release["draft"]:
                faults.append(f"{case}: the release was left a draft")
            if release["title"] != f"Glintwork {v}":
                faults.append(f"{case}: the release's title is {release['title']!r}")
            if release["notes"] != f"- the notes of {v}\n":
                faults.append(f"{case}: the release's notes are {release['notes']!r}")
            assets = {name: bytes.fromhex(data) for name, data in release["assets"].items()}
            if assets != expected:
                faults.append(f"{case}: the release holds {sorted(assets)}, expected {sorted(expected)} "
                              "as the jobs made them")
    return faults, runs


def main():
    cmake, script, built, version, configured, page, changelog, readme, workflow, presets, check_tag = sys.argv[1:12]
    failures = []
    resolved = configured.replace("{version}", version).rstrip("/")
    with open(changelog, newline="") as f:
        section, date = changelog_section(f.read(), version)
    if section is None:
        failures.append(f"{changelog} has no section for {version}")
    failures += [f"built index: {f}" for f in check(built, version, resolved, page, section, date)]
    entries = 1 + check_index_script(cmake, script, failures)

    workflow_faults, commands = check_workflow(workflow, readme, presets, version)
    failures += [f"workflow: {f}" for f in workflow_faults]
    tags = check_tag_script(check_tag, version, failures)
    runs = 0
    try:
        import yaml
        with open(workflow) as f:
            wf = yaml.safe_load(f)
    except (ImportError, OSError, yaml.YAMLError):
        wf = None  # check_workflow has said why
    if isinstance(wf, dict) and isinstance(wf.get("jobs"), dict):
        release_faults, runs = check_release_reruns(wf, cmake, script, check_tag)
        failures += [f"workflow, release job: {f}" for f in release_faults]

    for f in failures:
        print("FAIL:", f)
    print(f"{entries} index entries, {commands} workflow commands, {tags} tags and {runs} runs of the release job "
          f"checked, {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
