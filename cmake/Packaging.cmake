# The release: a ZIP archive made with CPack (both DLLs, the install notes and
# the licence) and its entry in the package index, both carrying the project
# version. Each build tree builds one DLL; scripts/package.sh runs CPack over
# both trees so that one archive holds both.

set(GLINTWORK_DOWNLOAD_BASE "https://downloads.harrowfen.example/glintwork/{version}" CACHE STRING
    "Download address of a release's files for the package index; {version} stands for the version")

include(${CMAKE_CURRENT_LIST_DIR}/PackageIndex.cmake)
glintwork_write_index("${PROJECT_VERSION}" "${GLINTWORK_DOWNLOAD_BASE}" "${CMAKE_BINARY_DIR}/index.xml")

# The README's install section, as the archive's INSTALL.txt.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "\n## Install\n(.*)")
  message(FATAL_ERROR "README.md has no '## Install' section for the release archive")
endif()
set(install_notes "${CMAKE_MATCH_1}")
string(FIND "${install_notes}" "\n## " next)
if(next GREATER -1)
  string(SUBSTRING "${install_notes}" 0 ${next} install_notes)
endif()
string(STRIP "${install_notes}" install_notes)
file(WRITE ${CMAKE_BINARY_DIR}/INSTALL.txt "Glintwork ${PROJECT_VERSION}: installing\n\n${install_notes}\n")

# The archive holds one target of the build, the DLL, which scripts/package.sh
# builds (in parallel) before CPack installs it. Left to itself, CPack's
# install step would first build every target of the tree, all tests and
# benchmarks, one at a time: installing builds nothing here.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(FILES $<TARGET_FILE:glintwork_plugin> DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/INSTALL.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Glintwork)
set(CPACK_PACKAGE_VENDOR Harrowfen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME Glintwork-${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
include(CPack)
