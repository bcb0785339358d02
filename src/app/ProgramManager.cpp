#include "app/ProgramManager.h"

#include "app/BootScreens.h"
#include "app/FrontEndManager.h"
#include "app/GameManager.h"
#include "app/Main.h"
#include "app/SoundTask.h"
#include "render/IPUManager.h"
#include "render/View.h"

#include <new>

int gImmediateLoads = 0;

namespace {

// gProgramManager's storage: built by ConstructInstance, never destroyed.
union ProgramManagerStorage {
    constexpr ProgramManagerStorage() : m_Unused(0) {}
    ~ProgramManagerStorage() {}
    char m_Unused;
    ProgramManager m_Manager;
};
constinit ProgramManagerStorage s_Storage;

}  // namespace

constinit ProgramManager& gProgramManager = s_Storage.m_Manager;

void ProgramManager::ConstructInstance() { new (&s_Storage.m_Manager) ProgramManager(); }

ProgramManager::ProgramManager()
    : m_Request(PROGRAM_NONE),
      m_State(PROGRAM_NONE),
      m_pFrontEnd(nullptr),
      m_pMatch(nullptr),
      m_pSoundTask(nullptr),
      m_FirstUpdate(1) {}

void ProgramManager::BuildFrontEnd() {
    m_pFrontEnd = new FrontEndManager;
    if (!Append(m_pFrontEnd)) {
        delete m_pFrontEnd;
        m_pFrontEnd = nullptr;
    }
}

void ProgramManager::DeleteFrontEnd() {
    if (!m_pFrontEnd) return;
    Remove(m_pFrontEnd);
    delete m_pFrontEnd;
    m_pFrontEnd = nullptr;
}

void ProgramManager::DeleteMatch() {
    if (!m_pMatch) return;
    Remove(m_pMatch);
    delete m_pMatch;
    m_pMatch = nullptr;
}

void ProgramManager::Update() {
    if (m_FirstUpdate) {
        // The sound task runs first in every frame of the program.
        m_pSoundTask = new SoundTask(1);
        if (!Append(m_pSoundTask)) {
            delete m_pSoundTask;
            m_pSoundTask = nullptr;
        }
        // Packet memory recycling: the front end's packet buffer sizes.
        // Relocatable modules: every module unloaded (module loader).
        m_FirstUpdate = 0;
    }

    if (m_Request != PROGRAM_NONE) {
        int x, y;
        IPUManager::Reset();
        View::m_instance.GetDisplayPosition(&x, &y);
        SetDisplayOffset(x - 656, y - 72);

        switch (m_Request) {
        case PROGRAM_QUIT:
            Quit();
        case PROGRAM_FRONT_END:
            gImmediateLoads = 1;
            // Controllers: vibration realigned.
            if (m_pMatch) {
                // The player left the match, and that ends the program.
                View::m_instance.CancelTransitions();
                View::m_instance.StartFadeOut(0);
                DeleteMatch();
                Quit();
            }
            // A front end that exists is replaced, never doubled.
            DeleteFrontEnd();
            BuildFrontEnd();
            View::m_instance.SetFadeDuration(0.65f);
            View::m_instance.StartFadeIn();
            break;
        case PROGRAM_MATCH:
            // Controllers: vibration realigned.
            DeleteFrontEnd();
            m_pMatch = new GameManager;
            if (!Append(m_pMatch)) {
                delete m_pMatch;
                m_pMatch = nullptr;
            }
            View::m_instance.SetFadeDuration(0.1f);
            View::m_instance.StartFadeIn();
            break;
        case PROGRAM_REBUILD_FRONT_END:
            DeleteFrontEnd();
            BuildFrontEnd();
            break;
        default:
            break;
        }
        m_State = m_Request;
        m_Request = PROGRAM_NONE;
    }

    UpdateAll();
}
