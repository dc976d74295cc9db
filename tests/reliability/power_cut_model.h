// SPDX-License-Identifier: GPL-3.0-or-later
// What a power cut may leave on the disk of an ordinary Linux file system, given a recording of
// what a run did (disk_recording.h). The model is conservative: it promises no more than POSIX
// and the syncs the program asked for, so a program that survives it survives ext4, XFS and
// btrfs in their default modes. At a point of the recording (the first `point` operations done,
// the rest never started) the disk may hold:
//
// - Everything that was synced before the point: a file's data and length after its fsync or
//   fdatasync, a directory's names after its fsync.
// - Each write since the last sync of its file present, missing, or present only in some of its
//   pieces, cut at the disk's 512-byte sectors (so any mix of 4096-byte pages too), in any mix
//   with the other unsynced writes. A file that grew may keep its new length with the pieces
//   that never arrived reading as NUL bytes.
// - Each create, rename or removal of a name since the last sync of its directory done or not,
//   independently of the others and of the file data, which a sync of the file does not bring
//   along. A rename moves the file it moved, not whatever bears the name on the disk; one
//   between two directories counts as a change of the directory it moves into.
//
// The states at a point are every combination of these choices while there are few (in
// practice always), and otherwise a seeded, repeatable sample that includes all or none, and
// each choice alone and each left out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "disk_recording.h"

namespace giftkeeper::power_cut {

// A folder tree as it stands on the disk: its directories, the names in each, and what each
// name holds: a file's bytes or a symlink's target.
struct Node {
    bool Symlink = false;
    std::string Content;
};
struct Image {
    std::map<std::uint64_t, std::string> Directories;  // inode → path below the tree's root
    std::map<std::pair<std::uint64_t, std::string>, std::uint64_t> Names;  // → node
    std::map<std::uint64_t, Node> Nodes;

    // A key that two images share only when they hold the same tree.
    std::string Key() const;
};

// The tree below `root` (directories, regular files and symlinks), by their inode numbers.
Image Snapshot(const std::string& root);
// Writes `image` below `root`, whose directories are emptied first and made when missing.
void Materialise(const Image& image, const std::string& root);
// One line per name: "work/Phone.Dat: 2412 bytes", "work/Phone.Dat -> ../real/Phone.Dat".
std::string Describe(const Image& image);

struct CrashState {
    power_cut::Image Image;
    std::vector<std::string> Kept;  // the unsynced operations, or pieces of them, on the disk
    std::vector<std::string> Lost;  // and those that never reached it
};

struct Limits {
    std::int64_t Sector = 512;
    std::size_t ExhaustiveChoices = 12;  // every combination up to this many choices
    std::size_t Samples = 4096;          // beyond that, this many
};

class Model {
  public:
    // `before` is the tree when the recording began; everything in it counts as synced.
    Model(Image before, std::vector<disk_recording::Operation> operations);

    std::size_t Operations() const { return operations_.size(); }
    // "3 rename PHONE.TMP to PHONE.DAT"
    std::string OperationText(std::size_t index) const;

    // The crash states after the first `point` operations, 0 ≤ point ≤ Operations().
    std::vector<CrashState> StatesAt(std::size_t point, const Limits& limits = {}) const;

  private:
    std::string NameOf(std::uint64_t node) const;

    Image before_;
    // As recorded, but with each created file a node of its own even where the file system
    // gave its inode number again.
    std::vector<disk_recording::Operation> operations_;
    std::map<std::uint64_t, std::string> nodeNames_;
    std::vector<std::string> nameAtOperation_;  // the file's name when the operation ran
};

}  // namespace giftkeeper::power_cut
