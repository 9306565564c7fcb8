#include "console/terminal/recovery_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

PathText pathOf(const std::string& s) {
    PathText p{};
    p.length = static_cast<uint8_t>(s.size());
    std::memcpy(p.text, s.data(), s.size());
    return p;
}

FileName nameOf(const char* s) {
    FileName n{};
    std::memcpy(n.name, s, std::strlen(s));
    return n;
}

TEST(RecoveryFile, NamesAddSaveToThePathAndToTheBareName) {
    RecoveryNames names = recoveryNames(pathOf("C:\\home\\ann\\NONAME.DOC"), nameOf("NONAME.DOC"));
    EXPECT_STREQ(names.beside, "C:\\home\\ann\\NONAME.DOC.save");
    EXPECT_STREQ(names.fallback, "NONAME.DOC.save");
}

TEST(RecoveryFile, LongestPathAndFullNameFieldStillFit) {
    std::string path = "C:\\" + std::string(64, 'd') + "\\ABCDEFGH.TXT";
    ASSERT_EQ(path.size(), 80u);
    FileName full{};
    std::memcpy(full.name, "ABCDEFGH.TXTX", 13);  // no terminator in the field
    RecoveryNames names = recoveryNames(pathOf(path), full);
    EXPECT_EQ(std::string(names.beside), path + ".save");
    EXPECT_STREQ(names.fallback, "ABCDEFGH.TXTX.save");
}

}  // namespace
