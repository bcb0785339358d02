// The lobby client's own readers: each input is read as a compiled XML
// image of the lobby settings, and as the text forms of the error record,
// the server exception, a list of texts and the lobby's events, room members
// and match set-up, which must read or fail without harm, and read back
// what they print.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "online/services/LobbyTypes.h"
#include "online/soapbase/Fault.h"
#include "online/soapbase/LobbySettings.h"
#include "online/soapbase/Sequence.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TextList {
    char** __ptr;
    int __size;
};
using Texts = VRAN_SOAP::Sequence<VRAN_SOAP::String, char*, TextList>;

// A value that reads its own text form back must print the same text.
template <class V>
void ReadBack(const std::string& text) {
    V value;
    if (!value.FromText(text)) return;
    const std::string printed = VRAN_SOAP::ToString(value);
    V again;
    if (!again.FromText(printed) || VRAN_SOAP::ToString(again) != printed) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument document;
    if (document.Attach(image.data(), image.size())) {
        VRAN_SOAP::LobbySettings settings;
        settings.LoadFrom(document.RootNode());
        for (int i = 0; i < VRAN_SOAP::LobbySettings::kServerCount; ++i) {
            if (!VRAN_SOAP::LobbySettings::IsValidServer(settings.Server(i))) std::abort();
        }
        if (settings.TimeoutSeconds() < 1 || settings.TransferSeconds() < 1) std::abort();
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadBack<VRAN_SOAP::Fault>(text);
    ReadBack<VRAN_SOAP::Exception>(text);
    ReadBack<Texts>(text);
    ReadBack<KOBLobby::Events>(text);
    ReadBack<KOBLobby::RoomMembers>(text);
    ReadBack<KOBLobby::MatchInitialisationData>(text);
    return 0;
}
