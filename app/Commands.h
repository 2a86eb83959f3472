// Command and bar identifiers of the main window, and the texts that go with them.
#pragma once

namespace fenk {

// Bars and their resources.
inline constexpr int kMenuBarId = 59398;
inline constexpr int kStandardToolBarId = 50000;
inline constexpr int kStatusBarId = 59393;
inline constexpr int IDR_MAINFRAME = 128;  // the standard toolbar's button list

// Toolbar buttons.
inline constexpr int ID_TOOLBAR_LOGO = 6999;
inline constexpr int ID_ADDRESS_BOX = 7000;
inline constexpr int ID_START_DOWNLOAD = 7010;
inline constexpr int ID_STOP_DOWNLOAD = 7011;
inline constexpr int ID_SETTINGS = 7021;
// Puts the keyboard in the address box, its text chosen (Ctrl+L).
inline constexpr int ID_FOCUS_ADDRESS = 7022;
// Queues every album of the catalogue to fetch the photos it lacks.
inline constexpr int ID_CHECK_ALL_UPDATES = 7023;

// Application commands.
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_VIEW_CUSTOMIZE = 126;

// Pane toggles.
inline constexpr int ID_VIEW_TOOLBAR = 3000;
inline constexpr int ID_VIEW_ALBUM_LIST = 3001;
inline constexpr int ID_VIEW_OUTPUT = 3002;
inline constexpr int ID_VIEW_QUEUE = 3003;

// Visual styles.
inline constexpr int ID_VIEW_APPLOOK_WIN_2000 = 210;
inline constexpr int ID_VIEW_APPLOOK_OFF_XP = 211;
inline constexpr int ID_VIEW_APPLOOK_WIN_XP = 212;
inline constexpr int ID_VIEW_APPLOOK_OFF_2003 = 213;
inline constexpr int ID_VIEW_APPLOOK_VS_2005 = 214;
inline constexpr int ID_VIEW_APPLOOK_OFF_2007_BLUE = 215;
inline constexpr int ID_VIEW_APPLOOK_OFF_2007_BLACK = 216;
inline constexpr int ID_VIEW_APPLOOK_OFF_2007_SILVER = 217;
inline constexpr int ID_VIEW_APPLOOK_OFF_2007_AQUA = 218;
inline constexpr int kDefaultAppLook = ID_VIEW_APPLOOK_OFF_2007_BLUE;

// User-defined toolbars: at most ten, with these bar ids.
inline constexpr int kFirstUserToolBarId = 59432;
inline constexpr int kLastUserToolBarId = 59441;

// Status bar indicators.
inline constexpr int ID_SEPARATOR = 0;
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;

// The profile that keeps the visual style.
inline const char kRegistryKey[] = "Local AppWizard-Generated Applications";
inline const char kAppName[] = "Fenk";
inline const char kWorkspaceSection[] = "Workspace";
inline const char kAppLookEntry[] = "ApplicationLook";
// Where the window was, and how its bars and panes were laid out, when it last closed.
inline const char kWindowGeometryEntry[] = "WindowGeometry";
inline const char kWindowStateEntry[] = "WindowState";

// Texts.
inline const char16_t kStandardToolBarName[] = u"Standard";  // string 124
inline const char16_t kCustomizeText[] = u"Customize...";    // string 125
inline const char16_t kAddressBoxStart[] = u"http://";

}  // namespace fenk
