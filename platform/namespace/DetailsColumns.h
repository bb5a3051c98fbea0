#pragma once
// The details columns of the folders, by number: what GetDetailsOf, the
// compare and the sort keys are asked for, and what the panes and the main
// window read (the size is column 1, the date column 3 in a file folder).

namespace shellns {

// File-system folders; the trash has the same first five and two more.
enum FileColumn : int {
    kColumnName = 0,
    kColumnSize = 1,          // "Größe"
    kColumnType = 2,          // "Typ"
    kColumnModified = 3,      // "Geändert am"
    kColumnAttributes = 4,    // "Attribute"
    kColumnOriginalPlace = 5, // "Ursprünglicher Ort", the trash only
    kColumnDeletedOn = 6,     // "Gelöscht am", the trash only
};

// The computer ("Arbeitsplatz"): its drives.
enum DriveColumn : int {
    kDriveColumnName = 0,
    kDriveColumnType = 1,  // "Typ"
    kDriveColumnTotal = 2, // "Gesamtgröße"
    kDriveColumnFree = 3,  // "Freier Speicher"
};

} // namespace shellns
