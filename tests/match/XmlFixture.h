// A compiled XML document made from text inside a test (through cmlc).
#pragma once

#include "foundation/XmlDocument.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

class XmlText {
public:
    explicit XmlText(std::string_view xml) : m_image(testsupport::CompileXml(xml))
    {
        if (!m_image.empty()) {
            EXPECT_TRUE(m_doc.Attach(m_image.data(), m_image.size()));
        }
    }
    XmlText(const XmlText&) = delete;
    XmlText& operator=(const XmlText&) = delete;

    const XmlNode* Root() const { return m_doc.RootNode(); }

private:
    std::vector<std::uint8_t> m_image;
    XmlDocument m_doc;
};
