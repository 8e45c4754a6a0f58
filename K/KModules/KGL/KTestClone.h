// Test help for the clone manager: the player group's two chunks written on
// the file's stream by the scene library's writers, then one sphere per
// player, as the manager's Load reads them. A static player's frame tree
// carries no skeleton; an animated player's clump frame holds a child with
// the three-bone skeleton of the animated-node tests. Tests, benchmarks and
// the ".KWN" harness rows only.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KModules/KGL/KTestAnimated.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/plugin/team/LpTestTeam.h"

namespace kgl
{
// Player i's sphere in the file: centre (i, 2, 3), radius 1.5 + i.
inline LwSphere TestPlayerSphere(uint32_t a_u32Player)
{
    return LwSphere{{float(a_u32Player), 2.0f, 3.0f}, 1.5f + float(a_u32Player)};
}

// One element (bone-attached to the skeleton's second bone), a group of one
// player per entry (true: animated) using it, then the spheres. Without the
// chunks only the spheres are written.
inline bool WriteTestTeam(IKFile* a_pFile, std::vector<bool> const& a_Animated, bool a_bChunks = true)
{
    if (a_bChunks)
    {
        LpTeamDictionary* pDict = LpTeamDictionaryCreate(1);
        LpAtomic* pAtomic = LpTestTeamAtomic(c_aiTestBoneIds[1]);
        LpTeamDictionarySetElement(pDict, pAtomic, lpTEAMELEMENTSTATIC, 0);
        LpTestTeamAtomicDestroy(pAtomic);
        LpTeam* pTeam = LpTeamCreate(LwUInt32(a_Animated.size()), 1);
        LpTeamSetDictionary(pTeam, pDict);
        for (LwUInt32 i = 0; i < a_Animated.size(); ++i)
        {
            LpTeamPlayer* pPlayer = LpTeamGetPlayer(pTeam, i);
            LwFrame* pFrame = LwFrameCreate();
            if (a_Animated[i])
            {
                LwFrame* pSkeleton = MakeTestSkeleton();
                LwFrameAddChild(pFrame, pSkeleton);
                pFrame = pSkeleton;
            }
            LpTeamPlayerSetHierarchyFrame(pPlayer, pFrame);
            LpTeamPlayerSetElement(pPlayer, 0, 0);
        }
        bool const bWritten = WithFileStream(a_pFile, [&](LwStream* a_pStream) {
            return LpTeamDictionaryStreamWrite(pDict, a_pStream) && LpTeamStreamWrite(pTeam, a_pStream);
        });
        LpTeamDestroy(pTeam);
        LpTeamDictionaryDestroy(pDict);
        if (!bWritten)
        {
            return false;
        }
    }
    for (uint32_t i = 0; i < a_Animated.size(); ++i)
    {
        LwSphere const sphere = TestPlayerSphere(i);
        if (a_pFile->Write(&sphere, sizeof sphere) != sizeof sphere)
        {
            return false;
        }
    }
    return true;
}
}  // namespace kgl
