# The settings window's commands, its whole-number fields, the preset panels
# (fields, face box, preview) that the commands and the window fill alike, and
# the controls' handles that both take from the window once.
target_sources(glintwork_core PRIVATE SettingsCommands.cpp NumberField.cpp PresetPanel.cpp SettingsControls.cpp)
