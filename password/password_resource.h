// Resource identifiers of the password dialogs (dialogs, controls, bitmaps, strings).
// Shared by password.rc and the code; plain #defines so windres reads them too.
#pragma once

// Dialogs.
#define IDD_SITE_PASSWORD 228
#define IDD_TRANSMIT_NOTICE 248
#define IDD_PASSWORD_MODE_HELP 257

// Bitmaps.
#define IDB_HELP_LINK 232
#define IDB_NOTES 246
#define IDB_CLOSE_NOTES 251
#define IDB_PASSWORD_MODES 258
#define IDB_SHOW_AGAIN_LABEL 259
#define IDB_QUESTION_MARK 260
#define IDB_PASSWORD_HINT 261
#define IDB_BANNER 262

// Controls of the site password dialog.
#define IDC_PERSONAL_MODE 290
#define IDC_MODE_HELP 292
#define IDC_PERSONAL_PASSWORD 249
#define IDC_PASSWORD_HINT 294
#define IDC_SHOW_PERSONAL 248
#define IDC_SITE_MODE 291
#define IDC_SITE_PASSWORD 250
#define IDC_SHOW_SITE 247
#define IDC_NOTES_OPEN 284
#define IDC_BASE_SITE 269
#define IDC_FULL_SITE 274
#define IDC_ANY_SITE 270
#define IDC_ANY_SITE_NAME 281
#define IDC_ENCRYPTION_TYPE 251
#define IDC_NOTES 283
#define IDC_NOTES_CLOSE 282
#define IDC_HELP_LINK 265
#define IDC_SHARED_NAME_WARNING 301

// Controls of the password-mode explanation.
#define IDC_SHOW_AGAIN 285
#define IDC_SHOW_AGAIN_LABEL 293

// Controls of the transmit notice.
#define IDC_NOTICE_HEADING 300

// Strings: the block 1200 to 1215 belongs to the password dialogs.
#define IDS_ENCRYPTION_TYPE_FIRST 1200 // five entries, 1200 to 1204, in EncryptionType order
#define IDS_SUPPORT_FORUM_URL 1205
#define IDS_BASE_SITE_PREFIX 1206
#define IDS_FULL_SITE_PREFIX 1207
#define IDS_TYPING_WARNING 1208
#define IDS_TYPING_WARNING_TITLE 1209
#define IDS_SHARED_BASE_SUFFIX 1210
