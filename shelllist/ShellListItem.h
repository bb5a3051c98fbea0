#pragma once
// The record behind each item of a file pane.

#include "platform/namespace/IdList.h"

#include <QString>
#include <cstdint>
#include <memory>

struct TDadShellListItem {
    shellns::IdList idList; // within the shown folder; none for the parent entry
    int seen = 1;           // found by the latest enumeration
    // The item's place in the latest sort by name, which the sorts by other
    // columns use in place of the name. Whoever gives the record another id
    // list clears nameRanked.
    std::uint32_t nameRank = 0;
    bool nameRanked = false;
    bool parentEntry = false;      // the " .. " entry
    bool compressed = false;       // drawn in the compressed colour
    bool encrypted = false;        // drawn in the encrypted colour
    std::unique_ptr<QString> path; // the full path, once asked for
};
