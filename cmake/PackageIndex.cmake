# The entry of one release in the index.xml that the host's package manager
# reads: one extension with what the manager shows before an install (its
# description and a link to the project page), one version with its changelog
# from CHANGELOG.md, and a source per platform with its file name and
# download address.
#
# Included, it defines glintwork_write_index() and the cache setting
# GLINTWORK_PROJECT_URL. Run as a script it writes one:
#   cmake -DVERSION=1.0.0 -DBASE=https://host/path -DPROJECT_URL=https://host/page
#         -DCHANGELOG=CHANGELOG.md -DOUT=index.xml -P PackageIndex.cmake
# or, with NOTES in place of the addresses and OUT, the version's changelog
# section alone, as the release's notes:
#   cmake -DVERSION=1.0.0 -DCHANGELOG=CHANGELOG.md -DNOTES=notes.md -P PackageIndex.cmake
# In BASE, "{version}" stands for the version; the address of a file is
# BASE/<file name>.

# What the package manager's "about" page says: paragraphs apart by a blank
# line. It is shown as rich text; glintwork_rtf() escapes it.
set(GLINTWORK_INDEX_ABOUT [=[
Glintwork makes REAPER's own dialogs readable on high-DPI screens. Wherever
something in REAPER asks Windows for the standard dialog font ("MS Shell Dlg"
at 8 points), Glintwork hands it the font you picked instead: your height,
width, weight and face. Every other font is left alone. Windows already open
keep their fonts; the next window REAPER opens shows the change.

Four font presets: the actions "Harrowfen's Glintwork: Set Font to #1" to "#4"
make one of them the active font, and "Reset Font Size" sets the active
font's height, width and weight to 0 (GDI's defaults) and keeps its face.
"Show Font Settings GUI" opens (and hides again) a window that edits the
presets with a live preview and saves or applies them.

Three override modes: Normal replaces the font in every window, Allowlist
only in windows opened while F12 is pressed, Blocklist in every window except
those.

Hold Ctrl while REAPER starts to leave the fonts alone for that session.

Settings are kept in %LOCALAPPDATA%\Harrowfen\Glintwork\settings.ini.
]=])

function(glintwork_xml_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  string(REPLACE "'" "&apos;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as the content of a CDATA section: "]]>" would end it early, so it is
# split across two sections.
function(glintwork_cdata text out)
  string(REPLACE "]]>" "]]]]><![CDATA[>" text "${text}")
  set(${out} "<![CDATA[${text}]]>" PARENT_SCOPE)
endfunction()

# Plain text, paragraphs apart by a blank line, as an RTF document:
# backslashes and braces are RTF's own, so they are escaped.
function(glintwork_rtf text out)
  string(REPLACE "\r" "" text "${text}")
  string(STRIP "${text}" text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "{" "\\{" text "${text}")
  string(REPLACE "}" "\\}" text "${text}")
  string(ASCII 1 paragraph)
  string(REGEX REPLACE "\n[ \t]*\n[ \t\n]*" "${paragraph}" text "${text}")
  string(REPLACE "\n" " " text "${text}")
  string(REPLACE "${paragraph}" "\\par\\par\n" text "${text}")
  set(${out} "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\n${text}\\par\n}" PARENT_SCOPE)
endfunction()

# The section of CHANGELOG.md headed "## <version>" (or "## [<version>]"),
# optionally followed by " - YYYY-MM-DD": its text into <out>, the date as an
# ISO 8601 time into <time_out> (empty without a date).
function(glintwork_changelog_section file version out time_out)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)*$")
    message(FATAL_ERROR "package index: '${version}' is not a release version")
  endif()
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "package index: the changelog '${file}' does not exist")
  endif()
  file(READ "${file}" text)
  string(REPLACE "\r\n" "\n" text "\n${text}\n")
  string(REPLACE "." "\\." v "${version}")
  string(REGEX MATCH "\n## (${v}|\\[${v}\\])([ \t][^\n]*)?\n" heading "${text}")
  if(NOT heading)
    message(FATAL_ERROR "package index: ${file} has no section '## ${version}'")
  endif()
  set(time "")
  if(heading MATCHES "([0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9])[ \t]*\n$")
    set(time "${CMAKE_MATCH_1}T00:00:00Z")
  endif()
  string(FIND "${text}" "${heading}" at)
  string(LENGTH "${heading}" length)
  math(EXPR at "${at} + ${length} - 1")
  string(SUBSTRING "${text}" ${at} -1 section)
  string(FIND "${section}" "\n## " next)
  if(next GREATER -1)
    string(SUBSTRING "${section}" 0 ${next} section)
  endif()
  string(STRIP "${section}" section)
  if(section STREQUAL "")
    message(FATAL_ERROR "package index: the section '## ${version}' of ${file} is empty")
  endif()
  set(${out} "${section}" PARENT_SCOPE)
  set(${time_out} "${time}" PARENT_SCOPE)
endfunction()

function(glintwork_check_address what address)
  if(NOT address MATCHES "^https?://[^/]")
    message(FATAL_ERROR "package index: the ${what} '${address}' is not an http(s) address")
  endif()
endfunction()

# glintwork_write_index(<version> <download base> <out>
#                       [PROJECT_URL <address>] [CHANGELOG <file>])
# Without them, the project page is GLINTWORK_PROJECT_URL and the changelog
# is CHANGELOG.md at the top of the source tree.
function(glintwork_write_index version base out)
  cmake_parse_arguments(I "" "PROJECT_URL;CHANGELOG" "" ${ARGN})
  if(NOT DEFINED I_PROJECT_URL)
    set(I_PROJECT_URL "${GLINTWORK_PROJECT_URL}")
  endif()
  if(NOT DEFINED I_CHANGELOG)
    set(I_CHANGELOG "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
  endif()
  glintwork_check_address("download base" "${base}")
  glintwork_check_address("project page" "${I_PROJECT_URL}")
  string(REPLACE "{version}" "${version}" base "${base}")
  string(REGEX REPLACE "/+$" "" base "${base}")

  glintwork_changelog_section("${I_CHANGELOG}" "${version}" changelog time)
  glintwork_cdata("${changelog}" changelog)
  glintwork_rtf("${GLINTWORK_INDEX_ABOUT}" about)
  glintwork_cdata("${about}" about)
  glintwork_xml_escape("${I_PROJECT_URL}" link)
  set(time_attribute "")
  if(time)
    set(time_attribute " time=\"${time}\"")
  endif()

  set(sources "")
  foreach(pair "win64;reaper_Glintwork_x64.dll" "win32;reaper_Glintwork_x32.dll")
    list(GET pair 0 platform)
    list(GET pair 1 file)
    glintwork_xml_escape("${base}/${file}" url)
    string(APPEND sources "        <source platform=\"${platform}\" file=\"${file}\">${url}</source>\n")
  endforeach()

  file(WRITE "${out}" "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<index version=\"1\" name=\"Harrowfen\">
  <category name=\"Extensions\">
    <reapack name=\"Glintwork\" type=\"extension\" desc=\"Glintwork: readable host dialogs at the size and face you pick\">
      <metadata>
        <description>${about}</description>
        <link rel=\"website\">${link}</link>
      </metadata>
      <version name=\"${version}\" author=\"Harrowfen\"${time_attribute}>
        <changelog>${changelog}</changelog>
${sources}      </version>
    </reapack>
  </category>
</index>
")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED NOTES)
    # The release's notes: the same section as the index's changelog.
    glintwork_changelog_section("${CHANGELOG}" "${VERSION}" section time)
    file(WRITE "${NOTES}" "${section}\n")
  else()
    glintwork_write_index("${VERSION}" "${BASE}" "${OUT}" PROJECT_URL "${PROJECT_URL}" CHANGELOG "${CHANGELOG}")
  endif()
else()
  # No public address is known yet: a placeholder under the reserved .example
  # domain, as for the download base, until a release sets the real one.
  set(GLINTWORK_PROJECT_URL "https://harrowfen.example/glintwork" CACHE STRING
      "Address of the project page that the package index links to")
  # A new changelog section reaches index.xml at the next build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
endif()
