// The scene light (11, 32): a leaf with a few light components, a box around
// its position and the light sets it feeds. Each extraction advances its
// blinks and, unless hidden, hands it to the light manager. The components
// belong to the class factory; the light owns only its array of them.
#pragma once

#include <cstdint>

#include "K/KBasic/CBBox.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

class CLightComponent;
class CLightSet;

class CSGLight : public CSGLeaf
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 32);
    static constexpr unsigned c_uMaxLightSets = 16;
    static constexpr uint32_t c_u32FlagMoving = 0x010;  // the world box follows every frame

    enum ELightBoxType : uint32_t
    {
        eLightBoxType0 = 0,  // feeds a set's components 0-2
        eLightBoxType1 = 1,  // feeds components 3-4
    };

    CSGLight() = default;
    ~CSGLight() override { DestroyLightParameters(); }
    CSGLight(CSGLight const&) = delete;
    CSGLight& operator=(CSGLight const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CSGLeaf::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the leaf's, then the component array
    unsigned GetClassID() const override { return 32; }
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: the light's own part
    // The leaf; type 0: box type, components, local box, 16 sets, level. 0
    // when short or a reference is of the wrong kind; nothing is kept then.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // type 0: the components get the frame
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;

    void DestroyLightParameters();  // the components forgotten, the array freed
    // The sets in the list, up to the first null or the sixteenth.
    unsigned GetLightSetCount() const;

    CLightComponent** m_vpComponents = nullptr;  // malloc'd
    uint32_t m_ui32NbComponents = 0;
    uint32_t m_eLightBoxType = eLightBoxType0;
    CLightSet* m_apLightSets[c_uMaxLightSets] = {};
    CBBox m_oLocalBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    CBBox m_oWorldBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    int32_t m_i32OcclusionLevel = 0;
};
