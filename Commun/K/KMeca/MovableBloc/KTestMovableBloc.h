// Test help of the movable block: the records of the block and of its
// component written field by field as Load reads them. Tests, the ".KWN"
// harness and the sample content's writers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/EnemyTarget/KTestEnemyTarget.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/MovableBloc/CKHkMovableBloc.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"

namespace kbloc
{
using kmeca::PutValue;

// Writes the block and its component as raw bytes for a test to load back. A test fills one of the
// two structs, and the matching writer puts out its fields in a fixed order, with no names or
// tags, so a change to that order or to a width has to be matched in the loader. Results are
// chained through bOk: after the first failed write the later ones are skipped and the caller gets
// false.
struct SBlocCpntData
{
    IKSerializable* m_pSounds = nullptr;
    // In order: push angle, start delay, link distance, maximum speed, acceleration, rotation
    // speed, link time-out, fall height. SBlocWorld copies them by index, so a new order must be
    // made there too.
    float m_afValues[8] = {90.0f, 0.3f, 1.5f, 2.0f, 4.0f, 5.0f, 1.0f, 1.5f};  // angle .. fall height
};

inline bool WriteBlocCpnt(IKFile* a_pFile, SBlocCpntData const& a_D)
{
    bool bOk = KWriteReference(a_pFile, a_D.m_pSounds);
    for (float f : a_D.m_afValues)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    return bOk;
}

struct SBlocData
{
    IKSerializable* m_pLeaf = nullptr;
    uint32_t m_u32Flags = 0;
    IKSerializable* m_apRefs[6] = {};  // push and block components, movable, leaf, mesh, dust
    std::vector<IKSerializable*> m_HotSpots;
    // Lets a test write a count that disagrees with the list: with two hot spots and 5 here, the
    // byte says 5 but two references follow.
    int m_iHotSpotCount = -1;  // below 0: the list's size
    IKSerializable* m_apMounts[4] = {};
    IKSerializable* m_apCameras[2] = {};
    std::vector<IKSerializable*> m_aTriggers[4];
    IKSerializable* m_pPath = nullptr;
    float m_afValues[6] = {1.0f, 20.0f, 8.0f, 6.0f, 5.0f, 2.0f};  // half width .. teleport distance
};

inline bool WriteBlocFields(IKFile* a_pFile, SBlocData const& a_D)
{
    bool bOk = true;
    for (IKSerializable* p : a_D.m_apRefs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    // The count takes one byte and is cut to fit, so 256 would be written as 0.
    bOk = bOk && PutValue(a_pFile, uint8_t(a_D.m_iHotSpotCount < 0 ? a_D.m_HotSpots.size()
                                                                     : size_t(a_D.m_iHotSpotCount)));
    for (IKSerializable* p : a_D.m_HotSpots)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (IKSerializable* p : a_D.m_apMounts)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (IKSerializable* p : a_D.m_apCameras)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (std::vector<IKSerializable*> const& t : a_D.m_aTriggers)
    {
        bOk = bOk && kenemytarget::WriteTriggerList(a_pFile, t);
    }
    bOk = bOk && KWriteReference(a_pFile, a_D.m_pPath);
    for (float f : a_D.m_afValues)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    return bOk;
}

// The hook's basics come first; if they fail, none of the block's own fields are written.
inline bool WriteBloc(IKFile* a_pFile, SBlocData const& a_D)
{
    return kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf, a_D.m_u32Flags) && WriteBlocFields(a_pFile, a_D);
}

}  // namespace kbloc
