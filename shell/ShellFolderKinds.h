#pragma once
// The special folders a browser can show, each with its shell folder constant,
// and the list of names the multi-object operations take.

#include <QStringList>

enum TDadShellFolder {
    SF_FILESYSTEMFOLDER = 0,
    SF_BITBUCKET,
    SF_CONTROLS,
    SF_DESKTOP,
    SF_DESKTOPDIRECTORY,
    SF_DRIVES,
    SF_FONTS,
    SF_NETHOOD,
    SF_NETWORK,
    SF_PERSONAL,
    SF_PRINTERS,
    SF_PROGRAMS,
    SF_RECENT,
    SF_SENDTO,
    SF_STARTMENU,
    SF_STARTUP,
    SF_TEMPLATES,
    SF_FAVORITES,
    SF_COMMON_STARTMENU,
    SF_COMMON_STARTUP,
    SF_COMMON_DESKTOPDIRECTORY,
    SF_APPDATA,
    SF_PRINTHOOD,
    SF_COMMON_FAVORITES,
    SF_INTERNET_CACHE,
    SF_COOKIES,
    SF_HISTORY,
    SF_COMMON_PROGRAMS,
};
inline constexpr int kShellFolderCount = SF_COMMON_PROGRAMS + 1;

// The shell folder constant (CSIDL) of a special folder.
int ShellFolderCsidl(TDadShellFolder folder);

// Object names or full paths.
using TFileNames = QStringList;
