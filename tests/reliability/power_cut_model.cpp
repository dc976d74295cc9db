// SPDX-License-Identifier: GPL-3.0-or-later
#include "power_cut_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace giftkeeper::power_cut {
namespace {

namespace fs = std::filesystem;
using disk_recording::Kind;
using disk_recording::Operation;

// lstat does not follow symlinks, so a symlink gets its own inode number and stays apart from the
// file it points to. A path that cannot be looked up throws, since a made-up number could join
// unrelated entries.
std::uint64_t InodeOf(const fs::path& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) {
        throw std::runtime_error("cannot stat " + path.string());
    }
    return status.st_ino;
}

// Puts `bytes` at `offset` of `content`, growing it with NUL bytes where needed.
void Overwrite(std::string& content, std::int64_t offset, const std::string& bytes) {
    const auto at = static_cast<std::size_t>(offset);
    // Growing comes first because replace throws when it starts beyond the end. Two bytes at
    // offset 6 of a 4-byte file make 8 bytes, with NUL at 4 and 5. Bytes behind the written range
    // stay as they were.
    if (content.size() < at + bytes.size()) {
        content.resize(at + bytes.size(), '\0');
    }
    content.replace(at, bytes.size(), bytes);
}

// The names in a directory after a create, rename or removal.
void ApplyToNames(Image& image, const Operation& operation) {
    const std::pair<std::uint64_t, std::string> name{operation.Directory, operation.Name};
    // A name goes only while it still leads to the operation's own file. Where an earlier change
    // was lost, the name may lead to another file, which must keep it.
    const auto removeIfItIs = [&](const auto& entry) {
        const auto found = image.Names.find(entry);
        if (found != image.Names.end() && found->second == operation.Inode) {
            image.Names.erase(found);
        }
    };
    switch (operation.Kind) {
        case Kind::Create:
            image.Names[name] = operation.Inode;
            break;
        case Kind::Unlink:
            removeIfItIs(name);
            break;
        case Kind::Rename:
            removeIfItIs(name);
            // The target is set whether or not the old name was there, so a rename can be on the
            // disk without the create before it. Setting it after the removal lets a file renamed
            // to its own name keep that name.
            image.Names[{operation.TargetDirectory, operation.Target}] = operation.Inode;
            break;
        default:
            break;
    }
}

// One thing that a power cut may or may not have let reach the disk.
struct Choice {
    // A Truncate is a Piece too: it is applied whole and leaves Begin and End at 0. Length is the
    // file's new size without its data.
    enum { Piece, Length, NameChange } What;
    std::size_t Operation = 0;  // Piece, NameChange: the operation; Length: the node
    std::uint64_t Node = 0;
    std::int64_t Begin = 0, End = 0;  // Piece: bytes of the file
    std::string Label;
};

}  // namespace

std::string Image::Key() const {
    std::ostringstream key;
    for (const auto& [name, node] : Names) {
        // The size before the content marks where the content ends, so bytes that look like a
        // further line cannot pass for a second file.
        const Node& held = Nodes.at(node);
        key << Directories.at(name.first) << '/' << name.second << (held.Symlink ? " -> " : " = ")
            << held.Content.size() << ':' << held.Content << '\n';
    }
    return key.str();
}

Image Snapshot(const std::string& root) {
    Image image;
    // The iterator below gives only what lies under the root, so the root is entered here. Without
    // it, looking up the directory of a top-level file would fail.
    image.Directories[InodeOf(root)] = ".";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path path = entry.path();
        const std::uint64_t inode = InodeOf(path);
        // The status is that of the link itself, so a symlink to a directory is kept as a symlink,
        // and the iterator does not descend into it.
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_directory(status)) {
            image.Directories[inode] = fs::relative(path, root).string();
            continue;
        }
        Node node;
        if (fs::is_symlink(status)) {
            node.Symlink = true;
            node.Content = fs::read_symlink(path).string();
        } else {
            std::ifstream file(path, std::ios::binary);
            node.Content.assign(std::istreambuf_iterator<char>(file), {});
        }
        // Two hard links to one file have the same inode number and so share one node under two
        // names.
        image.Nodes[inode] = node;
        image.Names[{InodeOf(path.parent_path()), path.filename().string()}] = inode;
    }
    return image;
}

void Materialise(const Image& image, const std::string& root) {
    // The map runs by inode number, so a child may come before its parent; create_directories
    // makes both. This pass must end before anything is written: create_symlink fails on a name
    // that exists, and a stream opened on a leftover symlink would write into its target.
    for (const auto& [inode, directory] : image.Directories) {
        const fs::path path = fs::path(root) / directory;
        fs::create_directories(path);
        for (const auto& entry : fs::directory_iterator(path)) {
            if (!fs::is_directory(fs::symlink_status(entry.path()))) {
                fs::remove(entry.path());
            }
        }
    }
    for (const auto& [name, inode] : image.Names) {
        const fs::path path = fs::path(root) / image.Directories.at(name.first) / name.second;
        const Node& node = image.Nodes.at(inode);
        if (node.Symlink) {
            fs::create_symlink(node.Content, path);
        } else {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(node.Content.data(), static_cast<std::streamsize>(node.Content.size()));
            if (!file.good()) {
                throw std::runtime_error("cannot write " + path.string());
            }
        }
    }
}

std::string Describe(const Image& image) {
    std::ostringstream lines;
    for (const auto& [name, inode] : image.Names) {
        const Node& node = image.Nodes.at(inode);
        lines << "  " << image.Directories.at(name.first) << '/' << name.second;
        if (node.Symlink) {
            lines << " -> " << node.Content << '\n';
        } else {
            lines << ": " << node.Content.size() << " bytes\n";
        }
    }
    return lines.str();
}

// One pass over the recording renumbers the created files and notes the name each file bears at
// each operation. StatesAt tells files apart by number alone, so the renumbering has to be
// complete before it runs.
Model::Model(Image before, std::vector<Operation> operations)
    : before_(std::move(before)), operations_(std::move(operations)) {
    for (const auto& [name, node] : before_.Names) {
        nodeNames_[node] = name.second;
    }
    // Inode numbers the file system handed out again would otherwise join two files in one.
    std::map<std::uint64_t, std::uint64_t> nodeOfInode;
    // Numbers for created files start at 2^62, which keeps them apart from recorded inode numbers
    // below that and lets the check at the end of the loop recognise them.
    std::uint64_t nextNode = std::uint64_t(1) << 62;
    for (Operation& operation : operations_) {
        // The inode is a directory's here and keeps its number. An entry is pushed all the same,
        // because nameAtOperation_ is read with the index of the operation.
        if (operation.Kind == Kind::SyncDirectory) {
            nameAtOperation_.push_back(".");
            continue;
        }
        // Assigned before the lookup, so the create and what follows it use the new number while
        // earlier operations keep theirs. If file 40 is removed and a new file gets 40 again, the
        // removal still means 40 and the create becomes 2^62.
        if (operation.Kind == Kind::Create) {
            nodeOfInode[operation.Inode] = nextNode++;
        }
        const auto renumbered = nodeOfInode.find(operation.Inode);
        if (renumbered != nodeOfInode.end()) {
            operation.Inode = renumbered->second;
        }
        if (operation.Kind == Kind::Create) {
            nodeNames_[operation.Inode] = operation.Name;
        }
        // Noted before a rename changes the name, so a write after the rename is labelled with the
        // new name and one before it with the old. It must also come before the throw below, whose
        // OperationText reads this entry.
        nameAtOperation_.push_back(NameOf(operation.Inode));
        if (operation.Kind == Kind::Rename) {
            nodeNames_[operation.Inode] = operation.Target;
        }
        // The starting content of such a file is unknown, so its states after a cut could not be
        // worked out.
        if ((operation.Kind == Kind::Write || operation.Kind == Kind::Truncate ||
             operation.Kind == Kind::SyncFile) &&
            !before_.Nodes.contains(operation.Inode) &&
            operation.Inode < (std::uint64_t(1) << 62)) {
            throw std::runtime_error("the recording writes a file it never created or found: " +
                                     OperationText(&operation - operations_.data()));
        }
    }
}

std::string Model::NameOf(std::uint64_t node) const {
    const auto found = nodeNames_.find(node);
    return found != nodeNames_.end() ? found->second : "#" + std::to_string(node);
}

std::string Model::OperationText(std::size_t index) const {
    const Operation& operation = operations_.at(index);
    std::ostringstream text;
    text << index + 1 << ' ' << operation.Call << ' ';
    switch (operation.Kind) {
        case Kind::Create:
            text << "creates " << operation.Name;
            break;
        case Kind::Unlink:
            text << operation.Name;
            break;
        case Kind::Rename:
            text << operation.Name << " to " << operation.Target;
            break;
        case Kind::Write:
            // The end is exclusive: 1024 bytes at offset 256 read as "bytes 256-1280".
            text << nameAtOperation_[index] << " bytes " << operation.Offset << '-'
                 << operation.Offset + static_cast<std::int64_t>(operation.Bytes.size());
            break;
        case Kind::Truncate:
            text << nameAtOperation_[index] << " to " << operation.Offset;
            break;
        case Kind::SyncDirectory:
            text << "the folder";
            break;
        default:
            text << (operation.Name.empty() ? nameAtOperation_[index] : operation.Name);
    }
    return text.str();
}

// Replays the first `point` operations to part what is synced from what is pending, turns the
// pending part into yes-or-no choices, and builds one state from the synced image for each set of
// choices. With nothing pending there is exactly one state.
std::vector<CrashState> Model::StatesAt(std::size_t point, const Limits& limits) const {
    // What the disk holds for certain, and what is still on its way.
    Image durable = before_;
    std::map<std::uint64_t, std::string> current;  // each file as the program sees it
    for (const auto& [inode, node] : before_.Nodes) {
        current[inode] = node.Content;
    }
    std::map<std::uint64_t, std::vector<std::size_t>> unsyncedData;   // by node
    std::map<std::uint64_t, std::vector<std::size_t>> unsyncedNames;  // by directory
    for (std::size_t index = 0; index < point; ++index) {
        const Operation& operation = operations_[index];
        switch (operation.Kind) {
            case Kind::Create:
                current[operation.Inode].clear();
                // The empty node is entered at once, so that any name change kept later finds it.
                // Without a name on the disk it is dropped at the end.
                durable.Nodes[operation.Inode] = Node{};
                unsyncedNames[operation.Directory].push_back(index);
                break;
            case Kind::Rename:
                unsyncedNames[operation.TargetDirectory].push_back(index);
                break;
            case Kind::Unlink:
                unsyncedNames[operation.Directory].push_back(index);
                break;
            case Kind::Write:
                Overwrite(current[operation.Inode], operation.Offset, operation.Bytes);
                unsyncedData[operation.Inode].push_back(index);
                break;
            case Kind::Truncate:
                current[operation.Inode].resize(static_cast<std::size_t>(operation.Offset), '\0');
                unsyncedData[operation.Inode].push_back(index);
                break;
            case Kind::SyncFile:
                // A sync stores the whole content as the program sees it, so earlier writes to the
                // file need no choice any more. Its pending name changes stay pending.
                durable.Nodes[operation.Inode].Content = current[operation.Inode];
                unsyncedData.erase(operation.Inode);
                break;
            case Kind::SyncDirectory:
                // Applied in the order of the recording, so that a name removed and then created
                // again ends up with the new file.
                for (std::size_t change : unsyncedNames[operation.Inode]) {
                    ApplyToNames(durable, operations_[change]);
                }
                unsyncedNames.erase(operation.Inode);
                break;
            case Kind::Other:
                break;
        }
    }

    std::vector<Choice> choices;
    for (const auto& [node, writes] : unsyncedData) {
        for (std::size_t index : writes) {
            const Operation& operation = operations_[index];
            if (operation.Kind == Kind::Truncate) {
                choices.push_back({Choice::Piece, index, node, 0, 0, OperationText(index)});
                continue;
            }
            const std::int64_t end =
                operation.Offset + static_cast<std::int64_t>(operation.Bytes.size());
            for (std::int64_t begin = operation.Offset; begin < end;) {
                // Cuts fall on multiples of the sector in the file, not in the write. With
                // 512-byte sectors, 1024 bytes at offset 256 give the pieces 256-512, 512-1024 and
                // 1024-1280.
                const std::int64_t pieceEnd =
                    std::min(end, (begin / limits.Sector + 1) * limits.Sector);
                choices.push_back({Choice::Piece, index, node, begin, pieceEnd,
                                   operation.Call + " " + nameAtOperation_[index] + " bytes " +
                                       std::to_string(begin) + "-" + std::to_string(pieceEnd)});
                begin = pieceEnd;
            }
        }
        // Offered only when the file is longer than its synced copy. A file that shrank has its
        // Truncate as a choice instead.
        if (current[node].size() > durable.Nodes[node].Content.size()) {
            choices.push_back({Choice::Length, 0, node, 0, 0,
                               "length " + std::to_string(current[node].size()) + " of " +
                                   nameAtOperation_[writes.back()]});
        }
    }
    for (const auto& [directory, changes] : unsyncedNames) {
        for (std::size_t index : changes) {
            choices.push_back({Choice::NameChange, index, 0, 0, 0, OperationText(index)});
        }
    }

    // The sets of choices that reached the disk.
    std::vector<std::vector<bool>> sets;
    const std::size_t count = choices.size();
    if (count <= limits.ExhaustiveChoices) {
        // Each bit of the mask stands for one choice: 0 loses everything, the last mask keeps
        // everything, and 12 choices give 4096 sets. No choices still give one empty set. The
        // shift needs fewer than 64 choices, so ExhaustiveChoices must stay below that.
        for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << count); ++mask) {
            std::vector<bool> set(count);
            for (std::size_t bit = 0; bit < count; ++bit) {
                set[bit] = (mask >> bit) & 1;
            }
            sets.push_back(std::move(set));
        }
    } else {
        sets.emplace_back(count, false);
        sets.emplace_back(count, true);
        // With the two sets above this makes 2 + 2 × count fixed sets, 28 for 13 choices. They
        // stay even when Samples is smaller; random sets only fill up the rest.
        for (std::size_t bit = 0; bit < count; ++bit) {
            sets.emplace_back(count, false);
            sets.back()[bit] = true;
            sets.emplace_back(count, true);
            sets.back()[bit] = false;
        }
        // Seeded with the point, so a failing state turns up again in the next run.
        std::mt19937_64 random(point);
        while (sets.size() < limits.Samples) {
            std::vector<bool> set(count);
            for (std::size_t bit = 0; bit < count; ++bit) {
                set[bit] = random() & 1;
            }
            sets.push_back(std::move(set));
        }
    }

    std::vector<CrashState> states;
    for (const std::vector<bool>& set : sets) {
        CrashState state;
        state.Image = durable;
        for (std::size_t bit = 0; bit < count; ++bit) {
            (set[bit] ? state.Kept : state.Lost).push_back(choices[bit].Label);
            if (set[bit] && choices[bit].What == Choice::NameChange) {
                ApplyToNames(state.Image, operations_[choices[bit].Operation]);
            }
        }
        for (const auto& [node, writes] : unsyncedData) {
            std::string& content = state.Image.Nodes[node].Content;
            // The choices of a node stand in recording order, so where two kept writes overlap the
            // later one wins, and a kept Truncate cuts only what came before it.
            for (std::size_t bit = 0; bit < count; ++bit) {
                const Choice& choice = choices[bit];
                if (!set[bit] || choice.Node != node || choice.What != Choice::Piece) {
                    continue;
                }
                const Operation& operation = operations_[choice.Operation];
                if (operation.Kind == Kind::Truncate) {
                    content.resize(static_cast<std::size_t>(operation.Offset), '\0');
                } else {
                    // Begin counts from the start of the file and is turned into a position in the
                    // write: the piece 512-1024 of a write at 256 takes 512 bytes from position
                    // 256.
                    Overwrite(content, choice.Begin,
                              operation.Bytes.substr(
                                  static_cast<std::size_t>(choice.Begin - operation.Offset),
                                  static_cast<std::size_t>(choice.End - choice.Begin)));
                }
            }
            // The length comes after all pieces, or a kept Truncate would cut it off again. It
            // only grows the content, as a kept last piece may already have brought the full size.
            for (std::size_t bit = 0; bit < count; ++bit) {
                if (set[bit] && choices[bit].What == Choice::Length && choices[bit].Node == node &&
                    content.size() < current[node].size()) {
                    content.resize(current[node].size(), '\0');
                }
            }
        }
        // Only what bears a name can be seen after the cut.
        std::map<std::uint64_t, Node> named;
        for (const auto& [name, node] : state.Image.Names) {
            named[node] = state.Image.Nodes.at(node);
        }
        state.Image.Nodes = std::move(named);
        states.push_back(std::move(state));
    }
    // Different sets can give the same image, so the count of states is not a count of distinct
    // trees; Image::Key tells them apart.
    return states;
}

}  // namespace giftkeeper::power_cut
