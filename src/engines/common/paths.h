// The one shape of every engine that has more than one way to run.
//
// A path is a small struct: its name ("plain", "avx2", "aes-ni", ...) and the engine's
// functions as pointers. Each implementation file offers its path through a function that
// returns it, or nothing where this processor lacks what the path needs. The engine's main
// file is its registry: it lists the offers once, on first use, the plain path first and the
// fastest last, and answers
//     std::span<const Path> availablePaths();   // every path this processor runs, for tests
//     const Path& activePath();                 // the one the engine runs: the last
// The list is a function-local static, so the first use from any thread builds it safely and
// nobody calls an init.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

namespace tessaly::cpu {

template <typename Path, std::size_t Capacity>
class PathList {
public:
    void offer(const std::optional<Path>& path) {
        if (path) paths_[count_++] = *path;
    }
    std::span<const Path> all() const { return {paths_.data(), count_}; }
    const Path& active() const { return paths_[count_ - 1]; }

private:
    std::array<Path, Capacity> paths_{};
    std::size_t count_ = 0;
};

}  // namespace tessaly::cpu
