// The formations and sub-formations of the formation files. Their reader is
// not built yet: the catalogue stays empty.
#pragma once

class FormationCatalogue {
public:
    void LoadFormations() {}     // "formations/Formations.xml"
    void LoadSubFormations() {}  // "formations/SubFormations.xml"
};

extern FormationCatalogue gFormationCatalogue;
