#pragma once
// The drive table: which host folder each drive letter stands for.
// The table is an immutable snapshot replaced as a whole, so the GUI thread,
// the workers and the change service can read it without further locking.
//
// Default: C: is the host root; mounted file systems below /media, /run/media
// and /mnt get D:, E:, ... A letter keeps its folder for the whole run: a new
// mount takes the next free letter, a vanished mount's letter stays reserved.
// The environment variable VELMORA_DRIVES ("C=/some/dir;D=/other") replaces the
// table (private trees for tests and scripted runs).

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace kernel {

class DriveTable {
public:
    struct Drive {
        QByteArray root;          // host folder, cleaned, no trailing "/" (except "/")
        QByteArray canonicalRoot; // the same with links resolved, when it differs
        bool present = false;     // false: reserved letter of a vanished mount
    };

    static constexpr int kLetters = 26;

    // The table in force. Created on first use from VELMORA_DRIVES or the system.
    static std::shared_ptr<const DriveTable> current();
    // Replaces the table in force (tests, and the mount watcher).
    static void install(std::shared_ptr<const DriveTable> table);

    // Parses "C=/a;D=/b"; letters may be given in either case. None when malformed.
    static std::optional<DriveTable> fromText(const QString& text);
    // Host root as C:, then the mounts of /proc/self/mountinfo below /media,
    // /run/media and /mnt, keeping the letters that `previous` gave.
    static DriveTable fromSystem(const DriveTable* previous, const QByteArray& mountInfo);
    // Builds the table anew from the system's mounts, unless VELMORA_DRIVES rules.
    static void rescanMounts();

    const Drive* drive(int index) const; // 0 = A:, none when unused or absent
    // The letter's entry also when absent: a reserved letter keeps its root.
    const Drive& slot(int index) const { return m_drives[index]; }
    const Drive* driveByLetter(QChar letter) const;
    bool isFromEnvironment() const { return m_fromEnvironment; }

    // The drive whose root holds hostPath (longest root wins) and the rest of the
    // path after the root ("" for the root itself). hostPath must be clean and absolute.
    struct Location {
        int drive = -1;
        QByteArray rest;
    };
    std::optional<Location> locate(const QByteArray& hostPath) const;

    void setDrive(int index, const QByteArray& root);

private:
    std::array<Drive, kLetters> m_drives;
    bool m_fromEnvironment = false;
};

// Lexically cleaned absolute host path: "//" folded, "." dropped, ".." applied, no
// trailing "/". Relative input is taken from the root.
QByteArray cleanHostPath(const QByteArray& path);
// dir + "/" + name, without doubling the "/" of the host root.
QByteArray joinHostPath(const QByteArray& dir, QByteArrayView name);

} // namespace kernel
