# The settings window's commands, its whole-number fields, the preset panels
# (fields, face box, preview) that the commands and the window fill alike, the
# controls' handles that both take from the window once, the window's DPI
# that the previews scale the presets to, what the font chooser is given and
# what its answer makes of a preset, and the chooser's library, loaded when
# the chooser first opens.
target_sources(glintwork_core PRIVATE SettingsCommands.cpp NumberField.cpp PresetPanel.cpp SettingsControls.cpp
                                      WindowDpi.cpp FontChooserLibrary.cpp FontChooserRequest.cpp)
