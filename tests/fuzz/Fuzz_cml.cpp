// The compiled XML reader: each input is a ".cml" image, attached and then
// read through every query.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Walks the whole tree of an attached image and puts each node through the name, value, attribute
// and selection queries. Results go into a volatile, so the reads are kept.
volatile std::size_t g_Sink;

void Touch(const char* text) {
    if (text) g_Sink = g_Sink + std::strlen(text);
}

void ReadTree(XmlNode* root) {
    // An explicit stack takes the place of recursion, so a deeply nested image cannot exhaust the
    // call stack.
    std::vector<XmlNode*> pending{root};
    XmlNodeList list;
    while (!pending.empty()) {
        XmlNode* n = pending.back();
        pending.pop_back();
        Touch(n->NodeName());
        Touch(n->NodeValue());
        g_Sink = g_Sink + std::size_t(n->NodeIntValue());
        volatile float f = n->NodeFloatValue();
        (void)f;
        XmlNode::Vector3Value v = n->NodeVector3Value();
        (void)v;
        if (XmlNode* a = n->GetAttribute("id")) {
            Touch(a->AttributeValue());
            g_Sink = g_Sink + std::size_t(a->AttributeIntValue());
        }
        // One list serves every node, so selecting into a list that was already used is covered
        // too.
        n->SelectNodes("*", list);
        for (int i = 0; i < list.Count(); ++i) Touch(list.Item(i)->NodeName());
        n->SelectSingleNode("[A-Z]*?");
        n->SelectSingleNodeByAttribute("*", "ID", "*1*");
        for (XmlNode* c = n->FirstChild(); c; c = c->NextSibling()) pending.push_back(c);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (doc.Attach(image.data(), image.size())) ReadTree(doc.RootNode());
    // The same bytes again, as an image that is attached already.
    XmlDocument again;
    // The second document works on the buffer as the first one left it, while that first document
    // is still alive.
    if (again.Attach(image.data(), image.size())) ReadTree(again.RootNode());
    return 0;
}
