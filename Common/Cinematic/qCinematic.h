// A cinematic: a serializable timeline of owned blocs kept in bloc order
// (line, then start time), its duration, its own player and its context.
// It loads and unloads its blocs' data for its owner and clones them on
// CopyFrom; it never plays by itself.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Cinematic/qCinematicContext.h"
#include "Common/Cinematic/qCinematicPlayer.h"

class qCCinematic : public qISerializable
{
    qDECLARE_CLASS(qCCinematic, qISerializable, 20520020)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCCinematic() : m_oPlayer(*this) {}
    qCCinematic(qCCinematic const&) = delete;                    // duplicates come from CopyFrom
    qCCinematic& operator=(qCCinematic const&) = delete;
    ~qCCinematic() override;

    unsigned int GetClassId() const override { return c_uClassId; }
    // Blocs (sorted on saving), duration (>= 1), extra bool (>= 2). A load
    // refuses null, foreign and shared blocs and then keeps none.
    bool Serialize(qISerializer& a_roSerializer) override;

    void AddBloc(qICineBloc& a_roBloc);                          // owned; loaded and sorted when data are
    void RemoveBloc(qICineBloc& a_roBloc);                       // exits, unloads; the caller owns it again
    qICineBloc* FindBlocByName(qCTStr<char> const& a_rsName) const;
    unsigned int CountBlocsOfType(unsigned int a_uClassId) const;   // exact class
    void SortBlocsByLine();
    void MoveBlocUp(qICineBloc& a_roBloc);                       // nothing at line 0
    void MoveBlocDown(qICineBloc& a_roBloc);
    unsigned int GetMaxBlocLine() const;
    void LoadBlocsData();
    void UnloadBlocsData();
    void OnPostGameRegister();
    // Clones of the source's blocs, unloaded and inactive; a copy from itself does nothing.
    void CopyFrom(qCCinematic const& a_roSource);
    static void GetAllBlocClasses(qCTVector<qIMetaClass const*>& a_rvpOut);
    void GameCheck(qSGameCheck::EType, qCGameReport&, qIGameAtom const*) const {}

    qCTVector<qICineBloc*> m_vpBlocs;
    float m_fDuration = 5.0f;                                    // 0: never ends
    bool m_bExtra = false;                                       // stored and copied only
    qCCinematicPlayer m_oPlayer;
    qCCinematicContext m_oContext;
    bool m_bBlocsDataLoaded = false;

private:
    void _DeleteBlocs();
};

// The bloc order: unsigned line, then start time, not-a-number last. Stable,
// so blocs that compare equal keep their order.
bool qCineBlocLess(qICineBloc const* a_pA, qICineBloc const* a_pB);
