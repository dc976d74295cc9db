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
    if (content.size() < at + bytes.size()) {
        content.resize(at + bytes.size(), '\0');
    }
    content.replace(at, bytes.size(), bytes);
}

// The names in a directory after a create, rename or removal.
void ApplyToNames(Image& image, const Operation& operation) {
    const std::pair<std::uint64_t, std::string> name{operation.directory, operation.name};
    const auto removeIfItIs = [&](const auto& entry) {
        const auto found = image.names.find(entry);
        if (found != image.names.end() && found->second == operation.inode) {
            image.names.erase(found);
        }
    };
    switch (operation.kind) {
        case Kind::Create:
            image.names[name] = operation.inode;
            break;
        case Kind::Unlink:
            removeIfItIs(name);
            break;
        case Kind::Rename:
            removeIfItIs(name);
            image.names[{operation.targetDirectory, operation.target}] = operation.inode;
            break;
        default:
            break;
    }
}

// One thing that a power cut may or may not have let reach the disk.
struct Choice {
    enum { Piece, Length, NameChange } what;
    std::size_t operation = 0;  // Piece, NameChange: the operation; Length: the node
    std::uint64_t node = 0;
    std::int64_t begin = 0, end = 0;  // Piece: bytes of the file
    std::string label;
};

}  // namespace

std::string Image::Key() const {
    std::ostringstream key;
    for (const auto& [name, node] : names) {
        const Node& held = nodes.at(node);
        key << directories.at(name.first) << '/' << name.second << (held.symlink ? " -> " : " = ")
            << held.content.size() << ':' << held.content << '\n';
    }
    return key.str();
}

Image Snapshot(const std::string& root) {
    Image image;
    image.directories[InodeOf(root)] = ".";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path path = entry.path();
        const std::uint64_t inode = InodeOf(path);
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_directory(status)) {
            image.directories[inode] = fs::relative(path, root).string();
            continue;
        }
        Node node;
        if (fs::is_symlink(status)) {
            node.symlink = true;
            node.content = fs::read_symlink(path).string();
        } else {
            std::ifstream file(path, std::ios::binary);
            node.content.assign(std::istreambuf_iterator<char>(file), {});
        }
        image.nodes[inode] = node;
        image.names[{InodeOf(path.parent_path()), path.filename().string()}] = inode;
    }
    return image;
}

void Materialise(const Image& image, const std::string& root) {
    for (const auto& [inode, directory] : image.directories) {
        const fs::path path = fs::path(root) / directory;
        fs::create_directories(path);
        for (const auto& entry : fs::directory_iterator(path)) {
            if (!fs::is_directory(fs::symlink_status(entry.path()))) {
                fs::remove(entry.path());
            }
        }
    }
    for (const auto& [name, inode] : image.names) {
        const fs::path path = fs::path(root) / image.directories.at(name.first) / name.second;
        const Node& node = image.nodes.at(inode);
        if (node.symlink) {
            fs::create_symlink(node.content, path);
        } else {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(node.content.data(), static_cast<std::streamsize>(node.content.size()));
            if (!file.good()) {
                throw std::runtime_error("cannot write " + path.string());
            }
        }
    }
}

std::string Describe(const Image& image) {
    std::ostringstream lines;
    for (const auto& [name, inode] : image.names) {
        const Node& node = image.nodes.at(inode);
        lines << "  " << image.directories.at(name.first) << '/' << name.second;
        if (node.symlink) {
            lines << " -> " << node.content << '\n';
        } else {
            lines << ": " << node.content.size() << " bytes\n";
        }
    }
    return lines.str();
}

Model::Model(Image before, std::vector<Operation> operations)
    : before_(std::move(before)), operations_(std::move(operations)) {
    for (const auto& [name, node] : before_.names) {
        nodeNames_[node] = name.second;
    }
    // Inode numbers the file system handed out again would otherwise join two files in one.
    std::map<std::uint64_t, std::uint64_t> nodeOfInode;
    std::uint64_t nextNode = std::uint64_t(1) << 62;
    for (Operation& operation : operations_) {
        if (operation.kind == Kind::SyncDirectory) {
            nameAtOperation_.push_back(".");
            continue;
        }
        if (operation.kind == Kind::Create) {
            nodeOfInode[operation.inode] = nextNode++;
        }
        const auto renumbered = nodeOfInode.find(operation.inode);
        if (renumbered != nodeOfInode.end()) {
            operation.inode = renumbered->second;
        }
        if (operation.kind == Kind::Create) {
            nodeNames_[operation.inode] = operation.name;
        }
        nameAtOperation_.push_back(NameOf(operation.inode));
        if (operation.kind == Kind::Rename) {
            nodeNames_[operation.inode] = operation.target;
        }
        if ((operation.kind == Kind::Write || operation.kind == Kind::Truncate ||
             operation.kind == Kind::SyncFile) &&
            !before_.nodes.contains(operation.inode) &&
            operation.inode < (std::uint64_t(1) << 62)) {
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
    text << index + 1 << ' ' << operation.call << ' ';
    switch (operation.kind) {
        case Kind::Create:
            text << "creates " << operation.name;
            break;
        case Kind::Unlink:
            text << operation.name;
            break;
        case Kind::Rename:
            text << operation.name << " to " << operation.target;
            break;
        case Kind::Write:
            text << nameAtOperation_[index] << " bytes " << operation.offset << '-'
                 << operation.offset + static_cast<std::int64_t>(operation.bytes.size());
            break;
        case Kind::Truncate:
            text << nameAtOperation_[index] << " to " << operation.offset;
            break;
        case Kind::SyncDirectory:
            text << "the folder";
            break;
        default:
            text << (operation.name.empty() ? nameAtOperation_[index] : operation.name);
    }
    return text.str();
}

std::vector<CrashState> Model::StatesAt(std::size_t point, const Limits& limits) const {
    // What the disk holds for certain, and what is still on its way.
    Image durable = before_;
    std::map<std::uint64_t, std::string> current;  // each file as the program sees it
    for (const auto& [inode, node] : before_.nodes) {
        current[inode] = node.content;
    }
    std::map<std::uint64_t, std::vector<std::size_t>> unsyncedData;   // by node
    std::map<std::uint64_t, std::vector<std::size_t>> unsyncedNames;  // by directory
    for (std::size_t index = 0; index < point; ++index) {
        const Operation& operation = operations_[index];
        switch (operation.kind) {
            case Kind::Create:
                current[operation.inode].clear();
                durable.nodes[operation.inode] = Node{};
                unsyncedNames[operation.directory].push_back(index);
                break;
            case Kind::Rename:
                unsyncedNames[operation.targetDirectory].push_back(index);
                break;
            case Kind::Unlink:
                unsyncedNames[operation.directory].push_back(index);
                break;
            case Kind::Write:
                Overwrite(current[operation.inode], operation.offset, operation.bytes);
                unsyncedData[operation.inode].push_back(index);
                break;
            case Kind::Truncate:
                current[operation.inode].resize(static_cast<std::size_t>(operation.offset), '\0');
                unsyncedData[operation.inode].push_back(index);
                break;
            case Kind::SyncFile:
                durable.nodes[operation.inode].content = current[operation.inode];
                unsyncedData.erase(operation.inode);
                break;
            case Kind::SyncDirectory:
                for (std::size_t change : unsyncedNames[operation.inode]) {
                    ApplyToNames(durable, operations_[change]);
                }
                unsyncedNames.erase(operation.inode);
                break;
            case Kind::Other:
                break;
        }
    }

    std::vector<Choice> choices;
    for (const auto& [node, writes] : unsyncedData) {
        for (std::size_t index : writes) {
            const Operation& operation = operations_[index];
            if (operation.kind == Kind::Truncate) {
                choices.push_back({Choice::Piece, index, node, 0, 0, OperationText(index)});
                continue;
            }
            const std::int64_t end =
                operation.offset + static_cast<std::int64_t>(operation.bytes.size());
            for (std::int64_t begin = operation.offset; begin < end;) {
                const std::int64_t pieceEnd =
                    std::min(end, (begin / limits.sector + 1) * limits.sector);
                choices.push_back({Choice::Piece, index, node, begin, pieceEnd,
                                   operation.call + " " + nameAtOperation_[index] + " bytes " +
                                       std::to_string(begin) + "-" + std::to_string(pieceEnd)});
                begin = pieceEnd;
            }
        }
        if (current[node].size() > durable.nodes[node].content.size()) {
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
    if (count <= limits.exhaustiveChoices) {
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
        for (std::size_t bit = 0; bit < count; ++bit) {
            sets.emplace_back(count, false);
            sets.back()[bit] = true;
            sets.emplace_back(count, true);
            sets.back()[bit] = false;
        }
        std::mt19937_64 random(point);
        while (sets.size() < limits.samples) {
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
        state.image = durable;
        for (std::size_t bit = 0; bit < count; ++bit) {
            (set[bit] ? state.kept : state.lost).push_back(choices[bit].label);
            if (set[bit] && choices[bit].what == Choice::NameChange) {
                ApplyToNames(state.image, operations_[choices[bit].operation]);
            }
        }
        for (const auto& [node, writes] : unsyncedData) {
            std::string& content = state.image.nodes[node].content;
            for (std::size_t bit = 0; bit < count; ++bit) {
                const Choice& choice = choices[bit];
                if (!set[bit] || choice.node != node || choice.what != Choice::Piece) {
                    continue;
                }
                const Operation& operation = operations_[choice.operation];
                if (operation.kind == Kind::Truncate) {
                    content.resize(static_cast<std::size_t>(operation.offset), '\0');
                } else {
                    Overwrite(content, choice.begin,
                              operation.bytes.substr(
                                  static_cast<std::size_t>(choice.begin - operation.offset),
                                  static_cast<std::size_t>(choice.end - choice.begin)));
                }
            }
            for (std::size_t bit = 0; bit < count; ++bit) {
                if (set[bit] && choices[bit].what == Choice::Length && choices[bit].node == node &&
                    content.size() < current[node].size()) {
                    content.resize(current[node].size(), '\0');
                }
            }
        }
        // Only what bears a name can be seen after the cut.
        std::map<std::uint64_t, Node> named;
        for (const auto& [name, node] : state.image.names) {
            named[node] = state.image.nodes.at(node);
        }
        state.image.nodes = std::move(named);
        states.push_back(std::move(state));
    }
    return states;
}

}  // namespace giftkeeper::power_cut
