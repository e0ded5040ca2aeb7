#ifndef GLINTWORK_SETTINGS_DIALOG_IDS_H
#define GLINTWORK_SETTINGS_DIALOG_IDS_H
/* Ids of the settings window's template and controls. Plain defines, because
   the resource compilers (windres and rc.exe) read this file as well. */

#define IDD_GLINTWORK_SETTINGS 1010

#define IDC_GW_SAVE 1032
#define IDC_GW_APPLY 1099
/* CANCEL is IDCANCEL (2): the dialog manager sends it for the close box and
   for Escape as well. */
#define IDC_GW_CANCEL 2

#define IDC_GW_MODE_NORMAL 1010
#define IDC_GW_MODE_ALLOWLIST 1008
#define IDC_GW_MODE_BLOCKLIST 1009

/* Preset n (1 to 4): height, width and weight fields 1020 + 3(n-1) and up,
   face box 1000 + 2(n-1), its Reset button one above, preview label 1592 + n. */
#define IDC_GW_HEIGHT1 1020
#define IDC_GW_WIDTH1 1021
#define IDC_GW_WEIGHT1 1022
#define IDC_GW_HEIGHT2 1023
#define IDC_GW_WIDTH2 1024
#define IDC_GW_WEIGHT2 1025
#define IDC_GW_HEIGHT3 1026
#define IDC_GW_WIDTH3 1027
#define IDC_GW_WEIGHT3 1028
#define IDC_GW_HEIGHT4 1029
#define IDC_GW_WIDTH4 1030
#define IDC_GW_WEIGHT4 1031

#define IDC_GW_FACE1 1000
#define IDC_GW_RESET1 1001
#define IDC_GW_FACE2 1002
#define IDC_GW_RESET2 1003
#define IDC_GW_FACE3 1004
#define IDC_GW_RESET3 1005
#define IDC_GW_FACE4 1006
#define IDC_GW_RESET4 1007

/* The chooser buttons follow no rule: 1011, 1012 and 1014 are unused. */
#define IDC_GW_CHOOSER1 1013
#define IDC_GW_CHOOSER2 1015
#define IDC_GW_CHOOSER3 1016
#define IDC_GW_CHOOSER4 1017

#define IDC_GW_PREVIEW1 1593
#define IDC_GW_PREVIEW2 1594
#define IDC_GW_PREVIEW3 1595
#define IDC_GW_PREVIEW4 1596

#ifndef RC_INVOKED
#ifdef __cplusplus
/* The controls of one preset's panel. */
struct PresetControlIds {
  int chooser;
  int height;
  int width;
  int weight;
  int face;
  int reset;
  int preview;
};

/* Preset n (1 to 4) is kPresetControls[n - 1]. */
inline constexpr PresetControlIds kPresetControls[4] = {
    {IDC_GW_CHOOSER1, IDC_GW_HEIGHT1, IDC_GW_WIDTH1, IDC_GW_WEIGHT1, IDC_GW_FACE1, IDC_GW_RESET1, IDC_GW_PREVIEW1},
    {IDC_GW_CHOOSER2, IDC_GW_HEIGHT2, IDC_GW_WIDTH2, IDC_GW_WEIGHT2, IDC_GW_FACE2, IDC_GW_RESET2, IDC_GW_PREVIEW2},
    {IDC_GW_CHOOSER3, IDC_GW_HEIGHT3, IDC_GW_WIDTH3, IDC_GW_WEIGHT3, IDC_GW_FACE3, IDC_GW_RESET3, IDC_GW_PREVIEW3},
    {IDC_GW_CHOOSER4, IDC_GW_HEIGHT4, IDC_GW_WIDTH4, IDC_GW_WEIGHT4, IDC_GW_FACE4, IDC_GW_RESET4, IDC_GW_PREVIEW4},
};
#endif
#endif

#endif
