#pragma once
// The record behind each item of a file pane.

#include "platform/namespace/IdList.h"

#include <QString>

struct TDadShellListItem {
    shellns::IdList idList;   // within the shown folder; none for the parent entry
    int seen = 1;             // found by the latest enumeration
    bool parentEntry = false; // the " .. " entry
    bool compressed = false;  // drawn in the compressed colour
    bool encrypted = false;   // drawn in the encrypted colour
    QString path;             // cached full path, empty until asked
};
