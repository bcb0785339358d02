// A small writer of indented plain XML (the disc build compiles it).
#pragma once

#include <string>

// Builds an XML text in one string, a line per tag or leaf, indented two spaces for each open
// level. Open and Close must pair up, innermost first: the names are not compared, and Close
// lowers the depth before it indents so that the end lines up with its start. Leaf escapes its
// text, but attributes go in as given, so they should be built with A.
class XmlOut {
public:
    XmlOut() { m_Text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

    void Open(const std::string& name, const std::string& attributes = std::string()) {
        Indent();
        m_Text += "<" + name + Attr(attributes) + ">\n";
        ++m_Depth;
    }
    void Close(const std::string& name) {
        --m_Depth;
        Indent();
        m_Text += "</" + name + ">\n";
    }
    // <name attributes>text</name>; an empty text with no attributes gives <name/>.
    void Leaf(const std::string& name, const std::string& text, const std::string& attributes = std::string()) {
        Indent();
        if (text.empty())
            m_Text += "<" + name + Attr(attributes) + "/>\n";
        else
            m_Text += "<" + name + Attr(attributes) + ">" + Escape(text) + "</" + name + ">\n";
    }
    void Leaf(const std::string& name, long long value) { Leaf(name, std::to_string(value)); }

    // name="value" with the value escaped, for the attributes argument.
    static std::string A(const std::string& name, const std::string& value) {
        return name + "=\"" + Escape(value) + "\"";
    }
    // Works on the input one character at a time, so an ampersand it has just written is not
    // escaped again.
    static std::string Escape(const std::string& s) {
        std::string out;
        for (char c : s) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                default: out += c;
            }
        }
        return out;
    }

    const std::string& Text() const { return m_Text; }

private:
    void Indent() { m_Text.append(std::size_t(m_Depth) * 2, ' '); }
    // Supplies the space before the attributes, so callers leave it out.
    static std::string Attr(const std::string& a) { return a.empty() ? a : " " + a; }

    std::string m_Text;
    int m_Depth = 0;
};
