// The DOS services as tests of the hosts use them: what the directory
// search found, a file's bytes read through its name, a save of given bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/dos.h"

struct Found {
    uint8_t attributes;
    std::string name;
    bool operator==(const Found&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << "{0x" << std::hex << int(f.attributes) << std::dec << ", \"" << f.name << "\"}";
}

// Every entry the search for "*.*" with `mask` finds, in its order.
inline std::vector<Found> search(uint8_t mask) {
    std::vector<Found> found;
    for (bool ok = findFirst("*.*", mask); ok; ok = findNext()) {
        const char* name = reinterpret_cast<const char*>(transferArea + TRANSFER_NAME);
        EXPECT_EQ(transferArea[TRANSFER_NAME + 12], 0);
        found.push_back({transferArea[TRANSFER_ATTRIBUTE], name});
    }
    return found;
}

// What is left to read of an open file.
inline std::string readAll(FileHandle handle) {
    std::string s;
    uint8_t buffer[2048];
    int n;
    while ((n = readFile(handle, buffer, sizeof buffer)) > 0) s.append(reinterpret_cast<char*>(buffer), n);
    EXPECT_EQ(n, 0);
    return s;
}

// The contents of a file opened through the editor's name, or "<no file>".
inline std::string openAndRead(const std::string& name) {
    FileHandle h = openFile(name.c_str());
    if (h == NO_FILE) return "<no file>";
    std::string s = readAll(h);
    closeFile(h);
    return s;
}

// Creates `name` with `bytes` and commits it; false when any step fails.
inline bool save(const std::string& name, const std::string& bytes) {
    FileHandle h = createFile(name.c_str());
    if (h == NO_FILE) return false;
    bool ok = writeFile(h, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    ok = commitFile(h) && ok;
    closeFile(h);
    return ok;
}
