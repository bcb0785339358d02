/*
 * Keeps a fixed table of named parameter groups and feeds each one from the tunable files.
 * Registration fills the table first; LoadAll then opens the documents, looks up the groups and
 * calls their loaders in table order.
 */
#include "match/AiTunables.h"

#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "match/PlayerAbilities.h"
#include "match/RefereeAssessments.h"
#include "platform/kernel/Kernel.h"

AiTunables::Entry AiTunables::ms_Entries[kCapacity];
int AiTunables::ms_Count = 0;

// The name pointer is stored as it is, so the string must outlive the registry. A group beyond the
// 128th is reported and left out.
void RegisterTunables(const char* name, TunablesLoader loader)
{
    if (AiTunables::ms_Count >= AiTunables::kCapacity) {
        kvoPrintf("AiTunables: no room to register \"%s\"\n", name);
        return;
    }
    AiTunables::ms_Entries[AiTunables::ms_Count++] = AiTunables::Entry{name, loader};
}

void AiTunables::RegisterServiceGroups()
{
    RegisterTunables("AiAbilityStats", LoadAiAbilityStats);
    RegisterTunables("DiveSuccessAssessment", DiveSuccessAssessment::Load);
    RegisterTunables("TackleFoulAssessment", TackleFoulAssessment::Load);
}

const XmlNode* AiTunables::FindGroup(const char* name, const XmlNode* const roots[kFileCount])
{
    for (int f = 0; f < kFileCount; ++f) {
        if (roots[f] == nullptr) {
            continue;
        }
        // The first file with the group wins; a group of the same name in a later file is ignored.
        if (const XmlNode* node = roots[f]->SelectSingleNode(name)) {
            return node;
        }
    }
    return nullptr;
}

void AiTunables::LoadFromRoots(const XmlNode* const roots[kFileCount])
{
    for (int i = 0; i < ms_Count; ++i) {
        const Entry& e = ms_Entries[i];
        const XmlNode* node = FindGroup(e.name, roots);
        if (node == nullptr) {
            kvoPrintf("AiTunables: no file holds \"%s\": defaults kept\n", e.name);
        }
        // The loader is called even when node is null, so loaders must accept null.
        if (e.loader != nullptr) {
            e.loader(node);
        }
    }
}

void AiTunables::LoadAll()
{
    XmlFile* files[kFileCount];
    const XmlNode* roots[kFileCount];
    for (int f = 0; f < kFileCount; ++f) {
        files[f] = new XmlFile(kFiles[f], false);
        roots[f] = files[f]->RootNode();
        if (roots[f] == nullptr) {
            kvoPrintf("AiTunables: \"%s\" could not be read\n", kFiles[f]);
        }
    }
    LoadFromRoots(roots);
    // The files are deleted after the last loader has returned, because the nodes belong to their
    // documents. A loader must copy what it needs and keep no node pointer.
    for (XmlFile* file : files) {
        delete file;
    }
}
