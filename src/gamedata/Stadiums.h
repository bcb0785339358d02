// The list of playable stadiums read from "config\stadiums.xml", and the
// stadium picked for the coming match (Stadiums::m_PickedStadium), from
// which the stadium scene, the cutscenes and the presentation read it.
#pragma once

#include "foundation/UnicodeString.h"

#include <cstdint>
#include <vector>

class Stadium {
public:
    static constexpr int kDirectorySize = 256;
    static constexpr int kImageNameSize = 32;

    // Stadium classes (-1 without one).
    enum Class : int {
        CLASS_NONE = -1,
        CLASS_SCHOOL = 0,
        CLASS_AMATEUR = 1,
        CLASS_JUNGLE = 2,
        CLASS_ASIA = 3,
        CLASS_EUROPE = 4,
        CLASS_AMERICAS = 5,
        CLASS_SOUTHAMERICAS = 6,
        CLASS_OCEANIA = 7,
    };

    int GetId() const { return m_Id; }
    const char* GetDirectory() const { return m_Directory; }
    const UnicodeString& GetDisplayName() const { return m_DisplayName; }
    // The game text of the stadiums that have one, else the file's long name.
    UnicodeString GetLongName() const;
    const char* GetDayImage() const { return m_DayImage; }
    const char* GetNightImage() const { return m_NightImage; }
    const char* GetOvercastImage() const { return m_OvercastImage; }

    int m_Id = 0;
    char m_Directory[kDirectorySize] = {};
    UnicodeString m_DisplayName;
    UnicodeString m_LongName;
    char m_DayImage[kImageNameSize] = {};
    char m_NightImage[kImageNameSize] = {};
    char m_OvercastImage[kImageNameSize] = {};
    bool m_HasNight = false;
    bool m_HasMultipleWeather = false;
    bool m_BasicRandomSelectable = false;
    bool m_Available = false;
    int m_FloodLightingType = 0;  // 0 surround, 1 corners
    int m_SunDirection = 0;       // 0 "NXNZ", 1 "PXNZ"
    int m_CrowdSeat = 0;          // 0 other, 1 blue, 2 red
    int m_CutsceneId = 0;
    int m_TunnelPosition = -1;    // 0 corner, 1 near, 2 far
    int m_BenchPosition = -1;     // 0 near, 1 far
    int m_BenchType = 0;
    int m_Class = CLASS_NONE;
    int m_ClassNumber = 0;
    bool m_Municipal = false;
    bool m_Joke = false;
    int m_PitchWearType = 1;
    int m_GoalPhysics = 0;  // the goal nets' constants in "Physics\\NetPhysics.xml"
};

// The picked stadium's properties for the match.
struct PickedStadium {
    // The stadium's directory followed by "_d_c" or "_n_c".
    static constexpr int kPathSize = 64;

    // The part of the path after its last "/".
    const char* GetFileName() const { return m_Path + m_FileNameOffset; }

    char m_Path[kPathSize] = {};
    int m_FileNameOffset = 0;
    int m_Id = 0;
    int m_FloodLightingType = 0;
    int m_SunDirection = 0;
    int m_CutsceneId = 0;
    bool m_HasNight = false;
    bool m_HasMultipleWeather = false;
    int m_Class = Stadium::CLASS_NONE;
    int m_TunnelPosition = -1;
    int m_BenchPosition = -1;
    int m_BenchType = 0;
    int m_CrowdSeat = 0;
    bool m_Municipal = false;
    std::uint8_t m_PitchWearType = 1;
    int m_GoalPhysics = 0;
};

// An index equal to the number of stadiums stands for a random choice (the
// random index).
class Stadiums {
public:
    // The longest directory: its suffix and terminator must fit the picked
    // path.
    static constexpr int kMaxDirectoryLength = PickedStadium::kPathSize - 5;

    // Reads "config\stadiums.xml" and becomes the list instance.
    Stadiums();
    // Reads another stadium file (tests).
    explicit Stadiums(const char* path);
    ~Stadiums();
    Stadiums(const Stadiums&) = delete;
    Stadiums& operator=(const Stadiums&) = delete;

    // The list instance built last; null before any.
    static Stadiums* GetInstance() { return ms_pInstance; }

    void ResetList() { m_Cursor = 0; }
    // The next stadium, null after the last.
    Stadium* GetNextStadium();

    int GetNumberOfStadiums() const { return int(m_Stadiums.size()); }
    // The stadium at an index; null for the random index and beyond.
    const Stadium* GetStadium(unsigned char index) const;
    // -1 when no stadium has the id.
    int GetStadiumIndexFromId(unsigned char id) const;
    void SetStadiumAvailable(int id);
    void ClearStadiumAvailable(int id);

    int GetNumberOfBasicRandomStadiums() const;
    int GetNumberOfAvailableStadiums() const;
    int GetNumberOfSchoolStadiums() const;
    int GetNumberOfAmateurStadiums() const;

    bool GetIsStadiumAvailable(unsigned char index) const;
    bool GetIsStadiumHasNight(unsigned char index) const;
    bool GetIsStadiumHasMultipleWeather(unsigned char index) const;
    bool GetIsSchool(unsigned char index) const;
    bool GetIsSemiPro(unsigned char index) const;
    bool GetIsBasicRandomSelectable(unsigned char index) const;
    bool IsRandom(unsigned char index) const { return index == m_Stadiums.size(); }

    // The first stadium of class 0 (or 1) at another index; -1 when none.
    int GetOtherSchoolStadium(unsigned char index) const;
    int GetOtherSemiproStadium(unsigned char index) const;

    // The index of the team's stadium from "stats/TeamToStadium.xml" (its
    // last entry for the team), else the (team mod n)-th basic random
    // selectable stadium; 0 when there is none.
    int GetTeamsStadium(short team) const;
    // Resolves the random index, then copies the stadium into
    // m_PickedStadium with the suffix of the match's time of day.
    void SavePickedStadium(unsigned char index);
    // A random stadium among the basic random selectable ones (inside a
    // season) or the available ones; 0 when there is none.
    int PickRandomStadium() const;

    static int GetPickedCutsceneId() { return m_PickedStadium.m_CutsceneId; }

    static PickedStadium m_PickedStadium;

private:
    void Load(const char* path);
    static bool InsideSeason();
    Stadium* Find(int id);

    std::vector<Stadium> m_Stadiums;
    std::size_t m_Cursor = 0;
    static Stadiums* ms_pInstance;
};
