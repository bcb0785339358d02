// The languages of the disc, read from "config\languageconfig_demodisk.xml":
// for each its code, name and label, and where the game text files are.
#pragma once

#include <list>

class Language {
public:
    static constexpr int kTextSize = 32;

    char GetCode() const { return m_Code; }
    const char* GetName() const { return m_Name; }
    const char* GetLabel() const { return m_Label; }
    // The label that names the language's text file: "english" for the
    // codes 103 and 109, else the record's label.
    const char* TextLabel() const;

    char m_Code = 0;
    char m_Name[kTextSize] = {};
    char m_Label[kTextSize] = {};
};

class Languages {
public:
    static constexpr int kPathSize = 64;
    static constexpr int kExtensionSize = 16;

    // The list, read from the languages file on first use.
    static Languages& Instance();

    // Reads a languages file (the list is emptied first).
    void Load(const char* path);

    // The record with the code; else the one named "English"; else the
    // first; null when the list is empty.
    const Language* GetLanguage(char code) const;
    int GetCount() const { return int(m_Languages.size()); }
    const char* GetTextPath() const { return m_TextPath; }
    const char* GetTextExtension() const { return m_TextExtension; }

    // "<text path>\<label>.<extension>" of a language, in a buffer that the
    // next call overwrites.
    static const char* GetTextFilePath(const Language* language);

private:
    std::list<Language> m_Languages;
    char m_TextPath[kPathSize] = {};
    char m_TextExtension[kExtensionSize] = {};
};
