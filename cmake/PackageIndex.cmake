# The entry of one release in the index.xml that the host's package manager
# reads: one extension, one version, a source per platform with its file name
# and download address.
#
# Included, it defines glintwork_write_index(). Run as a script it writes one:
#   cmake -DVERSION=1.0.0 -DBASE=https://host/path -DOUT=index.xml -P PackageIndex.cmake
# In BASE, "{version}" stands for the version; the address of a file is
# BASE/<file name>.

function(glintwork_xml_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  string(REPLACE "'" "&apos;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(glintwork_write_index version base out)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)*$")
    message(FATAL_ERROR "package index: '${version}' is not a release version")
  endif()
  if(NOT base MATCHES "^https?://[^/]")
    message(FATAL_ERROR "package index: the download base '${base}' is not an http(s) address")
  endif()
  string(REPLACE "{version}" "${version}" base "${base}")
  string(REGEX REPLACE "/+$" "" base "${base}")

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
      <version name=\"${version}\" author=\"Harrowfen\">
${sources}      </version>
    </reapack>
  </category>
</index>
")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  glintwork_write_index("${VERSION}" "${BASE}" "${OUT}")
endif()
