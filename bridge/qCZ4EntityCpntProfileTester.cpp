/*
 * Despawns an entity whose item the profile already holds. Link connects the component to the
 * post-update, where the first PostUpdate sets m_bTested and asks IsOwned, which picks one profile
 * table by the settings' category. The settings are held by reference and must outlive the
 * component.
 */
#include "bridge/qCZ4EntityCpntProfileTester.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4EntityCpntProfileTesterSettings.h"
#include "bridge/qCZ4Profile.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntProfileTester);

void qCZ4EntityCpntProfileTester::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

// It needs no game-engine object: it serves no kind (ident 0 is no class's).
qCZ4EntityCpntProfileTester::qCZ4EntityCpntProfileTester(qCZ4EntityCpntProfileTesterSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, 0), m_roTesterSettings(a_roSettings)
{
}

void qCZ4EntityCpntProfileTester::Link()
{
    qCZ4EntityCpnt::Link();
    ConnectToPostUpdate(c_iPostUpdatePriority);
}

void qCZ4EntityCpntProfileTester::Unlink()
{
    // Undoes Link in reverse order, with the same priority constant that connected it.
    DisconnectToPostUpdate(c_iPostUpdatePriority);
    qCZ4EntityCpnt::Unlink();
}

bool qCZ4EntityCpntProfileTester::IsOwned(qCZ4EntityCpntProfileTesterSettings const& a_roSettings,
                                          qCZ4Profile const& a_roProfile)
{
    qCZ4EntityCpntProfileTesterSettings const& r = a_roSettings;
    switch (r.m_uCategory)
    {
    case qSZ4CategoryItems::Technic:
        // The range test must come first, as && then keeps a bad index from reaching the array.
        return r.m_uTechniqueIndex < qSZ4TechniqueItems::Count && a_roProfile.m_abTechnicItems[r.m_uTechniqueIndex];
    case qSZ4CategoryItems::Upgrade:
        return r.m_uUpgradeIndex < qSZ4UpgradeItems::Count && a_roProfile.m_abUpgradeItems[r.m_uUpgradeIndex];
    case qSZ4CategoryItems::Figurine:
        return r.m_uFigurineIndex < qSZ4FigurineItems::Count && a_roProfile.m_abFigurineItems[r.m_uFigurineIndex];
    case qSZ4CategoryItems::Postcard:
    {
        // Stage and number become one global id: with stages of two and three cards, stage 1
        // number 1 is id 3. The id is checked against both the card count and the flag array's
        // length before the read.
        unsigned int const uId = a_roProfile.FindPostCardId(r.m_uPostCardStage, r.m_uPostCardIndex);
        return uId < a_roProfile.GetPostCardCount() && uId < a_roProfile.m_vbPostCards.GetLength()
               && a_roProfile.m_vbPostCards[uId];
    }
    default: return !a_roProfile.IsShopObjectCanBeBought(r.m_uObjectIndex);
    }
}

void qCZ4EntityCpntProfileTester::PostUpdate(qSTime const&)
{
    if (m_bTested)
        return;
    // Set before the profile is fetched, so a missing profile uses up the one test too.
    m_bTested = true;
    qCZ4Profile const* const pProfile = qCZ4Bridge::GetZ4Profile();
    if (pProfile && IsOwned(m_roTesterSettings, *pProfile))
        m_pEntity->Despawn(false);
}
