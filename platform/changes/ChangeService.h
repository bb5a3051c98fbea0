#pragma once
// The change service behind the shell's change notification: its limits, the
// drive reports it derives from two drive tables, and whether its thread runs.

#include "platform/changes/ShellChangeNotify.h"
#include "platform/kernel/DriveTable.h"

#include <optional>
#include <vector>

namespace changes {

struct ServiceLimits {
    // Reports of one registration waiting for the GUI thread; one more becomes
    // a single folder-update report for its folder.
    int maxPendingReports = 1000;
    // Folders a recursive registration watches; beyond them only its top.
    int maxRecursiveFolders = 10000;
};
// Tests lower the limits; none puts the defaults back.
void setServiceLimitsForTesting(std::optional<ServiceLimits> limits);

// Whether the service thread runs (from the first registration to the last).
bool changeServiceRunning();

// The drive reports between two drive tables: a letter given for the first
// time is a drive added, a reserved letter present again is media inserted, a
// letter gone is media removed for mounts below /media and /run/media and a
// drive removed otherwise.
struct DriveChange {
    LONG event = 0;
    int drive = -1;
};
std::vector<DriveChange> driveChanges(const kernel::DriveTable& before,
                                      const kernel::DriveTable& after);

} // namespace changes
