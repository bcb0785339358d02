/*
 * Reads the language list and the location of the text files from one XML file, and builds the
 * path of a language's text file from them. Instance loads the shared list on first use, Load
 * replaces whatever an object held, and GetTextFilePath joins the shared path and extension with
 * the label that TextLabel chooses.
 */
#include "gamedata/Languages.h"

#include "foundation/XmlFile.h"
#include "platform/kernel/Kernel.h"

#include <cstdio>
#include <cstring>

namespace {

void CopyText(char* out, std::size_t size, const XmlNode* node) {
    // Zeroing the buffer and copying at most size - 1 characters keeps it terminated however long
    // the text is; a missing node gives an empty string.
    std::memset(out, 0, size);
    if (node) std::strncpy(out, node->NodeValue(), size - 1);
}

}  // namespace

const char* Language::TextLabel() const {
    const unsigned char code = static_cast<unsigned char>(m_Code);
    return code == 103 || code == 109 ? "english" : m_Label;
}

Languages& Languages::Instance() {
    // The initialiser runs once, so a failed read leaves an empty list that later calls return
    // without trying again.
    static Languages s_Languages = [] {
        Languages languages;
        languages.Load("config\\languageconfig_demodisk.xml");
        return languages;
    }();
    return s_Languages;
}

void Languages::Load(const char* path) {
    m_Languages.clear();
    m_TextPath[0] = 0;
    m_TextExtension[0] = 0;
    XmlFile file(path);
    XmlNode* root = file.RootNode();
    if (!root) {
        kvoPrintf("Languages: %s not read\n", path);
        return;
    }
    CopyText(m_TextPath, sizeof m_TextPath, root->SelectSingleNode("TEXTPATH"));
    CopyText(m_TextExtension, sizeof m_TextExtension, root->SelectSingleNode("TEXTEXT"));
    XmlNodeList nodes;
    root->SelectNodes("LANGUAGE", nodes);
    while (XmlNode* node = nodes.NextNode()) {
        Language language;
        // A record without an ID keeps the code 0 and is still added.
        if (XmlNode* id = node->SelectSingleNode("ID")) language.m_Code = char(id->NodeIntValue());
        CopyText(language.m_Name, sizeof language.m_Name, node->SelectSingleNode("NAME"));
        CopyText(language.m_Label, sizeof language.m_Label, node->SelectSingleNode("LABEL"));
        m_Languages.push_back(language);
    }
}

const Language* Languages::GetLanguage(char code) const {
    for (const Language& language : m_Languages)
        if (language.m_Code == code) return &language;
    for (const Language& language : m_Languages)
        if (std::strcmp(language.m_Name, "English") == 0) return &language;
    return m_Languages.empty() ? nullptr : &m_Languages.front();
}

const char* Languages::GetTextFilePath(const Language* language) {
    // Static so that the pointer outlives the call, and sized for the three parts at full length
    // with the separators and the terminator.
    static char s_Path[kPathSize + Language::kTextSize + kExtensionSize + 4];
    const Languages& languages = Instance();
    std::snprintf(s_Path, sizeof s_Path, "%s\\%s.%s", languages.m_TextPath, language ? language->TextLabel() : "",
                  languages.m_TextExtension);
    return s_Path;
}
