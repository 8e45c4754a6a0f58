// The player's saved progress, written as "Profile" under the saves
// manager's root. It lives inside the game object for the whole run; here
// only its tie to the game and its save object, which the progress it keeps
// completes. Main thread only.
#pragma once

#include "Common/Game/qSavesManager.h"
#include "Common/Kernel/qString.h"
#include "Common/Serialization/qSerializable.h"

class qCZ4Game;

class qCZ4Profile : public qISerializable
{
    qDECLARE_CLASS(qCZ4Profile, qISerializable, 257243318)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Zorb Profile" 1.8
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr qCTStr<char> c_sProfileFileName = "Profile"_qs;

    qCZ4Profile() = default;
    qCZ4Profile(qCZ4Profile const&) = delete;
    qCZ4Profile& operator=(qCZ4Profile const&) = delete;
    ~qCZ4Profile() override;                            // still tied to a game: Terminate first

    // Keeps the game and sets the save object on this file with an empty folder.
    void Initialize(qCZ4Game& a_roGame);
    void Terminate();
    qCZ4Game* GetGame() const { return m_pGame; }

    qCSaveHelper& GrabSaveHelper() { return m_oSaveHelper; }

    qCZ4Game* m_pGame = nullptr;
    qCSaveHelper m_oSaveHelper;
};
