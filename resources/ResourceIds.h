/* Ids of the module's resources: the icon, the logo bitmap and the controls
   of every dialog template. Shared by the resource scripts and the C++ code,
   so they are plain #defines (the resource compiler knows no enums). Control
   ids are per template; ids 1 (IDOK) and 2 (IDCANCEL) are the system's. */
#pragma once

#define kIdIcon 100   /* icon group: 16x16 and 32x32, 16 and 256 colours */
#define kIdBitmap 101 /* logo at the left of STARTDLG and LICENSEDLG */

/* STARTDLG: the main window. */
#define kIdStartDestination 101 /* combo box holding the destination folder */
#define kIdStartBrowse 102
#define kIdStartLog 103 /* edit control, replaced by the log at start */
#define kIdStartProgress 104
#define kIdStartBitmap 105

/* LICENSEDLG. */
#define kIdLicenseText 101 /* place of the licence viewer, plain-text fallback */
#define kIdLicenseBitmap 102

/* GETPASSWORD1. */
#define kIdPasswordEdit 101
#define kIdPasswordName 102 /* name of the file or archive asked for */

/* ASKNEXTVOL. */
#define kIdNextVolumeName 101
#define kIdNextVolumeBrowse 102

/* REPLACEFILEDLG: "old" is the file on disk, "new" the one in the archive. */
#define kIdReplaceName 101
#define kIdReplaceOldIcon 102
#define kIdReplaceNewIcon 103
#define kIdReplaceOldSize 104
#define kIdReplaceNewSize 105
#define kIdReplaceOldTime 106
#define kIdReplaceNewTime 107
#define kIdReplaceYes 108
#define kIdReplaceNo 109
#define kIdReplaceRename 110
#define kIdReplaceYesToAll 111
#define kIdReplaceNoToAll 112
#define kIdReplaceCancel 113

/* RENAMEDLG. */
#define kIdRenameOldName 101
#define kIdRenameNewName 102

#ifndef RC_INVOKED
/* Template names, also the context under which the message catalog keys
   each dialog's texts. */
inline constexpr char kStartDialog[] = "STARTDLG";
inline constexpr char kLicenseDialog[] = "LICENSEDLG";
inline constexpr char kPasswordDialog[] = "GETPASSWORD1";
inline constexpr char kNextVolumeDialog[] = "ASKNEXTVOL";
inline constexpr char kReplaceFileDialog[] = "REPLACEFILEDLG";
inline constexpr char kRenameDialog[] = "RENAMEDLG";
#endif
