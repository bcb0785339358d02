// A compiled XML document kept alive with its file, for the competition
// data the career tests read.
#pragma once

#include "foundation/XmlFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace careertest {

struct Doc {
    explicit Doc(const std::string& xml) : image(testsupport::CompileXml(xml)) {
        EXPECT_TRUE(file.Attach(image.data(), image.size())) << xml;
    }
    const XmlNode* Root() const { return file.RootNode(); }
    std::vector<std::uint8_t> image;
    XmlFile file;
};

}  // namespace careertest
