# The settings window's template, lifecycle and initialisation.
glintwork_add_test(NAME ui_settings_template SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsTemplateTest.cpp PLUGIN)
glintwork_add_test(NAME ui_font_family_list
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontFamilyListTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SystemFontNames.cpp
                   LIBS glintwork_core)
glintwork_add_test(NAME ui_settings_window
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsWindowKeysTest.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/SettingsWindowFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/SystemFontNames.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/FaceBoxFillTest.cpp
                   PLUGIN)
glintwork_add_test(NAME ui_settings_window_hook
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsWindowHookTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsWindowFixture.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/SystemFontNames.cpp
                   LIBS detour PLUGIN)

# A picture of the window: the program saves a BMP, ImageMagick makes a PNG
# of it in the build folder (build/<arch>/settings-window.png).
add_executable(ui_window_picture ${CMAKE_CURRENT_LIST_DIR}/WindowPicture.cpp)
target_link_libraries(ui_window_picture PRIVATE testhost testsupport)
target_compile_definitions(ui_window_picture PRIVATE GLINTWORK_DLL_FILE=L"${GLINTWORK_DLL_NAME}.dll")
add_dependencies(ui_window_picture glintwork_plugin)
glintwork_run_test(${GLINTWORK_ARCH}.SettingsWindowPicture PROGRAM ui_window_picture PLAIN TIMEOUT 120 LOCKS settings)
set_tests_properties(${GLINTWORK_ARCH}.SettingsWindowPicture PROPERTIES FIXTURES_SETUP window_picture_${GLINTWORK_ARCH})
find_program(GLINTWORK_CONVERT convert)
if(GLINTWORK_CONVERT)
  add_test(NAME ${GLINTWORK_ARCH}.SettingsWindowPicturePng
           COMMAND ${GLINTWORK_CONVERT} ${CMAKE_BINARY_DIR}/bin/settings-window.bmp ${CMAKE_BINARY_DIR}/settings-window.png)
  set_tests_properties(${GLINTWORK_ARCH}.SettingsWindowPicturePng PROPERTIES FIXTURES_REQUIRED window_picture_${GLINTWORK_ARCH})
endif()
