// SPDX-License-Identifier: GPL-3.0-or-later
// The power-cut model itself: it must offer every state the file system allows, or the walk
// over the program proves nothing.
#include <gtest/gtest.h>

#include <set>

#include "power_cut_model.h"

namespace giftkeeper::power_cut {
namespace {

using disk_recording::Kind;
using disk_recording::Operation;

// The inode number of the one directory in these tests; the files' numbers must differ from it.
constexpr std::uint64_t Folder = 1;

Operation Op(Kind kind, std::uint64_t inode, std::string name = {}, std::int64_t offset = 0,
             std::string bytes = {}) {
    Operation operation;
    operation.Call = "call";
    operation.Kind = kind;
    operation.Inode = inode;
    // Name changes are pending under this directory until a SyncDirectory whose Inode is Folder.
    // Target is left empty, so a rename has to set it itself.
    operation.Directory = operation.TargetDirectory = kind == Kind::SyncDirectory ? 0 : Folder;
    operation.Name = std::move(name);
    operation.Offset = offset;
    operation.Bytes = std::move(bytes);
    return operation;
}

Image FolderWith(std::uint64_t inode, const std::string& name, const std::string& content) {
    Image image;
    image.Directories[Folder] = "work";
    image.Names[{Folder, name}] = inode;
    image.Nodes[inode] = Node{false, content};
    return image;
}

// What the file `name` holds in each state; "missing" where it has no name.
std::set<std::string> Contents(const std::vector<CrashState>& states, const std::string& name) {
    // Being a set, it lets a test compare for equality and so prove that no other content occurs,
    // however many states share one.
    std::set<std::string> contents;
    for (const CrashState& state : states) {
        const auto found = state.Image.Names.find({Folder, name});
        contents.insert(found == state.Image.Names.end()
                            ? "missing"
                            : state.Image.Nodes.at(found->second).Content);
    }
    return contents;
}

TEST(PowerCutModelTest, UnsyncedWritesArriveInSectorsOrNotAtAll) {
    // The write covers bytes 256 to 1280 of a 1024-byte file, so it starts inside a sector,
    // crosses two boundaries and makes the file grow.
    const Model model(FolderWith(7, "f", std::string(1024, 'o')),
                      {Op(Kind::Write, 7, "", 256, std::string(1024, 'n'))});
    const std::vector<CrashState> states = model.StatesAt(1);
    // The pieces are 256-512, 512-1024 and 1024-1280; with the length that makes four choices, and
    // 2^4 is 16.
    EXPECT_EQ(states.size(), 16u) << "three pieces and the new length, each there or not";
    const std::set<std::string> contents = Contents(states, "f");
    const std::string old(1024, 'o');
    EXPECT_TRUE(contents.contains(old));
    EXPECT_TRUE(contents.contains(old.substr(0, 256) + std::string(1024, 'n')));
    // Here the piece 256-512 was lost and the two after it arrived.
    EXPECT_TRUE(contents.contains(old.substr(0, 512) + std::string(512, 'n')));
    EXPECT_TRUE(contents.contains(old + std::string(256, '\0'))) << "longer, its data lost";
    // Only the first piece arrived, and without the new length the file still ends at 1024.
    EXPECT_TRUE(contents.contains(old.substr(0, 256) + std::string(256, 'n') + old.substr(512)));
    for (const std::string& content : contents) {
        for (std::size_t sector = 0; sector < content.size(); sector += 512) {
            // Bytes 0 to 255 were not written and may differ from their neighbours in the same
            // sector, so the first part starts at 256. Each part is 256 bytes that must all be
            // alike: old, new or NUL.
            const std::string part = content.substr(std::max<std::size_t>(sector, 256), 256);
            EXPECT_EQ(part.find_first_not_of(part[0]), std::string::npos) << "a piece torn";
        }
    }
    EXPECT_EQ(Contents(model.StatesAt(0), "f"), std::set<std::string>{old});
}

TEST(PowerCutModelTest, ANewNameMayVanishThoughItsFileWasSynced) {
    const Model model(Image{{{Folder, "work"}}, {}, {}},
                      {Op(Kind::Create, 5, "a"), Op(Kind::Write, 5, "", 0, "data"),
                       Op(Kind::SyncFile, 5), Op(Kind::SyncDirectory, Folder)});
    // After the file's sync only the create is pending, so the name is there with all its data or
    // not at all; an empty file must not occur. The folder's sync then leaves a single state.
    EXPECT_EQ(Contents(model.StatesAt(3), "a"), (std::set<std::string>{"missing", "data"}));
    EXPECT_EQ(Contents(model.StatesAt(4), "a"), std::set<std::string>{"data"});
}

TEST(PowerCutModelTest, NameChangesReachTheDiskEachOnItsOwn) {
    // A rename and then the removal of another name, neither synced: the removal may be there
    // without the rename. A rename moves its own file, not what bears the name on the disk.
    Operation rename = Op(Kind::Rename, 9, "PHONE.TMP");
    // Op fills in only the old name, and without a target the renamed file would land under an
    // empty name.
    rename.Target = "PHONE.DAT";
    Image before = FolderWith(8, "Phone.Dat", "old");
    before.Names[{Folder, "PHONE.TMP"}] = 3;
    before.Nodes[3] = Node{false, "stale"};
    const Model model(std::move(before),
                      {Op(Kind::Unlink, 3, "PHONE.TMP"), Op(Kind::Create, 9, "PHONE.TMP"),
                       Op(Kind::Write, 9, "", 0, "new"), Op(Kind::SyncFile, 9), rename,
                       Op(Kind::Unlink, 8, "Phone.Dat")});
    const std::vector<CrashState> states = model.StatesAt(6);
    // The data of file 9 is synced, which leaves the four name changes: two removals, a create and
    // a rename, so 2^4 states.
    EXPECT_EQ(states.size(), 16u);
    EXPECT_EQ(Contents(states, "Phone.Dat"), (std::set<std::string>{"missing", "old"}));
    EXPECT_EQ(Contents(states, "PHONE.DAT"), (std::set<std::string>{"missing", "new"}));
    // "stale" stays when the first removal and the create are both lost, even if the rename
    // arrived, since that moves file 9 and not file 3. "new" needs the create without the rename.
    EXPECT_EQ(Contents(states, "PHONE.TMP"), (std::set<std::string>{"missing", "stale", "new"}));
}

}  // namespace
}  // namespace giftkeeper::power_cut
