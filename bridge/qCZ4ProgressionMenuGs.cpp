#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopItemDesc.h"

qCZ4ProgressionMenuGs::qSTotals qCZ4ProgressionMenuGs::ComputeTotals(qCZ4Profile const& a_roProfile)
{
    qSTotals o;
    for (unsigned int s = 0; s < a_roProfile.m_vpGameStages.GetLength(); ++s)
    {
        qCZ4GameStage const& roStage = *a_roProfile.m_vpGameStages[s];
        for (qCZ4Module const* p : roStage.m_vpGameModules)
            if (p && p->m_bCountForProgress)
            {
                ++o.m_uModules;
                o.m_uModulesDone += p->m_bState ? 1u : 0u;
            }
        // The owned flags are read by the stage's place in the list.
        for (unsigned int j = 0; j < roStage.m_vpPostCards.GetLength(); ++j)
        {
            ++o.m_uPostCards;
            o.m_uPostCardsOwned += a_roProfile.IsPostcardItemOwned(s, j) ? 1u : 0u;
        }
        for (qCZ4Module const* p : roStage.m_vpDiamondHelmets)
            if (p)
            {
                ++o.m_uHelmets;
                o.m_uHelmetsDone += p->m_bState ? 1u : 0u;
            }
    }
    return o;
}

unsigned int qCZ4ProgressionMenuGs::ComputePercentage(qSTotals const& a_ro)
{
    if (!a_ro.m_uModules || !a_ro.m_uPostCards || !a_ro.m_uHelmets)
        return 0;
    float const fHelmets = float(a_ro.m_uHelmetsDone) / float(a_ro.m_uHelmets) * 25.0f;
    float const fModules = float(a_ro.m_uModulesDone) / float(a_ro.m_uModules) * 50.0f;
    float const fPostCards = float(a_ro.m_uPostCardsOwned) / float(a_ro.m_uPostCards) * 25.0f;
    return static_cast<unsigned int>(fHelmets + (fModules + fPostCards));
}

unsigned int qCZ4ProgressionMenuGs::ComputeChalengeRank(qCZ4Profile const& a_roProfile, qCZ4ChalengeDesc const& a_roDesc)
{
    for (unsigned int g = qCZ4ChalengeDesc::c_uGrades; g-- > 0;)
    {
        qCZ4Module const* const p = a_roProfile.FindChallengeModule(a_roDesc.m_asModuleShortNames[g], g);
        if (p && p->m_bState)
            return g + 1;
    }
    return 0;
}

qCZ4FigurineItemDesc const* qCZ4ProgressionMenuGs::GetFigurineDesc(unsigned int a_uIndex)
{
    if (!g_pFigurineDescListGo || a_uIndex >= qSZ4FigurineItems::Count)
        return nullptr;
    return &g_pFigurineDescListGo->GetItemDesc(a_uIndex);
}

qCBasicAnimaticMeshSettings const* qCZ4ProgressionMenuGs::GetFigurineMesh(qCZ4Profile const& a_roProfile, unsigned int a_uIndex)
{
    qCZ4FigurineItemDesc const* const pDesc = GetFigurineDesc(a_uIndex);
    if (!pDesc)
        return nullptr;
    return a_roProfile.m_abFigurineItems[a_uIndex] ? &pDesc->m_oOwnedMesh : &pDesc->m_oNotOwnedMesh;
}

unsigned int qCZ4ProgressionMenuGs::ChooseFirstFigurine(qCZ4Profile const& a_roProfile, int a_iToSelect)
{
    if (a_iToSelect >= 0 && unsigned(a_iToSelect) < qSZ4FigurineItems::Count && a_roProfile.m_abFigurineItems[a_iToSelect])
        return unsigned(a_iToSelect);
    return 0;
}

void qCZ4ProgressionMenuGs::CollectPostCardGrid(qCZ4Profile const& a_roProfile, qCTVector<qCZ4PostCardDesc const*>& a_rvpOut)
{
    a_rvpOut.Clear();
    for (unsigned int z = 0; z < qSZ4GameStages::Count; ++z)
        if (qCZ4GameZoneSettingGo const* const pZone = GetGameZoneSettingsGo(z))
            for (qCZ4PostCardDesc const* pDesc : pZone->m_vpPostCards)
                if (pDesc && a_roProfile.FindPostCard(pDesc->m_sModuleShortName))
                    a_rvpOut.AddParam(pDesc);
}
