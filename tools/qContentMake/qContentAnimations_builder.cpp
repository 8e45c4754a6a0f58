// Level 0's animation manager block and animation dictionaries, written by
// the graphics module's animation writers.
#include "tools/qContentMake/qContentAnimations.h"

#include <deque>

#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/tool/anim/LtAnim.h"
#include "tools/qContentMake/qContentWorld.h"

struct qContentAnimations::CLevelAnimations::SObjects
{
    std::vector<kgl::STestClip> m_vClips;
    // A deque keeps each dictionary where it is while more are added: the
    // level names them by address.
    std::deque<CAnimationDictionary> m_Dictionaries;
    std::vector<std::vector<uint32_t>> m_vIndices;
};

qContentAnimations::CLevelAnimations::CLevelAnimations() : m_pObjects(std::make_unique<SObjects>()) {}

qContentAnimations::CLevelAnimations::~CLevelAnimations() = default;

uint32_t qContentAnimations::CLevelAnimations::AddClips(std::vector<kgl::STestClip> const& a_vClips)
{
    uint32_t const u32First = ClipCount();
    m_pObjects->m_vClips.insert(m_pObjects->m_vClips.end(), a_vClips.begin(), a_vClips.end());
    return u32First;
}

uint32_t qContentAnimations::CLevelAnimations::ClipCount() const
{
    return uint32_t(m_pObjects->m_vClips.size());
}

IKSerializable* qContentAnimations::CLevelAnimations::AddDictionary(std::vector<uint32_t> const& a_vIndices)
{
    m_pObjects->m_vIndices.push_back(a_vIndices);
    return &m_pObjects->m_Dictionaries.emplace_back();
}

void qContentAnimations::CLevelAnimations::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects const& o = *m_pObjects;
    if (o.m_vClips.empty())
        return;
    // Mode 0: the loader hands the block to the graphics module's own manager.
    std::vector<kgl::STestClip> const vClips = o.m_vClips;
    qContentWorld::LevelClass(a_rClasses, CAnimationManager::c_uClassType, CAnimationManager::c_uClassID, 0)
        .m_Level.push_back({kgl::RendererManagerName(CAnimationManager::c_uClassID),
                            [vClips](IKFile* f) {
                                // The content tool's scene engine runs without the hierarchy
                                // plug-in, which registers the clips' key-frame scheme as it
                                // opens; registering it again is refused and harmless.
                                LtAnimRegisterInterpolationScheme(&lpHAnimStandardScheme);
                                return kgl::WriteTestAnimationClips(f, vClips);
                            }});
    for (size_t d = 0; d < o.m_Dictionaries.size(); ++d)
    {
        std::vector<uint32_t> const vIndices = o.m_vIndices[d];
        qContentWorld::LevelClass(a_rClasses, CAnimationDictionary::c_uClassType, CAnimationDictionary::c_uClassID)
            .m_Level.push_back({const_cast<CAnimationDictionary*>(&o.m_Dictionaries[d]),
                                [vIndices](IKFile* f) { return kgl::WriteTestAnimationDictionary(f, vIndices); }});
    }
}
