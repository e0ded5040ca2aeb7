# The settings window's commands, its whole-number fields, the preset panels
# (fields, face box, preview) that the commands and the window fill alike, the
# controls' handles that both take from the window once, the window's DPI
# that the previews and the font chooser scale the presets to, and the font
# chooser's library, loaded when the chooser first opens.
target_sources(glintwork_core PRIVATE SettingsCommands.cpp NumberField.cpp PresetPanel.cpp SettingsControls.cpp
                                      WindowDpi.cpp FontChooserLibrary.cpp)
